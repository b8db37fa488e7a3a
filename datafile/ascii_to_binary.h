// Converting an ASCII data file into a binary data file as a stream: the
// values go from the parser straight into a bounded buffer that is written
// as it fills, so memory does not grow with the file. The result is the
// same as reading the whole file with datafile_read_ascii and writing it
// with datafile_write_binary_stream: the same bytes, the same error codes,
// the reader's line message when the input is at fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "datafile/split_conversion.h"

namespace plat {
class MappedFile;
}

namespace kelm::datafile {

// Where the binary file goes.
struct ConversionOutput {
    FILE* stream;               // empty binary stream; null: the input is only read
    int descriptor = -1;        // its descriptor for positioned writes, or -1
    bool can_be_discarded = true;  // a temporary file, discarded on a read error
};

// Above `two_threads_from` bytes of values, two threads parse the value
// blocks and write them at their offsets (needs a descriptor); see
// split_conversion.h for how they share them.
struct ConversionOptions {
    int threads = 2;
    size_t two_threads_from = size_t{4} << 20;
    SplitOptions split;
};

struct ConversionResult {
    int32_t read_error = 0;   // the reader's code; when set, the output is to be discarded
    int32_t write_error = 0;  // the writer's code, when the input was read without error
    int write_reason = 0;     // the system's error number behind write_error; 0: none given
    SplitPieces pieces;       // what the two threads took from the back of each other's block
};

// Converts the ASCII data file at `input` (library path convention) into
// `out`. When the output can be discarded, data is written as it is parsed;
// otherwise (a device or pipe) the whole input is checked first, so that a
// reader error writes nothing. The output bytes are the same with one
// thread or two.
// `input_file`, when given, is where the input is opened and kept after the
// call: a program may release it on another thread while it finishes the
// output. Otherwise the input is released before the call returns.
ConversionResult convert_ascii_to_binary(const char* input, const ConversionOutput& out,
                                         const ConversionOptions& options = {},
                                         plat::MappedFile* input_file = nullptr);

}  // namespace kelm::datafile
