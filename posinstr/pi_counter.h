// The counter arithmetic of the incremental interferometer boards, as pure
// functions: the raw counts are 32-bit and wrap, so every difference is taken
// on unsigned or 64-bit values and no signed overflow can occur.
#pragma once

#include <cstdint>

// Kind 1's status from the two status bytes of a position answer: 1 (not
// valid) when the first byte is 0, 2 (error) when the second byte is 1,
// else 0.
int32_t pi_corvel_status(uint8_t first, uint8_t second);

// One kind-1 reading against the last count.
struct PiCorvelStep {
    bool moved = false;       // the count changed
    bool refused = false;     // an error status without a jump: the reading is refused
    bool checkJump = true;    // the flag after the step
    int32_t delta = 0;        // counts to add (sign not yet applied)
};

// Kind 1: an unchanged count moves nothing. A count whose doubled value
// jumps by more than 2^31 - 1 from the doubled last one clears `checkJump`;
// with the flag still set, status 2 refuses the reading. Otherwise the
// 32-bit wrapping difference, less 2^31 when it lies beyond ±2^30.
PiCorvelStep pi_corvel_step(int32_t last, int32_t now, int32_t status, bool checkJump);

// Kind 2's status words.
inline constexpr int32_t PI_VEX_STATUS_OK = 0;
inline constexpr int32_t PI_VEX_STATUS_OVERFLOW = 6;

// Kind 2: the counts moved between `last` and `now` by the board's status:
// status 0 the 32-bit wrapping difference; status 6 (the counter overflowed)
// 2147483647 - last + now when last is positive, else now - (last +
// 2147483648), in double. False for any other status.
bool pi_vex_delta(int32_t last, int32_t now, int32_t status, double* delta);
