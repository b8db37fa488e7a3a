// Gains of wave-monitor instruments against the wave monitor simulator on
// a pseudo-terminal: the tuning request sent with "RR=", or refused by the
// limits; and the set prepared for the monitor is still searched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/line_clock.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_slots.h"
#include "seriallink/wm_comm.h"
#include "seriallink/wm_status.h"
#include "sim/serial/model_simulator.h"
#include "sim/wavemon/wave_monitor_model.h"
#include "support/test_support.h"

namespace {

using kelm::sim::WaveMonitorState;
using testing_support::CaptureMessages;

// Fixture that wires gl_sys_info[0] to the wave monitor simulator's pseudo-terminal. Its
// three-ramp set has ramps 0 and 1 as SWLI and ramp 2 of type 1, each with 80 buckets, gain 5 and
// no slot.
class RampGainWaveMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        si = &gl_sys_info[0];
        // The global entry is shared between tests, so it is released before use here and again in
        // TearDown.
        sb_release(si);
        sio_handle_t port = SIO_INVALID_HANDLE;
        ASSERT_EQ(wm_comm_open_fd(&port, sim.device_path().c_str()), NO_ERROR);
        si->link.wmPort = port;
        for (int32_t i = 0; i < 3; ++i) {
            set[i].hdr.rampType = i == 2 ? 1 : RR_RAMP_SWLI;
            set[i].hdr.nBuckets = 80;
            set[i].hdr.rampID = i;
            set[i].instrSlot = 0xFF;
            set[i].gain = 5;
        }
        si->ramps.set = set;
        si->ramps.count = 3;
        si->ramps.inUse = 0;
    }
    void TearDown() override {
        // The port is closed through a local handle, then the entry is set to kSysInfoClosedHandle
        // so the next test finds it closed.
        auto port = static_cast<sio_handle_t>(si->link.wmPort);
        wm_comm_close(&port);
        si->link.wmPort = kSysInfoClosedHandle;
        si->ramps.set = nullptr;
        si->ramps.count = 0;
        sb_release(si);
    }
    void instrument(int32_t type, double maxRange) {
        si->systemType = type;
        // Types 19 and 27 get board type 1 and all others board type 8. Every tuning and monitor
        // limit below is wide open except the tune range, which is capped at maxRange.
        si->instrBdType = type == 19 || type == 27 ? 1 : 8;
        si->wmSysGain = 2.5f;
        si->wmTuneRate[0] = 0;
        si->wmTuneRate[1] = 1e15;
        si->wmTuneRange[0] = 0;
        si->wmTuneRange[1] = maxRange;
        si->wm.wmCalibrated = 1;
        si->wm.wmMonRate[0] = 0;
        si->wm.wmMonRate[1] = 1e15;
        si->wm.wmMonRange[0] = 0;
        si->wm.wmMonRange[1] = 1e15;
        si->acq.grabMode = 0;
        si->acq.modeRate[0] = 30;
    }
    std::vector<std::string> commands() {
        std::vector<std::string> out;
        sim.with_state([&](WaveMonitorState& s) { out = s.commands; });
        return out;
    }

    plat::ScopedLineClock line_time;
    kelm::sim::ModelSimulator<kelm::sim::WaveMonitorModel> sim;
    SystemInfo* si = nullptr;
    rr_ramp_t set[3]{};
};

// A sent request is RR=<gain × wmSysGain, truncated>,80, where 80 matches the ramps' nBuckets: 3 ×
// 2.5 = 7.5 gives 7, and 1 × 2.5 = 2.5 gives 2. A maxRange of 1e8 refuses every gain tried with
// ERR_WM_TUNE_RANGE_TOO_LARGE.
TEST_F(RampGainWaveMonitor, RequestsAcceptedAndRefused) {
    const struct {
        int32_t type;
        int32_t gain;
        double maxRange;
        int32_t result;
        const char* sent;  // null: nothing
    } cases[] = {
        {19, 100, 1e12, NO_ERROR, "RR=250,80"},
        {27, 3, 1e12, NO_ERROR, "RR=7,80"},  // 7.5 truncated
        {30, 100, 1e12, NO_ERROR, "RR=250,80"},
        {32, 40, 1e12, NO_ERROR, "RR=100,80"},
        {33, 1, 1e12, NO_ERROR, "RR=2,80"},
        {19, 100, 1e8, ERR_WM_TUNE_RANGE_TOO_LARGE, nullptr},
        {30, 100, 1e8, ERR_WM_TUNE_RANGE_TOO_LARGE, nullptr},
        {33, 100, 1e8, ERR_WM_TUNE_RANGE_TOO_LARGE, nullptr},
    };
    for (const auto& c : cases) {
        instrument(c.type, c.maxRange);
        // Resetting the gain to 5 lets a refused case check that the ramp's gain was left as it
        // was.
        set[0].gain = 5;
        sim.with_state([](WaveMonitorState& s) { s.commands.clear(); });
        CaptureMessages capture;
        EXPECT_EQ(rr_setRampGain(si, c.gain), c.result) << c.type;
        const std::vector<std::string> sent = commands();
        if (c.sent != nullptr) {
            EXPECT_EQ(sent, std::vector<std::string>{c.sent}) << c.type;
            EXPECT_EQ(set[0].gain, c.gain) << c.type;
        } else {
            EXPECT_TRUE(sent.empty()) << c.type;
            EXPECT_EQ(set[0].gain, 5) << c.type;
        }
    }
}

// The monitor needs no upload: every ramp gets its slot by index, and the
// set is still searched as it was.
TEST_F(RampGainWaveMonitor, SetStaysSearchableAfterTheMonitorsPreparation) {
    for (int32_t type : {19, 30}) {
        instrument(type, 1e12);
        si->wm.wmCalKind = 1u << 30;
        ASSERT_EQ(wm_init_ramp_info(si), NO_ERROR) << type;
        // After preparation, each ramp holds the slot equal to its index. The searches find the
        // first type-0 ramp with 80 buckets at 0 and the type-1 ramp at 2; no ramp has type 17, so
        // that search gives -1.
        EXPECT_EQ(set[1].instrSlot, 1) << type;
        EXPECT_EQ(rr_find_ramp(si, 0, 80, 0, -1, 0, -1), 0) << type;
        EXPECT_EQ(rr_find_ramp(si, 1, 0, 0, -1, 0, -1), 2) << type;
        EXPECT_EQ(rr_find_ramp(si, 17, 0, 0, -1, 0, -1), -1) << type;
        // Loading ramp 2 succeeds without an upload to the monitor.
        EXPECT_EQ(rr_load_ramp(si, 2), NO_ERROR) << type;
    }
}

}  // namespace
