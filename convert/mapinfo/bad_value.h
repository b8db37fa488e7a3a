// Where the value stands that the ASCII reader refused. The reader's own
// message names the last header line for any fault in the value blocks;
// this reads the blocks again to find the real line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mapinfo {

struct BadValue {
    int line = 0;            // 1-based line of the file
    std::string text;        // the refused text, empty when the file ended
    const char* block = "";  // "intensity" or "phase"
    int64_t index = 0;       // 1-based number of the value in its block
    int64_t count = 0;       // values the header announces for the block
};

// The first value of an ASCII data file's blocks that is no number of its
// block's range, or the place where the file ends too early; none when the
// header cannot be taken apart or every value reads.
std::optional<BadValue> find_bad_value(const char* path);

}  // namespace mapinfo
