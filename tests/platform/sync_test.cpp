/*
 * Tests the platform's synchronization objects: events with manual or automatic reset, waiting on
 * any of several events, named events and mutexes, mutexes the owner may take again, and threads
 * with timed joins. Several timed waits run on a VirtualClock installed by ScopedClock, so a
 * timeout moves virtual time instead of sleeping, and elapsed_us shows exactly how far. A named
 * object is found by its name until the last handle to it is released, and events and mutexes
 * share one namespace.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/mutex.h"
#include "platform/named_objects.h"
#include "platform/thread.h"

namespace {

using plat::Event;
using plat::WaitResult;

TEST(Event, ManualResetStaysSetAndReleasesEveryWaiter) {
    Event e(Event::Reset::manual, false);
    // A zero timeout only polls, so the unset event times out at once.
    EXPECT_EQ(e.wait(0), WaitResult::timed_out);
    e.set();
    EXPECT_EQ(e.wait(0), WaitResult::signalled);
    // A wait does not consume a manual-reset event, so a second poll is signalled too.
    EXPECT_EQ(e.wait(0), WaitResult::signalled);
    e.reset();
    EXPECT_EQ(e.wait(0), WaitResult::timed_out);
}

TEST(Event, AutomaticResetReleasesOneWaiter) {
    Event e(Event::Reset::automatic, true);
    EXPECT_EQ(e.wait(0), WaitResult::signalled);
    // The first wait consumed the automatic event's signal and reset it.
    EXPECT_EQ(e.wait(0), WaitResult::timed_out);
    EXPECT_FALSE(e.is_set());
}

TEST(Event, TimedWaitOnVirtualClockAdvancesToTheDeadlineWithoutSleeping) {
    plat::VirtualClock vc;
    plat::ScopedClock scoped(vc);
    Event e;
    EXPECT_EQ(e.wait(10'000), WaitResult::timed_out);
    // The 10'000 ms timeout becomes 10'000'000 µs of virtual time, with no real sleep.
    EXPECT_EQ(vc.elapsed_us(), 10'000'000u);
    e.set();
    EXPECT_EQ(e.wait(10'000), WaitResult::signalled);
    // An event that is already set returns at once, and virtual time does not move.
    EXPECT_EQ(vc.elapsed_us(), 10'000'000u);
}

TEST(Event, TimedWaitOnTheSystemClockTimesOut) {
    Event e;
    const uint64_t start = plat::clock().monotonic_us();
    EXPECT_EQ(e.wait(5), WaitResult::timed_out);
    // On the real clock a 5 ms wait must take at least 5000 µs.
    EXPECT_GE(plat::clock().monotonic_us() - start, 5000u);
}

TEST(Event, SetFromAnotherThreadEndsAnUnlimitedWait) {
    Event e(Event::Reset::automatic);
    // The thread may set the event before or after the wait starts; either way the unlimited wait
    // ends signalled.
    plat::Thread t([&] { e.set(); });
    EXPECT_EQ(e.wait(plat::WAIT_FOREVER), WaitResult::signalled);
    t.join();
}

TEST(WaitAny, ReportsTheLowestSetIndexAndConsumesOnlyIt) {
    Event a(Event::Reset::automatic), b(Event::Reset::automatic), c(Event::Reset::automatic);
    Event* events[] = {&a, &b, &c};
    b.set();
    c.set();
    // b and c are set. Index 1 (b) is the lowest, and only b is consumed, so c stays set for the
    // next call.
    auto r = plat::wait_any(events, 0);
    EXPECT_EQ(r.result, WaitResult::signalled);
    EXPECT_EQ(r.index, 1u);
    EXPECT_TRUE(c.is_set());
    r = plat::wait_any(events, 0);
    EXPECT_EQ(r.index, 2u);
    // Both signals are used up, so the third poll times out.
    EXPECT_EQ(plat::wait_any(events, 0).result, WaitResult::timed_out);
}

// Each event wakes only its own waiters: a thread waiting for several must
// be woken by whichever of them is set, and each set of an automatic event
// lets exactly one of its waiters go.
TEST(WaitAny, AThreadWaitingForSeveralWakesOnTheLastOfThem) {
    // a and b are never set, so only c's set can wake the waiter, whether it started waiting
    // before or after.
    Event a, b, c(Event::Reset::automatic);
    Event* events[] = {&a, &b, &c};
    plat::WaitAnyResult r{WaitResult::failed, 0};
    plat::Thread waiter([&] { r = plat::wait_any(events, plat::WAIT_FOREVER); });
    c.set();
    waiter.join();
    EXPECT_EQ(r.result, WaitResult::signalled);
    EXPECT_EQ(r.index, 2u);
    EXPECT_FALSE(c.is_set()) << "consumed by the waiter";
}

TEST(Event, SetsOfAnAutomaticEventReleaseEveryOneOfItsWaitersInTurn) {
    constexpr int kWaiters = 4;
    Event e(Event::Reset::automatic), other;
    std::atomic<int> released{0};
    std::vector<plat::Thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            Event* events[] = {&other, &e};
            // A waiter counts itself only when it is woken by e (index 1); other is never set.
            if (plat::wait_any(events, plat::WAIT_FOREVER).index == 1) ++released;
        });
    }
    // A set while the event is set already changes nothing: repeat until all left.
    while (released.load() < kWaiters) {
        e.set();
        std::this_thread::yield();
    }
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released.load(), kWaiters);
}

TEST(WaitAny, FailsOnAnEmptyListOrAMissingEvent) {
    // An empty list and a null entry both fail at once instead of timing out.
    EXPECT_EQ(plat::wait_any({}, 0).result, WaitResult::failed);
    Event a;
    Event* events[] = {&a, nullptr};
    EXPECT_EQ(plat::wait_any(events, 0).result, WaitResult::failed);
}

TEST(NamedObjects, OpenFindsTheSameEventUntilTheLastHandleCloses) {
    bool existed = true;
    // existed starts as true so that the check below shows the call really set it to false.
    auto first = plat::create_named_event("test.named.event", Event::Reset::manual, false, &existed);
    ASSERT_TRUE(first);
    EXPECT_FALSE(existed);
    auto second = plat::create_named_event("test.named.event", Event::Reset::automatic, true, &existed);
    EXPECT_TRUE(existed);
    // The second create returns the existing object and ignores its own reset mode and initial
    // state, so the event stays manual.
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->reset_mode(), Event::Reset::manual);
    auto opened = plat::open_named_event("test.named.event");
    EXPECT_EQ(opened, first);
    first.reset();
    second.reset();
    // opened still holds a handle, so the name still resolves after the two creators let go.
    EXPECT_TRUE(plat::open_named_event("test.named.event"));
    opened.reset();
    // With the last handle gone the name is free, and opening it finds nothing.
    EXPECT_FALSE(plat::open_named_event("test.named.event"));
}

TEST(NamedObjects, EventsAndMutexesShareOneNameSpace) {
    auto event = plat::create_named_event("test.shared.name", Event::Reset::manual, false);
    // While an event holds the name, a mutex can neither be created nor opened under it.
    EXPECT_FALSE(plat::create_named_mutex("test.shared.name", false));
    EXPECT_FALSE(plat::open_named_mutex("test.shared.name"));
    event.reset();
    EXPECT_TRUE(plat::create_named_mutex("test.shared.name", false));
}

TEST(NamedObjects, UnnamedObjectsAreNeverShared) {
    auto a = plat::create_named_event("", Event::Reset::manual, false);
    auto b = plat::create_named_event("", Event::Reset::manual, false);
    // An empty name gives a new object on each call.
    EXPECT_NE(a, b);
}

TEST(Mutex, OwnerMayTakeItAgainOthersWaitUntilItIsFree) {
    plat::VirtualClock vc;
    plat::ScopedClock scoped(vc);
    auto m = plat::create_named_mutex("test.mutex", true);
    ASSERT_TRUE(m);
    // The creator asked for initial ownership, so locking again from the same thread succeeds and
    // leaves the mutex held twice.
    EXPECT_EQ(m->lock(0), WaitResult::signalled);  // held twice now
    WaitResult other = WaitResult::failed;
    // Another thread waits 5000 ms of virtual time and times out, since the owner still holds the
    // mutex.
    plat::Thread([&] { other = m->lock(5000); }).join();
    EXPECT_EQ(other, WaitResult::timed_out);
    EXPECT_EQ(m->unlock(), 0);
    EXPECT_EQ(m->unlock(), 0);
    // Two unlocks match the two holds; a third, with nothing held, fails with EPERM.
    EXPECT_EQ(m->unlock(), EPERM);
    plat::Thread([&] {
        other = m->lock(0);
        m->unlock();
    }).join();
    EXPECT_EQ(other, WaitResult::signalled);
}

TEST(Mutex, ReleasingItWakesAThreadWaitingWithoutLimit) {
    // The mutex is created held by this thread, so the other thread blocks until the unlock below.
    plat::Mutex m(true);
    std::atomic<bool> taken{false};
    plat::Thread other([&] {
        if (m.lock(plat::WAIT_FOREVER) == WaitResult::signalled) {
            taken = true;
            m.unlock();
        }
    });
    EXPECT_FALSE(taken.load());
    EXPECT_EQ(m.unlock(), 0);
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(Thread, TimedJoinWaitsForTheBodyOrTimesOut) {
    Event go;
    plat::Thread t([&] { go.wait(plat::WAIT_FOREVER); });
    // A 1 ms join times out while the body waits for go, and the thread stays joinable.
    EXPECT_EQ(t.join_for(1), WaitResult::timed_out);
    EXPECT_TRUE(t.joinable());
    go.set();
    EXPECT_EQ(t.join_for(plat::WAIT_FOREVER), WaitResult::signalled);
    EXPECT_FALSE(t.joinable());
    // After a successful join no thread is left, so another join fails.
    EXPECT_EQ(t.join_for(0), WaitResult::failed);
}

// Waiting for the end leaves the join to the owner: the thread stays
// joinable, and a timed join afterwards finds it ended.
TEST(Thread, WaitingForTheEndLeavesItJoinable) {
    EXPECT_EQ(plat::Thread().wait_finished(0), WaitResult::failed) << "no thread";
    Event go;
    WaitResult own_wait = WaitResult::signalled;
    plat::Thread t;
    t = plat::Thread([&] {
        go.wait(plat::WAIT_FOREVER);
        own_wait = t.wait_finished(0);
    });
    EXPECT_EQ(t.wait_finished(1), WaitResult::timed_out);
    go.set();
    EXPECT_EQ(t.wait_finished(plat::WAIT_FOREVER), WaitResult::signalled);
    EXPECT_TRUE(t.finished());
    EXPECT_TRUE(t.joinable());
    EXPECT_EQ(t.join_for(0), WaitResult::signalled);
    EXPECT_EQ(own_wait, WaitResult::failed) << "the body never sees itself end";
}

TEST(Thread, AJoinFromItsOwnBodyIsRefused) {
    Event go;
    int own_join = 0;
    WaitResult own_timed_join = WaitResult::signalled;
    plat::Thread t;
    t = plat::Thread([&] {
        go.wait(plat::WAIT_FOREVER);
        // From inside its own body, join returns EDEADLK and a timed join fails; the outer join
        // still succeeds.
        own_join = t.join();
        own_timed_join = t.join_for(0);
    });
    go.set();
    EXPECT_EQ(t.join(), 0);
    EXPECT_EQ(own_join, EDEADLK);
    EXPECT_EQ(own_timed_join, WaitResult::failed);
}

// A thread the system cannot start (here: its default stack cannot be
// mapped) gives its place in shared virtual time back; otherwise the time
// would never move again and the sleep below would never end.
TEST(Thread, AThreadThatCannotStartLeavesSharedTimeRunning) {
    pthread_attr_t previous;
    pthread_attr_t huge;
    ASSERT_EQ(pthread_getattr_default_np(&previous), 0);
    ASSERT_EQ(pthread_attr_init(&huge), 0);
    // A default stack of 2^46 bytes cannot be mapped, so creating the thread throws
    // std::system_error.
    ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t{1} << 46), 0);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    bool refused = false;
    try {
        plat::Thread never([] {});
    } catch (const std::system_error&) {
        refused = true;
    }
    // The previous default attributes are restored whether creation failed or not, before any
    // later thread is started.
    pthread_setattr_default_np(&previous);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&previous);
    if (!refused) GTEST_SKIP() << "this build's threads start with a stack of their own choosing";

    plat::VirtualClock vc(plat::VirtualClock::Mode::shared);
    plat::ScopedClock use(vc);
    plat::ClockParticipant me;
    // If the failed thread still held a place in shared time, this sleep would never end. Instead
    // it ends with exactly 1'000'000 µs elapsed.
    plat::clock().sleep_ms(1000);
    EXPECT_EQ(vc.elapsed_us(), 1'000'000u);
}

}  // namespace
