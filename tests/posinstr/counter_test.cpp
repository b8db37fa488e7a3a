// The counter arithmetic of kinds 1 and 2 as pure functions, at the edges
// of the 32-bit range.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "posinstr/pi_counter.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The first byte 0 gives 1 whatever the second is. A nonzero first byte with second byte 1 gives
// 2, and any other second byte gives 0.
TEST(CorvelStatus, ByTheTwoStatusBytes) {
    struct Case {
        uint8_t first, second;
        int32_t status;
    };
    for (const Case c : {Case{0, 0, 1}, Case{0, 1, 1}, Case{1, 1, 2}, Case{7, 1, 2}, Case{1, 0, 0}, Case{1, 2, 0},
                         Case{255, 255, 0}}) {
        EXPECT_EQ(pi_corvel_status(c.first, c.second), c.status) << int(c.first) << " " << int(c.second);
    }
}

// Each row fixes the delta, whether the step moved, whether it was refused, and the jump flag
// after the step.
TEST(CorvelStep, Table) {
    struct Case {
        const char* what;
        int32_t last, now, status;
        bool checkJump;
        bool moved, refused, checkJumpAfter;
        int32_t delta;
    };
    // Deltas are taken in 32 bits. 2147483000 to -2147483000 wraps to +1296. 2^30 + 1 is more than
    // 2^30, so 2^31 is taken off, giving -1073741823. kMin/2 to kMax/2 is 2^31 - 1, which less
    // 2^31 is -1.
    const Case cases[] = {
        {"100 to 105", 100, 105, 0, true, true, false, true, 5},
        {"unchanged, status 2", 7, 7, 2, true, false, false, true, 0},
        {"across the wrap", 2147483000, -2147483000, 0, true, true, false, true, 1296},
        {"back across the wrap", -2147483000, 2147483000, 0, true, true, false, true, -1296},
        {"exactly 2^30", 0, 1 << 30, 0, false, true, false, false, 1 << 30},
        {"2^30 + 1 less 2^31", 0, (1 << 30) + 1, 0, true, true, false, true, -1073741823},
        {"-2^30 - 1 plus 2^31", 0, -(1 << 30) - 1, 0, true, true, false, true, 1073741823},
        {"min to max", kMin, kMax, 0, true, true, false, true, -1},
        {"max to min", kMax, kMin, 0, true, true, false, true, 1},
        {"status 2 without a jump", 100, 105, 2, true, true, true, true, 0},
        {"status 2 with the flag clear", 100, 105, 2, false, true, false, false, 5},
        {"status 2 with a jump", 0, 1 << 30, 2, true, true, false, false, 1 << 30},
        {"a jump with status 0 clears the flag", 0, 1 << 30, 0, true, true, false, false, 1 << 30},
        {"doubled counts far apart", kMin / 2, kMax / 2, 0, true, true, false, false, -1},
    };
    // The rows show that a status of 2 with the flag set and no jump is refused with delta 0. With
    // the flag clear, the same step gives its plain delta of 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PiCorvelStep step = pi_corvel_step(c.last, c.now, c.status, c.checkJump);
        EXPECT_EQ(step.moved, c.moved);
        EXPECT_EQ(step.refused, c.refused);
        EXPECT_EQ(step.checkJump, c.checkJumpAfter);
        EXPECT_EQ(step.delta, c.delta);
    }
}

TEST(VexDelta, Table) {
    struct Case {
        const char* what;
        int32_t last, now, status;
        bool ok;
        double delta;
    };
    // With status 0 the delta is the 32-bit wrapped difference, as for kind 1. Status 6 rows fix
    // the overflow results. Any other status, including -6, fails and leaves the delta at 0.
    const Case cases[] = {
        {"100 to 105", 100, 105, 0, true, 5},
        {"wrapping", 2147483000, -2147483000, 0, true, 1296},
        {"min to max", kMin, kMax, 0, true, -1},
        {"overflow from positive", 2147483000, 100, 6, true, 747},
        {"overflow from max", kMax, kMax, 6, true, kMax},
        {"overflow from zero", 0, 10, 6, true, 10.0 - 2147483648.0},
        {"overflow from min", kMin, kMin, 6, true, kMin},
        {"other status", 1, 2, 1, false, 0},
        {"negative status", 1, 2, -6, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double delta = 0.0;
        EXPECT_EQ(pi_vex_delta(c.last, c.now, c.status, &delta), c.ok);
        // The delta is compared exactly. For the failing rows this is the 0.0 set before the call.
        EXPECT_EQ(delta, c.delta);
    }
}

}  // namespace
