// The board-5 entry points on the simulated board: their gates over board
// and system types, their messages and codes, and the exposure upcall.
#include <atomic>
#include <cerrno>
#include <functional>

#include "board5/antares.h"
#include "board5_fixture.h"
#include "errors/err_codes.h"
#include "util/upcalls.h"

namespace board5_test {
namespace {

// One row of the gate table: the board type, system type and llcInstr written into the SystemInfo,
// what a board-5-only call must return for that row, and whether the zoom, shutter and switch
// calls are expected to touch registers.
struct Instrument {
    const char* what;
    int32_t board, system, llcInstr;
    int32_t gate;       // result of a board-5-only call that never reaches the board
    bool optics;        // zoom, shutter and switches are the board's
};

// Boards 1 and 8 are refused with ERR_WRONG_INSTR_BOARD before anything else happens. The three
// rows with optics false pass the board gate but keep the optics calls away from the registers.
const Instrument k_instruments[] = {
    {"board 1", 1, 14, 3, ERR_WRONG_INSTR_BOARD, true},
    {"board 8", 8, 17, 3, ERR_WRONG_INSTR_BOARD, true},
    {"Antares", 5, 14, 3, NO_ERROR, true},
    {"light on the board's output", 5, 17, 3, NO_ERROR, true},
    {"separate light instrument", 5, 17, 1, NO_ERROR, false},
    {"light through the exposure", 5, 21, 3, NO_ERROR, false},
};

TEST_F(Board5, GatesOverBoardAndSystemTypes) {
    // Captured by reference in several lambdas, so each call writes into this one variable. It is
    // reset to 7 before each optics call so that an untouched output can be told apart from a
    // written one.
    int32_t out = 0;
    const uint16_t point = 0;
    // Calls gated "not on light-instrument or exposure systems", with the
    // out value's preset (or none).
    const struct {
        const char* name;
        std::function<int32_t(SystemInfo*)> call;
        // The value out must hold after a call that passes the board gate but stops before the
        // board. A preset of 7 means the call left out alone. The -1 of antares_zoom_position and
        // the 0 of antares_zoom_overcurrent are values those calls write themselves.
        int32_t preset;
    } optics[] = {
        {"antares_change_zoom", [](SystemInfo* i) { return antares_change_zoom(i, 1); }, 7},
        {"antares_zoom_position", [&](SystemInfo* i) { return antares_zoom_position(i, &out); }, -1},
        {"antares_zoom_overcurrent", [&](SystemInfo* i) { return antares_zoom_overcurrent(i, &out); }, 0},
        {"antares_zoom_reset_overcurrent", [](SystemInfo* i) { return antares_zoom_reset_overcurrent(i); }, 7},
        {"antares_shutter", [](SystemInfo* i) { return antares_shutter(i, 1); }, 7},
        {"antares_read_switch", [&](SystemInfo* i) { return antares_read_switch(i, 0, &out); }, 7},
    };
    // Calls gated "board 5 only" that reach the board on every board-5 system.
    const struct {
        const char* name;
        std::function<int32_t(SystemInfo*)> call;
    } board5[] = {
        {"antares_ramp_load", [&](SystemInfo* i) { return antares_ramp_load(i, 0, 4095, 1, 1, &point); }},
        {"antares_pzt_power", [](SystemInfo* i) { return antares_pzt_power(i, 1); }},
        {"antares_clear_pzt_faults", [](SystemInfo* i) { return antares_clear_pzt_faults(i); }},
        {"antares_ramp_pzt_dac", [](SystemInfo* i) { return antares_ramp_pzt_dac(i, -8190); }},
        {"antares_read_hv_on", [&](SystemInfo* i) { return antares_read_hv_on(i, &out); }},
        {"antares_aux_output", [](SystemInfo* i) { return antares_aux_output(i, 1); }},
    };
    for (const Instrument& in : k_instruments) {
        info_->instrBdType = in.board;
        info_->systemType = in.system;
        info_->llcInstr = in.llcInstr;
        for (const auto& c : optics) {
            // Each call starts from a fresh init(). A non-empty log() afterwards is read as that
            // call having reached the board's registers.
            init();
            out = 7;
            const int32_t result = c.call(info_.get());
            EXPECT_EQ(result, in.gate) << in.what << ": " << c.name;
            const bool reached = !log().empty();
            // For example, on the "separate light instrument" row the gate passes but optics is
            // false. The call must return NO_ERROR with no register access, and out must equal the
            // preset.
            EXPECT_EQ(reached, in.gate == NO_ERROR && in.optics) << in.what << ": " << c.name;
            // The preset is checked only on board-5 rows. On boards 1 and 8, out is not examined.
            if (!reached && in.gate == NO_ERROR) {
                EXPECT_EQ(out, c.preset) << in.what << ": " << c.name;
            }
        }
        // These calls reach the registers on every board-5 row, including the light-instrument and
        // exposure rows. So only the gate column decides the result here.
        for (const auto& c : board5) {
            init();
            EXPECT_EQ(c.call(info_.get()), in.gate) << in.what << ": " << c.name;
            EXPECT_EQ(!log().empty(), in.gate == NO_ERROR) << in.what << ": " << c.name;
        }
        init();
        // On board 5 the call passes the gate and then fails with ERR_HW_FAIL. On the other boards
        // the gate's own code is returned.
        EXPECT_EQ(antares_ramp_start(info_.get(), 3), in.gate == NO_ERROR ? ERR_HW_FAIL : in.gate) << in.what;
        // 10001 is out of range, yet on boards 1 and 8 the board error wins. This shows that the
        // board check comes before the range check.
        EXPECT_EQ(antares_set_llc_instr(info_.get(), 10001), in.gate == NO_ERROR ? ERR_PARAM_OUT_OF_RANGE : in.gate);
        EXPECT_EQ(antares_last_pzt_dac(info_.get(), &out), in.gate) << in.what;
    }
    // A null SystemInfo is rejected with ERR_INVALID_PARAM before any gate is checked.
    EXPECT_EQ(antares_change_zoom(nullptr, 1), ERR_INVALID_PARAM);
}

TEST_F(Board5, InitialisationAndShutdownFollowTheLightInstrument) {
    info_->systemType = 17;
    info_->llcInstr = 1;
    info_->llcInstrComm.set("/nonexistent/light");  // a port that cannot be opened
    // The light instrument's port cannot be opened, so initialisation reports ERR_HW_FAIL. The
    // board's register layer still comes up, and the port handle stays closed.
    EXPECT_EQ(antares_hw_init(info_.get()), ERR_HW_FAIL);
    EXPECT_TRUE(antares_state_snapshot().initialised);  // the board itself came up
    EXPECT_EQ(info_->instr.llcInstrPort, kSysInfoClosedHandle);
    // Shutdown closes the board even though the light instrument never opened, and it leaves the
    // port handle closed.
    antares_hw_done(info_.get());
    EXPECT_FALSE(model_.board()->is_open());
    EXPECT_EQ(info_->instr.llcInstrPort, kSysInfoClosedHandle);

    // With llcInstr 3 there is no serial light instrument. Switching on and off must succeed
    // without printing any message.
    info_->llcInstr = 3;
    messages_.clear();
    EXPECT_EQ(antares_hw_init(info_.get()), NO_ERROR);
    antares_hw_done(info_.get());
    EXPECT_EQ(messages_.text(), "");
    // On another board, initialisation is refused and shutdown does nothing, so the board model is
    // never opened.
    info_->instrBdType = 1;
    EXPECT_EQ(antares_hw_init(info_.get()), ERR_WRONG_INSTR_BOARD);
    antares_hw_done(info_.get());  // another board: nothing
    EXPECT_FALSE(model_.board()->is_open());
    // With the board's open refused, the failure is printed to stdout rather than to messages_.
    // That is why stdout is captured around the call.
    model_.refuse_open(ENOENT);
    info_->instrBdType = 5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(antares_hw_init(info_.get()), ERR_HW_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "antaresHwInit: rtio_open failed\n");
}

TEST_F(Board5, ZoomDriveMessages) {
    const struct {
        const char* what;
        std::function<void(kelm::sim::Board5Model&)> setup;
        bool initialised;
        const char* text;
    } cases[] = {
        {"time-out", [](auto& m) { m.set_zoom_travel(-1); }, true, "antares_change_zoom: time out error\n"},
        {"over-current", [](auto& m) { m.trip_over_current_at(1); }, true, "antares_change_zoom: over current error\n"},
        {"write refused", [](auto& m) { m.fail_access(RegAccess::write, 0, 1, EIO); }, true,
         "rtio_in_out failed: win_err = 5\nantares_change_zoom: antaresZoomCtrl returned 512\n"},
        {"not initialised", [](auto&) {}, false, "antares_change_zoom: antaresZoomCtrl returned 256\n"},
    };
    // Each case starts at zoom position 0 from a fresh init(). The "not initialised" case shuts
    // the layer down before the fault is set up and the drive is tried.
    for (const auto& c : cases) {
        model_.set_zoom_position(0);
        init();
        if (!c.initialised) antaresHwDone();
        c.setup(model_);
        messages_.clear();
        EXPECT_EQ(antares_change_zoom(info_.get(), 5), ERR_HW_FAIL) << c.what;
        EXPECT_EQ(messages_.text(), c.text) << c.what;
        // These two calls undo the case's setup: they restore the travel to 2 and clear the
        // over-current trip. Otherwise the next case would inherit the previous case's fault.
        model_.set_zoom_travel(2);
        model_.trip_over_current_at(0);
    }
    init();
    model_.set_zoom_position(1);
    // Moving from position 1 to 0 right after initialisation succeeds, and the model ends at 0.
    EXPECT_EQ(antares_change_zoom(info_.get(), 0), NO_ERROR);  // right after initialisation: moves
    EXPECT_EQ(model_.state().zoomPosition, 0);
}

TEST_F(Board5, ZoomSwitchesAndOverCurrentFlag) {
    init();
    const struct {
        int32_t model, answer;
    } positions[] = {{0, 0}, {1, 1}, {-1, -1}};
    for (const auto& p : positions) {
        model_.set_zoom_position(p.model);
        int32_t position = 9;
        EXPECT_EQ(antares_zoom_position(info_.get(), &position), NO_ERROR);
        EXPECT_EQ(position, p.answer);
    }
    int32_t flag = 9;
    EXPECT_EQ(antares_zoom_overcurrent(info_.get(), &flag), NO_ERROR);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(messages_.text(), "");
    model_.set_zoom_position(0);
    model_.set_zoom_travel(3);
    model_.trip_over_current_at(1);
    // Driving from 0 with a travel of 3 trips at step 1. The layer call itself returns
    // ANTARES_ZOOM_OVERCURRENT, and the entry point then sees the flag set.
    EXPECT_EQ(antaresZoomCtrl(1), ANTARES_ZOOM_OVERCURRENT);
    EXPECT_EQ(antares_zoom_overcurrent(info_.get(), &flag), NO_ERROR);
    EXPECT_EQ(flag, 1);
    // The trip message is printed by antares_zoom_overcurrent when it finds the flag, not by the
    // drive.
    EXPECT_EQ(messages_.text(), "Antares zoom motor over current trip\n");
    EXPECT_EQ(antares_zoom_reset_overcurrent(info_.get()), NO_ERROR);
    EXPECT_EQ(antares_zoom_overcurrent(info_.get(), &flag), NO_ERROR);
    EXPECT_EQ(flag, 0);
    // An argument of 3 sets bit 0x10 of control0, and 0 clears it.
    EXPECT_EQ(antares_shutter(info_.get(), 3), NO_ERROR);
    EXPECT_EQ(model_.state().control0 & 0x10, 0x10);
    EXPECT_EQ(antares_shutter(info_.get(), 0), NO_ERROR);
    EXPECT_EQ(model_.state().control0 & 0x10, 0);
}

TEST_F(Board5, SwitchQueriesAnswerInTheirOwnForms) {
    init();
    const struct {
        bool status;
        uint8_t reg14;
        int32_t which, answer;
    } cases[] = {
        {false, 0, 0, 2}, {true, 0, 0, 1}, {false, 0x02, 1, 2}, {false, 0x04, 1, 1},
        {false, 0x04, 2, 1}, {false, 0x02, 2, 0},
    };
    // Each switch has its own answer coding. Switch 0 follows the status flag (false gives 2, true
    // gives 1). Switch 1 gives 2 for reg14 0x02 and 1 for 0x04. Switch 2 gives 1 for 0x04 and 0
    // for 0x02. Any switch number from 3 up is rejected.
    for (const auto& c : cases) {
        model_.set_switches(c.status, c.reg14);
        int32_t state = -5;
        EXPECT_EQ(antares_read_switch(info_.get(), c.which, &state), NO_ERROR);
        EXPECT_EQ(state, c.answer) << c.which << "/" << int(c.reg14);
    }
    int32_t state = 0;
    EXPECT_EQ(antares_read_switch(info_.get(), 3, &state), ERR_INVALID_PARAM);
}

TEST_F(Board5, SupplyCheck) {
    const struct {
        bool ctrlr, inst;
        uint32_t fail_read_nth;  // of status A, 0 none
        int32_t result, fault;
        size_t reads;  // of status A
        const char* text;
    } cases[] = {
        {true, true, 0, NO_ERROR, 0, 2, ""},
        {false, false, 0, NO_ERROR, 1, 1, "Controller board power supply fault\n"},
        {true, false, 0, NO_ERROR, 1, 2, "Instrument board power supply fault\n"},
        {true, true, 1, ERR_HW_FAIL, -7, 1, "rtio_in_out failed: win_err = 5\nantaresReadCtrlrFault returned 512\n"},
        {true, true, 2, ERR_HW_FAIL, -7, 2, "rtio_in_out failed: win_err = 5\nantaresReadInstFault returned 512\n"},
    };
    // A controller fault stops the check after one read of register 0, so the instrument supply is
    // not read. A failed read returns ERR_HW_FAIL, leaves fault at its -7 preset, and names the
    // read that failed.
    for (const auto& c : cases) {
        init();
        model_.set_supply(c.ctrlr, c.inst);
        if (c.fail_read_nth != 0) model_.fail_access(RegAccess::read, 0, c.fail_read_nth, EIO);
        int32_t fault = -7;
        EXPECT_EQ(antares_supply_check(&fault), c.result) << c.text;
        EXPECT_EQ(fault, c.fault) << c.text;
        EXPECT_EQ(messages_.text(), c.text);
        EXPECT_EQ(count(RegAccess::read, 0), c.reads) << c.text;
    }
    // Once the layer is shut down, the check fails at the controller read with no register access.
    antaresHwDone();
    messages_.clear();
    int32_t fault = 0;
    EXPECT_EQ(antares_supply_check(&fault), ERR_HW_FAIL);
    EXPECT_EQ(messages_.text(), "antaresReadCtrlrFault returned 256\n");
}

TEST_F(Board5, PztFaultsAndPower) {
    const struct {
        bool stack, ground;
        int32_t flags;
        const char* text;
    } cases[] = {
        {false, false, 0, ""},
        {true, false, 1, "Antares pzt stack fault\n"},
        {false, true, 2, "Antares pzt ground fault\n"},
        {true, true, 3, "Antares pzt stack fault\nAntares pzt ground fault\n"},
    };
    // Flags add 1 for a stack fault and 2 for a ground fault. When both are present, the stack
    // message comes first.
    for (const auto& c : cases) {
        init();
        model_.set_pzt_faults(c.stack, c.ground);
        int32_t flags = -1;
        EXPECT_EQ(antares_pzt_faults(&flags), NO_ERROR);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(messages_.text(), c.text);
    }
    init();
    model_.set_pzt_faults(true, true);
    // The second read of register 1 fails after the stack fault was already reported. Even so,
    // flags comes back as 0 with ERR_HW_FAIL.
    model_.fail_access(RegAccess::read, 1, 2, EIO);
    int32_t flags = -1;
    EXPECT_EQ(antares_pzt_faults(&flags), ERR_HW_FAIL);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(messages_.text(), "Antares pzt stack fault\nrtio_in_out failed: win_err = 5\n");
    // The power's switch takes the low byte.
    EXPECT_EQ(antares_pzt_power(info_.get(), 0x101), NO_ERROR);
    // 0x101 has low byte 1, so the power goes on. 0x100 has low byte 0, so it goes off and
    // control1 returns to 0.
    EXPECT_EQ(model_.state().control1, 0x54);
    EXPECT_FALSE(model_.state().stackFault);  // cleared on the way up
    EXPECT_EQ(antares_pzt_power(info_.get(), 0x100), NO_ERROR);
    EXPECT_EQ(model_.state().control1, 0x00);
    int32_t on = -1;
    // After the power-off, the high-voltage flag reads 0.
    EXPECT_EQ(antares_read_hv_on(info_.get(), &on), NO_ERROR);
    EXPECT_EQ(on, 0);
    int32_t last = 0;
    EXPECT_EQ(antares_last_pzt_dac(info_.get(), &last), NO_ERROR);
    EXPECT_EQ(last, 8192);
}

TEST_F(Board5, BoardIdentity) {
    init();
    // The second identity byte is split into nibbles: 0x4B gives a = 0xB from the low nibble and b
    // = 4 from the high nibble.
    model_.set_identity(5, 0x4B);
    int32_t type = 0, a = 0, b = 0;
    EXPECT_EQ(antares_read_board_id(&type, &a, &b), NO_ERROR);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(a, 0xB);
    EXPECT_EQ(b, 4);
    // All-null outputs are accepted and still succeed.
    EXPECT_EQ(antares_read_board_id(nullptr, nullptr, nullptr), NO_ERROR);
    // A failed read of register 13 gives the type message. A failed read of register 12 gives the
    // versions message, even when the first version output is null.
    model_.fail_access(RegAccess::read, 13, 1, EIO);
    EXPECT_EQ(antares_read_board_id(&type, &a, &b), ERR_HW_FAIL);
    model_.fail_access(RegAccess::read, 12, 1, EIO);
    EXPECT_EQ(antares_read_board_id(&type, nullptr, &b), ERR_HW_FAIL);
    EXPECT_EQ(messages_.text(),
              "rtio_in_out failed: win_err = 5\nError reading instrument board type\n"
              "rtio_in_out failed: win_err = 5\nError reading instrument board versions\n");
}

TEST_F(Board5, LightOnTheBoardsOutputIsInverted) {
    init();
    EXPECT_EQ(antares_set_light(info_.get(), 100), NO_ERROR);
    // The level is inverted against 4095: 100 is stored as 4095 - 100 = 3995. It is written low
    // byte to register 12 first, then high byte to register 13.
    EXPECT_EQ(model_.state().light, 3995);
    EXPECT_EQ(log(), (std::vector<RegisterAccess>{wr(12, 3995 & 0xFF), wr(13, 3995 >> 8)}));
    int32_t level = 0;
    EXPECT_EQ(antares_get_light(info_.get(), &level), NO_ERROR);
    EXPECT_EQ(level, 100);
    // 4096 and -1 fall outside 0..4095 and are rejected without changing the stored level.
    for (const int32_t bad : {4096, -1}) EXPECT_EQ(antares_set_light(info_.get(), bad), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(model_.state().light, 3995);
    // A separate light instrument: ranged to 0..10000, then sent.
    info_->systemType = 17;
    info_->llcInstr = 2;
    messages_.clear();
    // Out-of-range values are refused silently, before any port is used.
    EXPECT_EQ(antares_set_light(info_.get(), 10001), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(messages_.text(), "");
    EXPECT_EQ(antares_set_light(info_.get(), 5000), ERR_INVALID_PARAM) << "its port is not open";
    EXPECT_EQ(model_.state().light, 3995);
}

// Stands in the test for the exposure behind the upcalls. It is atomic because the upcalls may not
// run on the test's thread.
std::atomic<int32_t> g_exposure{0};
// Stores the value even when it is negative, and reports ERR_PARAM_OUT_OF_RANGE for negatives.
int32_t set_exposure(int32_t e) {
    g_exposure = e;
    return e < 0 ? ERR_PARAM_OUT_OF_RANGE : NO_ERROR;
}
int32_t get_exposure(int32_t* e) {
    *e = g_exposure;
    return NO_ERROR;
}

TEST_F(Board5, LightThroughTheExposureRunsThroughItsUpcall) {
    init();
    info_->systemType = 21;
    // With no upcalls installed, both directions return ERR_NOT_IMPLEMENTED and print one "not
    // installed" message each.
    upcall_install_exposure(nullptr, nullptr);
    int32_t level = -3;
    EXPECT_EQ(antares_set_light(info_.get(), 250), ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(antares_get_light(info_.get(), &level), ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(messages_.text(), "upcall_set_exposure: not installed\nupcall_get_exposure: not installed\n");
    upcall_install_exposure(set_exposure, get_exposure);
    EXPECT_EQ(antares_set_light(info_.get(), 250), NO_ERROR);
    EXPECT_EQ(g_exposure.load(), 250);
    EXPECT_EQ(antares_get_light(info_.get(), &level), NO_ERROR);
    EXPECT_EQ(level, 250);
    EXPECT_EQ(antares_set_light(info_.get(), -4), ERR_PARAM_OUT_OF_RANGE);  // the exposure's own answer
    // Uninstalling here keeps the test's upcalls from outliving it.
    upcall_install_exposure(nullptr, nullptr);
    EXPECT_TRUE(log().empty());  // the board's light output is not touched
}

TEST_F(Board5, RampIdleAndTheMarkedOpenFlag) {
    init();
    int32_t idle = -1;
    // With the ramp busy for one poll, the first query reads 0 and the second reads 1.
    model_.set_ramp_busy(1);
    EXPECT_EQ(antares_ramp_idle(&idle), NO_ERROR);
    EXPECT_EQ(idle, 0);
    EXPECT_EQ(antares_ramp_idle(&idle), NO_ERROR);
    EXPECT_EQ(idle, 1);
    // A failed read of register 1 fails the idle query with ERR_HW_FAIL.
    model_.fail_access(RegAccess::read, 1, 1, EIO);
    EXPECT_EQ(antares_ramp_idle(&idle), ERR_HW_FAIL);
    // The marked-open flag is false after init() and follows each antares_mark_board_open call.
    EXPECT_FALSE(antares_board_marked_open());
    antares_mark_board_open(true);
    EXPECT_TRUE(antares_board_marked_open());
    antares_mark_board_open(false);
    EXPECT_FALSE(antares_board_marked_open());
}

}  // namespace
}  // namespace board5_test
