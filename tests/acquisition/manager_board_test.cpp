// Frame-rate programming and the exposure code on a serial instrument
// board: the board simulator on a pseudo-terminal with serial time on the
// line clock, the grabber simulator for the modes' rates.
#include "acquisition/manager/frame_grabber.h"
#include "calibration/cal_names.h"
#include "platform/clock.h"
#include "tests/acquisition/manager_fixture.h"
#include "tests/seriallink/board_fixture.h"

namespace {

using namespace acq_test;

// Modes by frame rate.
constexpr const char* kRates =
    "device G 11\ncamera C 21\n"
    "mode r30 31\nDATA RATE = 30\nmode r60 32\nDATA RATE = 60\nmode r25 33\nDATA RATE = 25\n"
    "mode r2997 34\nDATA RATE = 29.97\nmode r5982 35\nDATA RATE = 59.82\nmode r130 36\nDATA RATE = 130\n"
    "mode r221 37\nDATA RATE = 221.6\n";

constexpr int32_t kCommandRegister = 4222;
constexpr int32_t kSelectRegister = 4223;

class AcqBoard : public ::testing::TestWithParam<int32_t> {
protected:
    AcqBoard() : board(GetParam()) {}
    void SetUp() override {
        bench.set_up();
        bench.start_with(kRates);
        const AcqState acquisition = bench.fields();
        board.open();  // empties slot 0 and opens its board port
        si = board.si;
        std::lock_guard held(sb_slot_lock(*si));
        si->acq = acquisition;
    }
    void TearDown() override {
        board.close();
        bench.tear_down();
    }

    void select(int32_t mode) { ASSERT_EQ(pl_device_setup(si, 21, mode, true), NO_ERROR); }
    uint8_t io(int32_t address) {
        uint8_t v = 0;
        board.sim.with_state([&](kelm::sim::BoardState& s) { v = s.io[static_cast<size_t>(address - 4096)]; });
        return v;
    }
    uint8_t value(const char* name) {
        uint8_t v = 0;
        board.sim.with_state([&](kelm::sim::BoardState& s) { v = s.value_byte(name); });
        return v;
    }
    int32_t writes() { return board.count_of(board.cmd("WRITE_IO").code); }

