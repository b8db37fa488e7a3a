// The step of every motion wait: a pause, or on abort a stop and a report.
#include "errors/err_codes.h"
#include "model_fixture.h"
#include "motion/mc_wait.h"
#include "platform/clock.h"
#include "util/app_hooks.h"

namespace {

// Tests mc_wait_step, the single step every motion wait repeats. Application hooks installed in
// SetUp supply an abort query that reads g_abort and an idle hook that counts calls. A
// VirtualClock stands in for real time so pauses are measured, not waited. Without an abort, the
// step pauses for the given milliseconds and calls the idle hook. On abort, it stops the axes,
// waits MC_ABORT_STOP_MS instead of the pause, calls the idle hook and answers
// ERR_PELLAGOR_ABORTED.
std::atomic<int32_t> g_abort{0};
std::atomic<int> g_idle_calls{0};

// The argument is ignored; the answer is whatever the test last stored.
int32_t abort_query(int32_t) { return g_abort.load(); }
void count_idle() { ++g_idle_calls; }

class McWaitStep : public McModelTest {
protected:
    void SetUp() override {
        McModelTest::SetUp();
        info_ = init_serial();
        g_abort = 0;
        g_idle_calls = 0;
        u_app_hooks_set(AppHooks{abort_query, nullptr, count_idle});
    }
    void TearDown() override {
        // Hooks are global, so they are reset before the base fixture tears down.
        u_app_hooks_reset();
        McModelTest::TearDown();
    }
    McInfo* info_ = nullptr;
};

TEST_F(McWaitStep, PausesOrOnAbortStopsTheAxesAndReportsTheAbort) {
    plat::VirtualClock vc;
    plat::ScopedClock use(vc);
    EXPECT_EQ(mc_wait_step(info_, 500), NO_ERROR);
    // 500 ms of pause advances the virtual clock by 500000 microseconds.
    EXPECT_EQ(vc.elapsed_us(), 500'000u);
    EXPECT_EQ(g_idle_calls, 1) << "the idle hook after the pause";
    EXPECT_EQ(fake().take(), Calls{});

    g_abort = 1;
    EXPECT_EQ(mc_wait_step(info_, 500), ERR_PELLAGOR_ABORTED);
    EXPECT_EQ(fake().take(), Calls{"stop 8"}) << "every axis";
    EXPECT_EQ(vc.elapsed_us(), 500'000u + MC_ABORT_STOP_MS * 1000u) << "time for the axes to stop, not the pause";
    EXPECT_EQ(g_idle_calls, 2);

    fake().fail["stop"] = ERR_MC_MISC;
    // The third argument names the axis to stop, here axis 2 only.
    EXPECT_EQ(mc_wait_step(info_, 500, 2), ERR_PELLAGOR_ABORTED) << "a failing stop leaves the abort the answer";
    EXPECT_EQ(fake().take(), Calls{"stop 2"});
}

}  // namespace
