// A thread started alongside its creator: it runs its body, is joined, and
// starts on another processor than its creator's, after which it may run
// wherever its creator may.
#include "platform/alongside_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>

namespace {

cpu_set_t own_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(::pthread_getaffinity_np(::pthread_self(), sizeof set, &set), 0);
    return set;
}

TEST(AlongsideThread, RunsItsBodyAndIsJoined) {
    std::atomic<int> runs{0};
    plat::AlongsideThread thread;
    EXPECT_FALSE(thread.joinable());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(thread.start([&] { ++runs; }));
        EXPECT_TRUE(thread.joinable());
        thread.join();
        EXPECT_FALSE(thread.joinable());
        EXPECT_EQ(runs.load(), i + 1);
    }
    // Started again without a join: the earlier one is joined first; the
    // destructor joins the last.
    {
        plat::AlongsideThread unjoined;
        ASSERT_TRUE(unjoined.start([&] { ++runs; }));
        ASSERT_TRUE(unjoined.start([&] { ++runs; }));
    }
    EXPECT_EQ(runs.load(), 5);
}

TEST(AlongsideThread, StartsOnAnotherProcessorAndMayThenRunOnAll) {
    const cpu_set_t creators = own_processors();
    if (CPU_COUNT(&creators) < 2) GTEST_SKIP() << "one processor";
    // The creator could move between reading its processor and the start;
    // that is rare, so nearly every start is on another one.
    constexpr int kStarts = 40;
    int elsewhere = 0;
    for (int i = 0; i < kStarts; ++i) {
        const int creator_on = ::sched_getcpu();
        int started_on = -1;
        cpu_set_t then{};
        plat::AlongsideThread thread;
        ASSERT_TRUE(thread.start([&] {
            started_on = ::sched_getcpu();
            then = own_processors();
        }));
        thread.join();
        if (started_on != creator_on) ++elsewhere;
        EXPECT_TRUE(CPU_EQUAL(&then, &creators)) << "start " << i;
    }
    EXPECT_GE(elsewhere, kStarts * 3 / 4);
}

}  // namespace
