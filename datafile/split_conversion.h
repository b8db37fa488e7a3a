// The value blocks of a large file read by two threads, each writing its
// values at their offsets in the binary file.
//
// The first thread reads the intensity values from the start, the second
// the phase values from the separator line before them. A thread done with
// its own block takes pieces from the back of the other's: it counts the
// numbers of a piece (plain text only), which places the piece's values
// from the known end of the block, and claims it unless the block's own
// reader has taken those values on already. So the threads finish together
// whatever the sizes of the blocks and however fast each one runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datafile/write_status.h"

namespace kelm::datafile {

// How the threads share the work. The defaults suit large files; tests
// share small ones in small pieces and choose which thread gets ahead.
struct SplitOptions {
    // Which thread reads its own block first: either (as they run), or one
    // of them while the other waits until it has taken its pieces of the
    // other's block.
    enum class Ahead { Either, First, Second };

    size_t claim_values = 0;             // values a block's reader takes on at a time; 0: a chunk
    size_t least_gap = size_t{2} << 20;  // less text between a reader and the back is left to it
    Ahead ahead = Ahead::Either;
};

// Pieces taken from the back of each block.
struct SplitPieces {
    uint32_t intens = 0;  // by the second thread
    uint32_t phase = 0;   // by the first thread
};

struct ValueBlocks {
    uint64_t intens_count = 0;  // more than 0
    uint64_t phase_count = 0;
    size_t header_size = 0;  // of the binary file: the offset of the first value
};

// Reads the value blocks from `first` (the first intensity value) to
// `text_end` and writes them through `descriptor`. True when the outcome is
// decided: `read_error` is the reader's (an error of the first values, or
// none); `written` keeps an earlier failure. False when the parts did
// not meet where one reader would have been after the same values, or
// failed in a piece that only one reader can judge: then one thread reads
// everything again.
// `pieces` counts the pieces taken from the back.
bool convert_in_two(const char* first, const char* text_end, const ValueBlocks& blocks, const SplitOptions& options,
                    int descriptor, int32_t& read_error, WriteStatus& written, SplitPieces& pieces);

}  // namespace kelm::datafile
