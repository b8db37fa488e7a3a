// Converting an ASCII data file into a binary data file as a stream: the
// values go from the parser straight into a bounded buffer that is written
// as it fills, so memory does not grow with the file. The result is the
// same as reading the whole file with datafile_read_ascii and writing it
// with datafile_write_binary_stream: the same bytes, the same error codes,
// the reader's line message when the input is at fault.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kelm::datafile {

struct ConversionResult {
    int32_t read_error = 0;   // the reader's code; when set, the output is to be discarded
    int32_t write_error = 0;  // the writer's code, when the input was read without error
};

// Converts the ASCII data file at `input` (library path convention) into
// `out`, an empty binary stream. When `out` can take back what was written
// (a temporary file the caller discards on a read error), data is written as
// it is parsed; otherwise (a device or pipe) the whole input is checked
// first, so that a reader error writes nothing.
ConversionResult convert_ascii_to_binary(const char* input, FILE* out, bool out_can_be_discarded);

}  // namespace kelm::datafile
