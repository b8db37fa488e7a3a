// The virtual clock shared by several threads, and waitable timers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/named_objects.h"
#include "platform/thread.h"

namespace {

using plat::Event;
using plat::VirtualClock;
using plat::WaitResult;

// One second in 100-ns units, so 3 * kSecondIn100ns arms a timer for 3 seconds.
constexpr uint64_t kSecondIn100ns = 10'000'000;

// The test's own thread takes part: while it sets up threads the time
// stands still.
class SharedClock : public ::testing::Test {
protected:
    // Declared first, so the clock is built before, and destroyed after, the scope that uses it
    // and the participant.
    VirtualClock vc_{VirtualClock::Mode::shared};
    // For the fixture's lifetime plat::clock() returns vc_, which is why the threads' sleeps and
    // readings are virtual.
    plat::ScopedClock use_{vc_};
    plat::ClockParticipant me_;
};

// Both sleepers wait, so time jumps to 1000 ms and wakes a. It then jumps to 2000 ms for b, and no
// real seconds pass.
TEST_F(SharedClock, TwoThreadsSleepingTakeTheTimeOfTheLongerSleep) {
    uint64_t woke[2] = {};
    plat::Thread a([&] {
        plat::clock().sleep_ms(1000);
        woke[0] = plat::clock().monotonic_ms();
    });
    plat::Thread b([&] {
        plat::clock().sleep_ms(2000);
        woke[1] = plat::clock().monotonic_ms();
    });
    a.join();
    b.join();
    EXPECT_EQ(woke[0], 1000u);
    EXPECT_EQ(woke[1], 2000u);
    EXPECT_EQ(vc_.elapsed_us(), 2'000'000u);
}

// 200 sleeps of 100 ms add up to 20,000,000 us of virtual time.
TEST_F(SharedClock, SleepsOfOneThreadAddUp) {
    plat::Thread t([] {
        for (int i = 0; i < 200; ++i) plat::clock().sleep_ms(100);  // a 20-second settle loop
    });
    t.join();
    EXPECT_EQ(vc_.elapsed_us(), 20'000'000u);
}

// Time jumps only to the replier's 300 ms sleep, well before the 5000 ms limit, so the wait ends
// signalled at 300,000 us.
TEST_F(SharedClock, AThreadWaitingForAnothersReplyGetsIt) {
    Event reply(Event::Reset::automatic);
    plat::Thread replier([&] {
        plat::clock().sleep_ms(300);
        reply.set();
    });
    EXPECT_EQ(reply.wait(5000), WaitResult::signalled);
    EXPECT_EQ(vc_.elapsed_us(), 300'000u);
    replier.join();
}

// While the worker does real work the clock cannot see, time stays at 0, so the 10 ms limit never
// passes.
TEST_F(SharedClock, ABusyParticipantHoldsTheTimeStill) {
    Event reply;
    plat::Thread worker([&] {
        // Real work the clock cannot see: the waiter's time-out must not pass meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        reply.set();
    });
    EXPECT_EQ(reply.wait(10), WaitResult::signalled);
    EXPECT_EQ(vc_.elapsed_us(), 0u);
    worker.join();
}

// The only participant is waiting and nothing can signal it, so time jumps straight to the 1500 ms
// deadline.
TEST_F(SharedClock, ATimedWaitWithoutAnAnswerTimesOutAtItsDeadline) {
    Event never;
    EXPECT_EQ(never.wait(1500), WaitResult::timed_out);
    EXPECT_EQ(vc_.elapsed_us(), 1'500'000u);
}

TEST_F(SharedClock, AnExternalWaitLetsTheOthersTimeRun) {
    std::atomic<bool> done{false};
    plat::Thread sleeper([&] {
        plat::clock().sleep_ms(700);
        done = true;
    });
    {
        // While in this scope, the test's thread is not counted as busy, so the sleeper's 700 ms
        // can pass even though this thread polls in real time.
        plat::ExternalWait blocked;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sleeper.join();
    EXPECT_EQ(vc_.elapsed_us(), 700'000u);
}

TEST_F(SharedClock, AdvancingEndsTheWaitsItPasses) {
    // The test's thread stays busy: the time moves only when advanced.
    plat::WaitableTimer timer;
    timer.set_after_100ns(3 * kSecondIn100ns);
    WaitResult r = WaitResult::failed;
    plat::Thread waiter([&] { r = timer.wait(plat::WAIT_FOREVER); });
    // The test's thread never waits, so time moves only here. Advancing 3 seconds reaches the
    // timer's due time and releases the waiter.
    vc_.advance_us(3'000'000);
    waiter.join();
    EXPECT_EQ(r, WaitResult::signalled);
    EXPECT_EQ(vc_.elapsed_us(), 3'000'000u);
}

TEST_F(SharedClock, ATimedJoinThatTimesOutKeepsTheThread) {
    Event go;
    {
        plat::Thread t([&] { go.wait(plat::WAIT_FOREVER); });
        // The thread still waits on go, so the timed join gives up at 1000 ms of virtual time and
        // leaves the thread running.
        EXPECT_EQ(t.join_for(1000), WaitResult::timed_out);
        EXPECT_TRUE(t.joinable());
        EXPECT_EQ(vc_.elapsed_us(), 1'000'000u);
        // Lets the thread finish, so the destructor at the end of the scope can join it.
        go.set();
    }  // destroyed after its body ended: joined, never terminated
    EXPECT_TRUE(go.is_set());
}

class Timers : public ::testing::TestWithParam<VirtualClock::Mode> {
protected:
    // No participant belongs to this fixture; each test creates its own, and the tests run under
    // both the simple and the shared mode.
    VirtualClock vc_{GetParam()};
    plat::ScopedClock use_{vc_};
};

TEST_P(Timers, AOneHourTimerInAWaitForSeveralExpiresWithoutRealWaiting) {
    plat::ClockParticipant me;
    Event stop;
    plat::WaitableTimer timer;
    timer.set_after_100ns(3600 * kSecondIn100ns);  // more than 32 bits of 100-ns units
    Event* objects[] = {&stop, &timer};
    const auto r = plat::wait_any(objects, plat::WAIT_FOREVER);
    EXPECT_EQ(r.result, WaitResult::signalled);
    EXPECT_EQ(r.index, 1u);
    // 3600 seconds is 36,000,000,000 units of 100 ns, and it all passes as virtual time:
    // 3,600,000,000 us.
    EXPECT_EQ(vc_.elapsed_us(), 3'600'000'000u);
    EXPECT_TRUE(timer.is_set()) << "manual reset: stays set";
    // A zero time-out only polls, and the timer, still set, answers at index 1.
    EXPECT_EQ(plat::wait_any(objects, 0).index, 1u);
    stop.set();
    EXPECT_EQ(plat::wait_any(objects, 0).index, 0u) << "the lowest index wins";
}

TEST_P(Timers, ATimerDueAfterTheTimeOutLetsTheWaitTimeOut) {
    plat::ClockParticipant me;
    plat::WaitableTimer timer;
    timer.set_after_100ns(5 * kSecondIn100ns);
    // The 2 s limit comes first, at 2,000,000 us. The second wait's 4 s limit would end at 6 s, so
    // the timer's 5 s deadline wins.
    EXPECT_EQ(timer.wait(2000), WaitResult::timed_out);
    EXPECT_EQ(vc_.elapsed_us(), 2'000'000u);
    EXPECT_EQ(timer.wait(4000), WaitResult::signalled);
    EXPECT_EQ(vc_.elapsed_us(), 5'000'000u);
}

TEST_P(Timers, ACancelledTimerNeverSetsAndArmingAgainResetsIt) {
    plat::ClockParticipant me;
    plat::WaitableTimer timer;
    timer.set_after_100ns(kSecondIn100ns);
    timer.cancel();
    EXPECT_EQ(timer.wait(3000), WaitResult::timed_out);
    // 15 units is 1.5 us, and the wait that follows starts at 3,000,000 us, so it ends at
    // 3,000,002 us.
    timer.set_after_100ns(15);  // rounded up to 2 us, never early
    EXPECT_FALSE(timer.is_set());
    EXPECT_EQ(timer.wait(plat::WAIT_FOREVER), WaitResult::signalled);
    EXPECT_EQ(vc_.elapsed_us(), 3'000'002u);
    // Arming again clears the set state. The cancel that follows means even a zero-time-out poll
    // finds nothing.
    timer.set_after_100ns(kSecondIn100ns);
    EXPECT_FALSE(timer.is_set());
    timer.cancel();
    EXPECT_EQ(timer.wait(0), WaitResult::timed_out);
}

INSTANTIATE_TEST_SUITE_P(BothModes, Timers, ::testing::Values(VirtualClock::Mode::simple, VirtualClock::Mode::shared),
                         [](const auto& info) {
                             // Names the two instances Simple and Shared, so failures show which
                             // clock mode ran.
                             return info.param == VirtualClock::Mode::simple ? std::string("Simple")
                                                                             : std::string("Shared");
                         });

TEST_F(SharedClock, ATimerWakesAThreadWhileAnotherSleeps) {
    plat::WaitableTimer timer;
    Event stop;
    uint64_t fired_at = 0;
    plat::Thread waiter([&] {
        Event* objects[] = {&stop, &timer};
        // Records the virtual time only when the timer (index 1) ended the wait.
        if (plat::wait_any(objects, plat::WAIT_FOREVER).index == 1) fired_at = plat::clock().monotonic_ms();
    });
    timer.set_after_100ns(60 * kSecondIn100ns);
    plat::Thread sleeper([] { plat::clock().sleep_ms(90'000); });
    sleeper.join();
    waiter.join();
    // The timer fires at 60 s while the sleeper holds time back from its 90 s end, which the total
    // elapsed time then reaches.
    EXPECT_EQ(fired_at, 60'000u);
    EXPECT_EQ(vc_.elapsed_us(), 90'000'000u);
}

TEST_F(SharedClock, ATimerArmedEarlierWhileAThreadWaitsOnItWakesItSooner) {
    plat::WaitableTimer timer;
    timer.set_after_100ns(60 * kSecondIn100ns);
    uint64_t fired_at = 0;
    plat::Thread waiter([&] {
        if (timer.wait(plat::WAIT_FOREVER) == WaitResult::signalled) fired_at = plat::clock().monotonic_ms();
    });
    plat::clock().sleep_ms(1000);  // the time moves only once the waiter waits
    // Re-arming measures from now, 1000 ms, so the waiter wakes at 1000 + 10,000 = 11,000 ms
    // instead of 60,000.
    timer.set_after_100ns(10 * kSecondIn100ns);
    waiter.join();
    EXPECT_EQ(fired_at, 11'000u);
}

TEST(SharedClockLifetime, WaitsStillRunningWhenTheClockEndsTimeOut) {
    auto vc = std::make_unique<VirtualClock>(VirtualClock::Mode::shared);
    auto use = std::make_unique<plat::ScopedClock>(*vc);
    Event never, waiting;
    WaitResult r = WaitResult::failed;
    // A std::thread rather than a plat::Thread. The waiting event tells the test the thread has
    // started before the clock is destroyed.
    std::thread waiter([&] {
        waiting.set();
        r = never.wait(1000);  // not a participant: nothing holds its time
    });
    {
        plat::ClockParticipant me;  // busy until the clock goes: the time stands still
        ASSERT_EQ(waiting.wait(plat::WAIT_FOREVER), WaitResult::signalled);
        // The scope goes first and then the clock. The waiter's 1000 ms limit was never reached in
        // virtual time, so the destruction itself must end its wait with timed_out.
        use.reset();
        vc.reset();
    }
    waiter.join();
    EXPECT_EQ(r, WaitResult::timed_out);
}

// Replacing a clock ends the waits on it before it may go: a timed wait
// times out, a wait without limit goes on under the next clock, a sleep
// ends. Destroying the clock right after is safe (AddressSanitizer would
// see a waiter touching it).
TEST(SharedClockLifetime, AClockReplacedUnderItsWaitersIsLeftByThemFirst) {
    auto vc = std::make_unique<VirtualClock>(VirtualClock::Mode::shared);
    auto use = std::make_unique<plat::ScopedClock>(*vc);
    Event never, later;
    std::atomic<int> started{0};
    WaitResult timed = WaitResult::failed;
    WaitResult forever = WaitResult::failed;
    std::atomic<bool> slept{false};
    std::thread timed_waiter, forever_waiter;
    plat::Thread sleeper;
    {
        // Busy (never waiting) until the clock goes: the time stands still.
        plat::ClockParticipant me;
        timed_waiter = std::thread([&] {
            ++started;
            timed = never.wait(1000);
        });
        forever_waiter = std::thread([&] {
            ++started;
            forever = later.wait(plat::WAIT_FOREVER);
        });
        sleeper = plat::Thread([&] {
            ++started;
            plat::clock().sleep_ms(60'000);
            slept = true;
        });
        while (started.load() < 3) std::this_thread::yield();
        use.reset();
        // The participant never waited, so no deadline could pass before removal.
        EXPECT_EQ(vc->elapsed_us(), 0u) << "the time never moved";
        vc.reset();
    }
    sleeper.join();
    EXPECT_TRUE(slept);
    timed_waiter.join();
    EXPECT_EQ(timed, WaitResult::timed_out);
    later.set();
    forever_waiter.join();
    // The unlimited wait outlives the virtual clock and is still able to receive a signal
    // afterwards.
    EXPECT_EQ(forever, WaitResult::signalled) << "went on under the system clock";
}

TEST(ProcessMutex, OutlivesEveryHandle) {
    std::weak_ptr<plat::Mutex> first;
    {
        auto m = plat::process_mutex("test.process.mutex");
        ASSERT_TRUE(m);
        first = m;
        // A zero time-out succeeds because the mutex is free; this thread keeps holding it after m
        // goes out of scope.
        EXPECT_EQ(m->lock(0), WaitResult::signalled);
    }
    auto again = plat::process_mutex("test.process.mutex");
    // Dropping the last visible handle did not destroy the mutex: asking for the same name returns
    // the very object the weak pointer still reaches.
    EXPECT_EQ(again, first.lock());
    EXPECT_EQ(plat::open_named_mutex("test.process.mutex"), again);
    // The unlock succeeds with 0 because the lock taken through the first handle is still held by
    // this thread.
    EXPECT_EQ(again->unlock(), 0) << "still the one this thread holds";
    auto event = plat::create_named_event("test.process.event", Event::Reset::manual, false);
    // The name belongs to an event, so asking for a mutex under it yields an empty pointer.
    EXPECT_FALSE(plat::process_mutex("test.process.event"));
}

}  // namespace
