// The line clock: the time moves only when every participant waits, to the
// earliest deadline, and never past a notify() that a waiter has not
// looked at yet.
#include "platform/line_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

TEST(LineClock, AloneAPauseTakesExactlyItsLength) {
    const plat::ScopedLineClock line;
    const uint64_t start = line.now_ms();
    for (uint64_t ms : {1u, 100u, 10'000u}) {
        const uint64_t before = line.now_ms();
        EXPECT_TRUE(line.clock().pause_ms(ms, [] { return false; }));
        EXPECT_EQ(line.now_ms() - before, ms);
    }
    EXPECT_FALSE(line.clock().pause_ms(500, [] { return true; })) << "stopped before it began";
    EXPECT_EQ(line.now_ms() - start, 10'101u);
    EXPECT_TRUE(line.clock().wait_until(plat::NO_LINE_DEADLINE, [] { return true; }));
}

// A participant's pause ends only when the other participant waits too:
// real work in between costs no line time.
TEST(LineClock, ABusyParticipantHoldsTheTimeStill) {
    const plat::ScopedLineClock line;
    const uint64_t start = line.now_ms();
    plat::LineParticipant other(plat::line_clock(), false);
    std::atomic<bool> paused{false};
    std::thread t([&] {
        other.bind();
        line.clock().pause_ms(100, [] { return false; });
        paused = true;
    });
    // The main thread is busy (in real time): nothing may move.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(paused.load());
    EXPECT_EQ(line.now_ms(), start);
    {
        const plat::LineOutsideWait joining;
        t.join();
    }
    EXPECT_TRUE(paused.load());
    EXPECT_EQ(line.now_ms(), start + 100) << "moved by the pause, once both waited";
}

// What one thread notifies is seen by the waiter before any time passes,
// however long it takes the waiter to look.
TEST(LineClock, ANotifiedWaiterLooksBeforeTheTimeMoves) {
    const plat::ScopedLineClock line;
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> flag{false};
        bool seen = false;
        uint64_t seen_at = 0;
        const uint64_t start = line.now_ms();
        auto other = std::make_unique<plat::LineParticipant>(plat::line_clock(), false);
        std::thread t([&] {
            other->bind();
            seen = line.clock().wait_until(start + 5, [&] { return flag.load(); });
            seen_at = line.now_ms();
            other.reset();  // the main thread's pause may end now
        });
        flag = true;
        line.clock().notify();
        // A long pause: it may only pass once the waiter has seen the flag.
        line.clock().pause_ms(1000, [] { return false; });
        t.join();
        ASSERT_TRUE(seen) << "round " << round;
        ASSERT_EQ(seen_at, start) << "round " << round;
    }
}

// Threads that take no part add their deadlines but never hold the time.
TEST(LineClock, OtherThreadsDeadlinesCountButTheyHoldNothing) {
    const plat::ScopedLineClock line;
    const uint64_t start = line.now_ms();
    std::atomic<bool> done{false};
    std::thread t([&] {
        line.clock().pause_ms(30, [] { return false; });
        done = true;
        line.clock().notify();
    });
    // The main thread waits for the other one without a deadline: the time
    // moves to the other's.
    EXPECT_TRUE(line.clock().wait_until(plat::NO_LINE_DEADLINE, [&] { return done.load(); }));
    t.join();
    EXPECT_EQ(line.now_ms(), start + 30);
}

}  // namespace
