/*
 * Tests the application hook table, three function pointers (abort query, reserved, idle) that
 * u_app_hooks_set installs, u_app_hooks_get returns and u_app_hooks_reset puts back to the initial
 * entries. The fixture resets the table and the recording globals before each test and resets the
 * table after, so no installed hook leaks into another test. The recording hooks below write
 * atomics because one test calls them from several threads at once. The last test checks that
 * u_pause_ms sleeps on the replaceable clock and then calls the idle hook.
 */
#include "util/app_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "util/pause.h"

namespace {

// Atomics, since waiter threads call the hooks while the test thread reads them.
std::atomic<int> g_idleCalls{0};
std::atomic<int> g_lastAbortArg{-1};
// What app_abort answers; the tests below read any nonzero answer as an abort request.
std::atomic<int> g_abortAnswer{0};

// Records its argument so a test can tell it was called and with what.
int32_t app_abort(int32_t arg) {
    g_lastAbortArg = arg;
    return g_abortAnswer.load();
}
// Returns 7, unlike the initial entry's 0.
int32_t app_reserved() { return 7; }
void app_idle() { ++g_idleCalls; }

class AppHooksTest : public ::testing::Test {
protected:
    // The table is reset first so no hook from an earlier test records into the globals being
    // cleared.
    void SetUp() override {
        u_app_hooks_reset();
        g_idleCalls = 0;
        g_lastAbortArg = -1;
        g_abortAnswer = 0;
    }
    // Reset again so tests after this suite see the initial entries.
    void TearDown() override { u_app_hooks_reset(); }
};

TEST_F(AppHooksTest, InitialEntriesNeverAbortReturnZeroAndIdleQuietly) {
    const AppHooks h = u_app_hooks_get();
    ASSERT_NE(h.abortQuery, nullptr);
    ASSERT_NE(h.reserved, nullptr);
    ASSERT_NE(h.idle, nullptr);
    EXPECT_EQ(h.abortQuery(0), 0);
    EXPECT_EQ(h.reserved(), 0);
    h.idle();
    // The initial abort query answers 0, so no abort is requested.
    EXPECT_FALSE(u_app_abort_requested());
    u_app_idle();
}

TEST_F(AppHooksTest, InstalledTableIsCalledInItsOrder) {
    u_app_hooks_set(AppHooks{app_abort, app_reserved, app_idle});
    const AppHooks h = u_app_hooks_get();
    EXPECT_EQ(h.abortQuery, &app_abort);
    EXPECT_EQ(h.reserved, &app_reserved);
    EXPECT_EQ(h.idle, &app_idle);

    EXPECT_FALSE(u_app_abort_requested());
    // g_lastAbortArg starts at -1, so 0 here proves the query ran.
    EXPECT_EQ(g_lastAbortArg, 0);  // the query is always asked with 0
    g_abortAnswer = 5;
    // Any nonzero answer, here 5, counts as a request.
    EXPECT_TRUE(u_app_abort_requested());
    u_app_idle();
    u_app_idle();
    EXPECT_EQ(g_idleCalls, 2);
}

TEST_F(AppHooksTest, NullEntriesFallBackToTheInitialOnes) {
    // Each null entry is replaced on its own by its initial one; the non-null reserved entry
    // stays.
    u_app_hooks_set(AppHooks{nullptr, app_reserved, nullptr});
    const AppHooks h = u_app_hooks_get();
    EXPECT_EQ(h.reserved, &app_reserved);
    ASSERT_NE(h.abortQuery, nullptr);
    ASSERT_NE(h.idle, nullptr);
    EXPECT_FALSE(u_app_abort_requested());
    u_app_idle();
    // The count stays 0 because the initial idle entry, not app_idle, was called.
    EXPECT_EQ(g_idleCalls, 0);
}

TEST_F(AppHooksTest, ResetRestoresTheInitialEntries) {
    u_app_hooks_set(AppHooks{app_abort, app_reserved, app_idle});
    // Set to 1 so a reset that kept app_abort would make the next check true.
    g_abortAnswer = 1;
    u_app_hooks_reset();
    EXPECT_FALSE(u_app_abort_requested());
    EXPECT_EQ(u_app_hooks_get().reserved(), 0);
    u_app_idle();
    EXPECT_EQ(g_idleCalls, 0);
}

// Three threads call the hooks without pause while the test thread installs and resets the table
// 200 times; the test checks that every call completes and that the final install is eventually
// seen.
TEST_F(AppHooksTest, WaitsOnOtherThreadsSeeAnInstallSafely) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&stop] {
            while (!stop.load()) {
                u_app_idle();
                (void)u_app_abort_requested();
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        u_app_hooks_set(AppHooks{app_abort, app_reserved, app_idle});
        u_app_hooks_reset();
    }
    // The final install makes the waiters call app_idle; the loop after waits for a first call
    // before stopping them.
    u_app_hooks_set(AppHooks{app_abort, app_reserved, app_idle});
    while (g_idleCalls.load() == 0) std::this_thread::yield();
    stop = true;
    for (auto& t : waiters) t.join();
    EXPECT_GT(g_idleCalls.load(), 0);
}

TEST_F(AppHooksTest, APauseSleepsThenCallsTheIdleHook) {
    u_app_hooks_set(AppHooks{app_abort, app_reserved, app_idle});
    plat::VirtualClock vc;
    plat::ScopedClock use(vc);
    // On the virtual clock the sleep advances elapsed time by exactly 250 ms without real waiting.
    u_pause_ms(250);
    EXPECT_EQ(vc.elapsed_us(), 250'000u);
    EXPECT_EQ(g_idleCalls, 1);
    // A zero pause skips the sleep but still calls idle.
    u_pause_ms(0);
    EXPECT_EQ(vc.elapsed_us(), 250'000u) << "no sleep";
    EXPECT_EQ(g_idleCalls, 2) << "but the idle hook all the same";
    EXPECT_EQ(g_lastAbortArg, -1) << "a pause never asks the abort query";
}

}  // namespace
