/*
 * Checks that a VirtualClock installed through ScopedClock replaces what plat::clock() returns,
 * lets sleeps advance its time without real waiting, and gives way to the system clock when the
 * scope ends. Death tests check that destroying a clock still installed, or still pinned by a
 * ClockHandle, ends the process.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, VirtualClockSleepsInNoRealTime) {
    plat::VirtualClock virt;
    plat::ScopedClock use(virt);
    const uint64_t real_start = plat::SystemClock().monotonic_us();
    const uint64_t start = plat::clock().monotonic_ms();
    plat::clock().sleep_ms(20'000);
    EXPECT_EQ(plat::clock().monotonic_ms() - start, 20'000u);
    EXPECT_EQ(plat::clock().wall_time(), 1'300'000'020);
    // SystemClock is read directly, bypassing the installed clock, to show that the 20-second
    // virtual sleep took under one real second.
    EXPECT_LT(plat::SystemClock().monotonic_us() - real_start, 1'000'000u);
}

TEST(Clock, SystemClockIsRestored) {
    {
        plat::VirtualClock virt;
        plat::ScopedClock use(virt);
        EXPECT_EQ(plat::clock().get(), &virt);
    }
    EXPECT_NE(dynamic_cast<plat::SystemClock*>(plat::clock().get()), nullptr);
    const uint64_t a = plat::clock().monotonic_us();
    plat::clock().sleep_us(2000);
    // Once the virtual clock is gone, sleep_us really waits, so at least 2000 us pass on the
    // monotonic clock.
    EXPECT_GE(plat::clock().monotonic_us() - a, 2000u);
}

TEST(ClockDeathTest, AClockDestroyedWhileInstalledOrPinnedEndsTheProcess) {
    EXPECT_DEATH(
        {
            auto* virt = new plat::VirtualClock;
            plat::set_clock(virt);
            delete virt;
        },
        "destroyed while installed");
    EXPECT_DEATH(
        {
            auto* virt = new plat::VirtualClock;
            const plat::ClockHandle pinned(*virt);
            delete virt;
        },
        "destroyed while in use");
}

}  // namespace
