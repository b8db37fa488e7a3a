// "Busy for n reads": a device model's state that reports busy for a number
// of status reads after a command, then idle, never by wall-clock time.
#pragma once

#include <cstdint>

namespace kelm_sim {

// One status read of a countdown: returns the reads that were left before
// it (0: idle) and counts one down.
inline int32_t count_down(int32_t& left) {
    const int32_t before = left;
    if (left > 0) --left;
    return before;
}

}  // namespace kelm_sim
