// Opening and closing through the motion wrapper library's simulator: the
// calls it receives, their order, the idle hook during the open, the CAN
// hand-over and the open's failures.
#include <atomic>

#include "calibration/can_info.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "motion/mc_info.h"
#include "motion/mwi_bind.h"
#include "mwi_fixture.h"
#include "platform/clock.h"
#include "sim/motion/mwi_sim_control.h"
#include "util/app_hooks.h"

namespace {

// The handle the simulator returns from its open; its close appears in the log as 0x4D5749.
constexpr intptr_t kSimHandle = 0x4D5749;

class MwiComm : public MwiTest {
protected:
    void SetUp() override {
        use_simulator();
        info_ = mc_alloc_info();
        // The open and close refuse any other kind.
        info_->kind = MC_KIND_PXX;
    }
    void TearDown() override {
        // Closes a handle still open before freeing the record, then unloads the simulator through
        // the base TearDown.
        if (info_->handle != MC_HANDLE_CLOSED) mc_close_comm_pxx(&sys_, info_);
        mc_free_info(info_);
        u_app_hooks_reset();
        MwiTest::TearDown();
    }
    SystemInfo sys_{};
    McInfo* info_ = nullptr;
};

TEST_F(MwiComm, OpenAndCloseWithoutCan) {
    sim_->preset("config_file", "bench_stage.xml");
    ASSERT_EQ(mc_open_comm_pxx(&sys_, info_, "stage.xml", 1), NO_ERROR) << messages_.text();
    EXPECT_EQ(info_->handle, kSimHandle);
    // The effective configuration file the library reports is printed with two leading spaces.
    EXPECT_EQ(messages_.text(), "  Effective motion config file: bench_stage.xml\n");
    const std::string log = sim_->call_log();
    // Without a CAN bridge record the library gets no address.
    EXPECT_EQ(log, "InitMotionWrapperInterface_MWI()\nOpenComm_MWI(stage.xml, null, 1, 1)\n"
                   "GetConfigurationFile_MWI()\nRegisterCanEvents_MWI()\n");
    ASSERT_EQ(mc_close_comm_pxx(&sys_, info_), NO_ERROR);
    EXPECT_EQ(info_->handle, MC_HANDLE_CLOSED);
    // Close unregisters the CAN events and reads the error string before closing the handle, then
    // shuts the library down.
    EXPECT_TRUE(sim_->call_log().ends_with("UnregisterCanEvents_MWI()\nGetErrorString_MWI()\nCloseComm_MWI(0x4D5749)\n"
                                           "CloseMotionWrapperInterface_MWI()\n"))
        << sim_->call_log();
    // A second close of a closed controller is not an error.
    EXPECT_EQ(mc_close_comm_pxx(&sys_, info_), NO_ERROR);  // closed already
}

TEST_F(MwiComm, ReopenCallOrder) {
    ASSERT_EQ(mc_open_comm_pxx(&sys_, info_, "one.xml", 0), NO_ERROR);
    ASSERT_EQ(mc_open_comm_pxx(&sys_, info_, "two.xml", 0), NO_ERROR);
    const std::string log = sim_->call_log();
    const size_t close = log.find("CloseComm_MWI");
    const size_t uninit = log.find("CloseMotionWrapperInterface_MWI()");
    // Searched from the close onwards, so this is the second initialisation, not the first.
    const size_t init = log.find("InitMotionWrapperInterface_MWI()", close);
    const size_t open = log.find("OpenComm_MWI(two.xml");
    ASSERT_NE(close, std::string::npos) << log;
    EXPECT_LT(close, uninit);
    EXPECT_LT(uninit, init);
    EXPECT_LT(init, open);
}

TEST_F(MwiComm, OpenFailuresAndTheirErrors) {
    struct Case {
        int32_t status;
        int32_t err;
    };
    // The open maps status 21 to the kill-switch-during-init error, and any status outside the
    // configuration, confirm and kill-switch ones becomes ERR_MC_COMM; 12 returns ERR_MC_COMM
    // though it maps to ERR_MC_AXIS_BUSY.
    const Case cases[] = {{279, ERR_MC_CONFIG_CORRUPT},  {278, ERR_MC_CONFIG_MISSING}, {277, ERR_MC_CONFIRM_INIT},
                          {21, ERR_MC_KILL_SWITCH_DURING_INIT}, {256, ERR_MC_COMM}, {12, ERR_MC_COMM}};
    for (const Case& c : cases) {
        // Clears the previous case's presets and log.
        sim_->reset();
        sim_->preset("open_status", std::to_string(c.status).c_str());
        sim_->preset("error_string", "controller says no");
        messages_.clear();
        EXPECT_EQ(mc_open_comm_pxx(&sys_, info_, "stage.xml", 0), c.err) << c.status;
        EXPECT_EQ(info_->handle, MC_HANDLE_CLOSED);
        // The message prints the mapped status, not the returned error: for 12 it shows
        // ERR_MC_AXIS_BUSY while ERR_MC_COMM is returned.
        const int32_t mapped = mc_pxx_map_status(c.status);
        EXPECT_EQ(messages_.text(), "mc_open_comm_pxx() error opening stage.xml err=" + std::to_string(mapped) +
                                        "\nmc_open_comm_pxx() error message\ncontroller says no\n")
            << c.status;
    }
}

TEST_F(MwiComm, WrongKindIsRefused) {
    info_->kind = MC_KIND_PMAC;
    EXPECT_EQ(mc_open_comm_pxx(&sys_, info_, "stage.xml", 0), ERR_MC_WRONG_MC);
    EXPECT_EQ(mc_close_comm_pxx(&sys_, info_), ERR_MC_WRONG_MC);
    EXPECT_EQ(mc_open_comm_pxx(&sys_, nullptr, "stage.xml", 0), ERR_MC_WRONG_MC);
    // Refused before any library call: the simulator saw nothing.
    EXPECT_EQ(sim_->call_log(), "");
}

// Globals because the idle hook is a plain function with no context argument.
std::atomic<int> g_idle_calls{0};
kelm_sim::SimulatorLibrary* g_sim_for_idle = nullptr;

// The application's idle hook: lets the blocked open finish at its third call.
void idle_releasing_the_open() {
    if (++g_idle_calls == 3) g_sim_for_idle->preset("open_release", "1");
}

TEST_F(MwiComm, TheCallerRunsTheIdleHookWhileTheOpenWaits) {
    plat::VirtualClock clock;
    plat::ScopedClock scoped(clock);
    g_idle_calls = 0;
    g_sim_for_idle = sim_.get();
    u_app_hooks_set(AppHooks{nullptr, nullptr, idle_releasing_the_open});
    sim_->preset("open_block", "1");
    const uint64_t start = clock.monotonic_ms();
    ASSERT_EQ(mc_open_comm_pxx(&sys_, info_, "stage.xml", 0), NO_ERROR);
    EXPECT_GE(g_idle_calls.load(), 3);
    // Each pause between idle calls is a second of the virtual clock.
    EXPECT_GE(clock.monotonic_ms() - start, 2000U);
}

TEST_F(MwiComm, CanInstrumentsHandTheBridgeOver) {
    CanInfo can{};
    can_info_init(can);
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // With a CAN record and this board type the open receives the bridge's address formatted as
    // colon-separated hex.
    std::copy(std::begin(mac), std::end(mac), can.macAddress);
    sys_.canInfo = &can;
    sys_.instrBdType = 8;
    ASSERT_EQ(mc_open_comm_pxx(&sys_, info_, "stage.xml", 0), NO_ERROR) << messages_.text();
    EXPECT_NE(sim_->call_log().find("OpenComm_MWI(stage.xml, 00:1A:2B:3C:4D:5E, 0, 1)"), std::string::npos);
    // The library's threads now deliver the bridge's events through the
    // pass-throughs.
    const auto pass_through = sim_->library().function<decltype(kelm_sim_mwi_pass_through)>("kelm_sim_mwi_pass_through");
    ASSERT_NE(pass_through, nullptr);
    // Each pass-through returns 0 while the library holds the events.
    EXPECT_EQ(pass_through(1, 0x1BF), 0);
    EXPECT_EQ(pass_through(2, 0x8130), 0);
    messages_.clear();
    ASSERT_EQ(mc_close_comm_pxx(&sys_, info_), NO_ERROR);
    EXPECT_EQ(messages_.text(), "PX registered for processing of CAN events\n");
    EXPECT_EQ(pass_through(1, 0x1BF), -1);  // unregistered

    // A failed open gives the events back to the CAN layer too.
    sim_->preset("open_status", "256");
    messages_.clear();
    EXPECT_EQ(mc_open_comm_pxx(&sys_, info_, "stage.xml", 0), ERR_MC_COMM);
    EXPECT_TRUE(messages_.text().ends_with("PX registered for processing of CAN events\n")) << messages_.text();
    // The pointer to the local record is cleared before the record goes out of scope.
    sys_.canInfo = nullptr;
}

}  // namespace
