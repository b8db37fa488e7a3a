/*
 * Does the counter arithmetic of kinds 1 and 2 on raw 32-bit counts, taking every difference in
 * unsigned or 64-bit form; kind 1's status and step and kind 2's delta are independent pure
 * functions.
 */
#include "posinstr/pi_counter.h"

namespace {

// a - b in 32-bit wrapping arithmetic: unsigned subtraction, then the
// modular conversion back (defined since C++20).
int32_t wrapping_difference(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t doubled(int32_t count) { return static_cast<int32_t>(static_cast<uint32_t>(count) * 2u); }

constexpr int32_t kQuarterRange = 1 << 30;
constexpr uint32_t kHalfRange = 0x80000000u;
constexpr int64_t kJumpLimit = 2147483647;

}  // namespace

// The first byte is tested before the second, so bytes (0, 1) give 1, not 2.
int32_t pi_corvel_status(uint8_t first, uint8_t second) {
    if (first == 0) return 1;
    if (second == 1) return 2;
    return 0;
}

PiCorvelStep pi_corvel_step(int32_t last, int32_t now, int32_t status, bool checkJump) {
    PiCorvelStep step;
    step.checkJump = checkJump;
    if (now == last) return step;
    step.moved = true;
    if (step.checkJump) {
        // Doubling wraps before widening: last 0 and now 2^30 give a doubled now of -2^31, a jump
        // of 2^31 that clears the flag.
        const int64_t jump = int64_t{doubled(now)} - int64_t{doubled(last)};
        if (jump > kJumpLimit || jump < -kJumpLimit) step.checkJump = false;
    }
    // Status 2 is refused only while the flag, already updated for this step, still holds.
    if (step.checkJump && status == 2) {
        step.refused = true;
        return step;
    }
    int32_t d = wrapping_difference(now, last);
    // E.g. d = 2^30 + 1 becomes 2^30 + 1 - 2^31 = -(2^30 - 1), taken in unsigned arithmetic so
    // nothing overflows.
    if (d > kQuarterRange || d < -kQuarterRange) d = static_cast<int32_t>(static_cast<uint32_t>(d) - kHalfRange);
    step.delta = d;
    return step;
}

bool pi_vex_delta(int32_t last, int32_t now, int32_t status, double* delta) {
    if (status == PI_VEX_STATUS_OK) {
        *delta = wrapping_difference(now, last);
        return true;
    }
    if (status == PI_VEX_STATUS_OVERFLOW) {
        *delta = last > 0 ? 2147483647.0 - last + now : now - (last + 2147483648.0);
        return true;
    }
    return false;
}