    plat::VirtualClock clock;
    plat::ScopedClock use_clock{clock};
    board_test::BoardFixture board;
    ManagerBench bench;
    SystemInfo* si = nullptr;
};

// Camera 6: registers 4222 and 4223, written again only when the selection
// changed or when forced.
TEST_P(AcqBoard, CameraSixRegisters) {
    si->cameraType = 6;
    si->acq.rateCode = 4;
    struct Case {
        int32_t mode;
        int32_t selection;
    };
    for (const Case& c : {Case{37, 4 + 2}, Case{36, 4}, Case{32, 4 + 3}}) {
        SCOPED_TRACE(c.mode);
        select(c.mode);
        const int32_t before = writes();
        ASSERT_EQ(pl_uz_setup(si, true, false), NO_ERROR);
        EXPECT_EQ(writes(), before + 2);
        EXPECT_EQ(io(kCommandRegister), 240);
        EXPECT_EQ(io(kSelectRegister), c.selection * 16);
        EXPECT_EQ(acq_last_rate_select(), c.selection);
        ASSERT_EQ(pl_uz_setup(si, false, false), NO_ERROR);
        EXPECT_EQ(writes(), before + 2) << "unchanged: skipped";
        ASSERT_EQ(pl_uz_setup(si, false, true), NO_ERROR);
        EXPECT_EQ(writes(), before + 4) << "forced";
    }
    // 125 per second matches no entry.
    ASSERT_TRUE(bench.pxacq.preset("scenario_text", "device G 11\ncamera C 21\nmode r125 31\nDATA RATE = 125.0\n"));
    acq_mgrclose(nullptr);
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    si->acq.openCameraId = si->acq.openModeId = si->acq.curAcqDevId = 0;  // a fresh grabber
    select(31);
    CaptureMessages messages;
    EXPECT_EQ(pl_uz_setup(si, true, true), ERR_ACQ_INVALID_MODE);
    EXPECT_TRUE(contains(messages.text(), " pl_uz_setup: ERR_ACQ_INVALID_MODE\n"));
}

// Camera 8: registers on boards other than 3, always written; board 3 and
// camera 1 use the two-way selection, sent only when it changed.
TEST_P(AcqBoard, CameraEightAndCameraOne) {
    const int32_t b = GetParam();
    si->cameraType = 8;
    si->acq.rateCode = 0;
    select(35);
    const int32_t before = writes();
    if (b == 3) {
        ASSERT_EQ(pl_uz_setup(si, true, false), NO_ERROR);
        EXPECT_EQ(writes(), before);
        EXPECT_EQ(value("CAMERA_RES"), 0);
        EXPECT_EQ(si->acq.lastRateSelect, 0);
        select(34);
        ASSERT_EQ(pl_uz_setup(si, true, false), NO_ERROR);
        EXPECT_EQ(value("CAMERA_RES"), 1);
        EXPECT_EQ(si->acq.lastRateSelect, 1);
        const int32_t sent = board.count_of(board.cmd("CAMERA_RES").code);
        ASSERT_EQ(pl_uz_setup(si, true, true), NO_ERROR);
        EXPECT_EQ(board.count_of(board.cmd("CAMERA_RES").code), sent) << "unchanged: not sent";
    } else {
        ASSERT_EQ(pl_uz_setup(si, true, false), NO_ERROR);
        ASSERT_EQ(pl_uz_setup(si, true, false), NO_ERROR);
        EXPECT_EQ(writes(), before + 4) << "camera 8 writes every time";
        EXPECT_EQ(io(kSelectRegister), 3 * 16);
    }

    // Camera 1: above 25 per second selection 0, else 1; board 1 pauses 240 ms.
    si->cameraType = 1;
    si->acq.lastRateSelect = -1;
    select(33);
    const uint64_t start = clock.elapsed_us();
    const int32_t result = pl_uz_setup(si, true, false);
    if (b == 1 || b == 3) {
        ASSERT_EQ(result, NO_ERROR);
        EXPECT_EQ(value("CAMERA_RES"), 1);
        EXPECT_EQ(si->acq.lastRateSelect, 1);
        EXPECT_EQ(clock.elapsed_us() - start, b == 1 ? 240000u : 0u);
    } else {
        EXPECT_EQ(result, ERR_WRONG_INSTR_BOARD) << "the board has no camera resolution command";
    }
}

// Live viewing on programs the rate on board 3 and on board 1 from version
// 4; off on boards 3 and 6 and on board 1 from version 4.
TEST_P(AcqBoard, LiveOnAndOffProgramTheRate) {
    const int32_t b = GetParam();
    si->cameraType = 6;
    si->acq.rateCode = 4;
    si->acq.liveMode = 6;  // 221.6 per second: selection 6
    si->acq.grabMode = 5;  // 130 per second: selection 4
    for (const uint8_t version : {uint8_t{4}, uint8_t{3}}) {
        SCOPED_TRACE(version);
        si->instrBdVersion = version;
        acq_last_rate_select() = -1;
        board.sim.with_state([](kelm::sim::BoardState& s) { s.io[kSelectRegister - 4096] = 0xEE; });
        CaptureMessages quiet;
        ASSERT_EQ(pl_set_live(si, true), NO_ERROR) << quiet.text();
        const bool onProgrammed = b == 3 || (b == 1 && version >= 4);
        EXPECT_EQ(io(kSelectRegister), onProgrammed ? 6 * 16 : 0xEE);
        EXPECT_EQ(si->acq.grabbing, 1);
        EXPECT_EQ(si->acq.openModeId, 37);
        board.sim.with_state([](kelm::sim::BoardState& s) { s.io[kSelectRegister - 4096] = 0xEE; });
        ASSERT_EQ(pl_set_live(si, false), NO_ERROR) << quiet.text();
        const bool offProgrammed = b == 3 || b == 6 || (b == 1 && version >= 4);
        EXPECT_EQ(io(kSelectRegister), offProgrammed ? 4 * 16 : 0xEE);
        EXPECT_EQ(si->acq.grabbing, 0);
        EXPECT_EQ(si->acq.openModeId, 36);
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, AcqBoard, ::testing::ValuesIn(board_test::k_boards), board_test::board_name);

// The front operations program the rate of every serial board, again only when forced.
TEST_P(AcqBoard, FrontRateProgramming) {
    si->cameraType = 6;
    si->acq.rateCode = 4;
    select(37);
    const int32_t before = writes();
    ASSERT_EQ(fg_program_rate(si, true), NO_ERROR);
    EXPECT_EQ(writes(), before + 2);
    EXPECT_EQ(io(kSelectRegister), (4 + 2) * 16);
    ASSERT_EQ(fg_program_rate(si, false), NO_ERROR);
    EXPECT_EQ(writes(), before + 2) << "unchanged: skipped";
    ASSERT_EQ(fg_force_rate(si), NO_ERROR);
    EXPECT_EQ(writes(), before + 4) << "forced";
    // Boards without rate programming have nothing to do.
    si->instrBdType = CAL_BOARD_NONE;
    EXPECT_EQ(fg_program_rate(si, true), NO_ERROR);
    EXPECT_EQ(fg_force_rate(si), NO_ERROR);
    EXPECT_EQ(writes(), before + 4);
}

class AcqDeneb : public AcqBoard {};

// Board 6: the exposure code, then the integration control on; camera 9
// switches it off for live viewing.
TEST_P(AcqDeneb, ExposureCodeAndIntegrationControl) {
    ASSERT_EQ(pl_send_exposure(si, 0.01), NO_ERROR);
    EXPECT_EQ(value("SHUTTER_OUTPUT"), 156);
    EXPECT_EQ(value("SHUTTER_STATE"), 1);
    ASSERT_EQ(pl_send_exposure(si, 0.5), NO_ERROR);
    EXPECT_EQ(value("SHUTTER_OUTPUT"), 255);
    ASSERT_EQ(pl_send_exposure(si, 1e-4), NO_ERROR);
    EXPECT_EQ(value("SHUTTER_OUTPUT"), 0);

    si->cameraType = 9;
    select(31);
    ASSERT_EQ(pl_uz_setup(si, true, false), NO_ERROR);
    EXPECT_EQ(value("SHUTTER_STATE"), 0);
    board.sim.with_state([](kelm::sim::BoardState& s) { s.set_value("SHUTTER_STATE", {1}); });
    ASSERT_EQ(pl_uz_setup(si, false, false), NO_ERROR);
    EXPECT_EQ(value("SHUTTER_STATE"), 1) << "grabbing leaves it";

    // The other boards take no exposure code.
    si->instrBdType = 8;
    EXPECT_EQ(pl_send_exposure(si, 0.01), NO_ERROR);
    CaptureMessages messages;
    EXPECT_EQ(pl_uz_setup(si, true, false), ERR_WRONG_INSTR_BOARD);
    EXPECT_TRUE(contains(messages.text(), " pl_uz_setup: ERR_WRONG_INSTR_BOARD\n"));
}

// Live viewing on board 6: the exposure from the mode's read-out clocks and
// pixel clock, averaged with 32 ms when longer; grabbing: the measured one.
TEST_P(AcqDeneb, LiveAndGrabExposure) {
    si->cameraType = 6;
    si->acq.liveMode = 0;
    si->acq.grabMode = 1;
    struct Case {
        double clocks;
        uint8_t code;
        const char* integration;
    };
    // 0.01 s: code 156 as it is; 0.064 s: averaged to 0.048 s, code 228, at most 32 ms.
    for (const Case& c : {Case{250000, 156, "10.000000"}, Case{1600000, 228, "32.000000"}}) {
        SCOPED_TRACE(c.clocks);
        select(31);
        {
            const AcqDllUse dll;
            const double pixelClock = 25e6;
            ASSERT_EQ(dll->AcqInputModeSet("READOUT CLOCKS", &c.clocks), 1);
            ASSERT_EQ(dll->AcqInputModeSet("PIXEL CLOCK", &pixelClock), 1);
        }
        bench.mark();
        ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
        EXPECT_EQ(value("SHUTTER_OUTPUT"), c.code);
        EXPECT_EQ(value("SHUTTER_STATE"), 1);
        EXPECT_TRUE(contains(bench.calls(), std::string("AcqDeviceSet(INTEGRATION PERIOD, ") + c.integration + ")\n"))
            << bench.calls();
    }
    // Without the clocks no exposure is sent.
    board.sim.with_state([](kelm::sim::BoardState& s) { s.set_value("SHUTTER_OUTPUT", {7}); });
    select(33);
    si->acq.liveMode = 2;
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    EXPECT_EQ(value("SHUTTER_OUTPUT"), 7);

    // A grab: the measured exposure of the mode (10 ms: code 156), or the message.
    ASSERT_EQ(pl_set_live(si, false), NO_ERROR);
    {
        const AcqDllUse dll;
        const double period = 10;
        ASSERT_EQ(dll->AcqInputModeSet("MEAS INTEGRATION PERIOD", &period), 1);
    }
    board.sim.with_state([](kelm::sim::BoardState& s) { s.set_value("SHUTTER_OUTPUT", {7}); });
    bench.mark();
    ASSERT_EQ(pl_grab_frames(si, 2, 0), NO_ERROR);
    EXPECT_EQ(value("SHUTTER_OUTPUT"), 156);
    EXPECT_TRUE(contains(bench.calls(), "AcqDeviceSet(INTEGRATION PERIOD, 10.000000)\n"));
    {
        const AcqDllUse dll;
        const double none = 0;
        ASSERT_EQ(dll->AcqInputModeSet("MEAS INTEGRATION PERIOD", &none), 1);
    }
    CaptureMessages messages;
    ASSERT_EQ(pl_grab_frames(si, 2, 0), NO_ERROR);
    EXPECT_TRUE(contains(messages.text(), " pl_grab_frames: integration period cannot be set\n"));
    EXPECT_TRUE(contains(bench.calls(), "AcquireStart(command 1, count 2, argument 0)\n"));
}

// fg_stop on board 6: the acquisition stopped and the integration control
// switched off, whatever `grabbing` was.
TEST_P(AcqDeneb, FrontStopSwitchesTheIntegrationOff) {
    ASSERT_EQ(pl_send_exposure(si, 0.01), NO_ERROR);
    ASSERT_EQ(value("SHUTTER_STATE"), 1);
    si->acq.grabbing = 1;
    bench.mark();
    fg_stop(si);
    EXPECT_EQ(value("SHUTTER_STATE"), 0);
    EXPECT_EQ(bench.calls(), "AcquireStop()\n");
    EXPECT_EQ(si->acq.grabbing, 1) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Board6, AcqDeneb, ::testing::Values(6), board_test::board_name);

}  // namespace
