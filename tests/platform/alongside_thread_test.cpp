// A thread started alongside its creator: it runs its body, is joined, and
// starts with every processor of its creator's but the creator's own, after
// which it may run wherever its creator may.
#include "platform/alongside_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <vector>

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

// The thread begins with every processor of its creator's but the one the
// creator is on, so the scheduler cannot put it there; once running it is
// given all of them back.
TEST(AlongsideThread, StartsOnAnotherProcessorAndMayThenRunOnAll) {
    const cpu_set_t creators = own_processors();
    if (CPU_COUNT(&creators) < 2) GTEST_SKIP() << "one processor";
    std::vector<int> all;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &creators)) all.push_back(cpu);
    }
    for (int i = 0; i < 40; ++i) {
        cpu_set_t then{};
        plat::AlongsideThread thread;
        ASSERT_TRUE(thread.start([&] { then = own_processors(); }));
        thread.join();
        const plat::AlongsideThread::StartRecord& start = thread.last_start();
        ASSERT_GE(start.creator_processor, 0);
        std::vector<int> others = all;
        std::erase(others, start.creator_processor);
        EXPECT_EQ(start.started_with, others) << "start " << i;
        EXPECT_TRUE(CPU_EQUAL(&then, &creators)) << "start " << i;
    }
}

}  // namespace
