// The Antares family end to end: the board-5 register model installed as
// board 0 (pauses on a virtual clock, local time UTC), the light instrument
// of either variant on a pseudo-terminal (serial time on a line clock), and
// the camera exposure of system type 21 through its upcall, filled here by
// a test function.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "board5/antares.h"
#include "board5/antares_regs.h"
#include "board5/antares_state.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "instrument/antares_family.h"
#include "instrument/sb_inst.h"
#include "platform/clock.h"
#include "platform/line_clock.h"
#include "sim/board5/board5_model.h"
#include "sim/lightinstr/light_instrument_model.h"
#include "sim/serial/model_simulator.h"
#include "support/test_support.h"
#include "tests/instrument/serial_family_fixture.h"
#include "util/upcalls.h"

namespace {

using kelm::sim::LightInstrumentState;
using kelm::sim::RegAccess;
using kelm::sim::RegisterAccess;

// System types as kKinds names them. 14 uses the board's optics, 17 takes either a light
// instrument or the board's light, and 21 sets the light through the exposure upcall.
constexpr int32_t kAntaresSystem = 14;
constexpr int32_t kLightInstrumentSystem = 17;
constexpr int32_t kExposureSystem = 21;
constexpr int32_t kBoardLight = 3;  // llcInstr: the board's own light output

// g_exposure is the last value the upcall accepted. g_exposure_sets counts every call, accepted or
// refused, so a test can tell that no set was attempted.
std::atomic<int32_t> g_exposure{0};
std::atomic<int32_t> g_exposure_sets{0};
int32_t set_exposure(int32_t e) {
    ++g_exposure_sets;
    // A refused value leaves g_exposure unchanged but still counts as a set.
    if (e <= 0) return ERR_PARAM_OUT_OF_RANGE;  // the camera takes no exposure of 0
    g_exposure = e;
    return NO_ERROR;
}
int32_t get_exposure(int32_t* e) {
    *e = g_exposure;
    return NO_ERROR;
}

// What an instrument is: system type and light-level controller.
struct Kind {
    const char* what;
    int32_t system;
    int32_t llcInstr;  // 1 or 2: a light instrument of that variant
    bool boardOptics;  // the board's shutter and zoom are used
};

// The five configurations the switch-on and switch-off test runs. Only Antares and Kochab with the
// board's light use the board's shutter and zoom.
const Kind kKinds[] = {
    {"Antares", kAntaresSystem, kBoardLight, true},
    {"Kochab with the board's light", kLightInstrumentSystem, kBoardLight, true},
    {"Kochab with light instrument variant 1", kLightInstrumentSystem, 1, false},
    {"Kochab with light instrument variant 2", kLightInstrumentSystem, 2, false},
    {"Fomalhaut, light by exposure", kExposureSystem, kBoardLight, false},
};

class AntaresFamily : public ::testing::Test {
protected:
    // Each test starts from a reset board state and reset directories. The exposure upcalls are
    // installed at exposure 40 and the Antares kind is configured; tests change kind with be.
    AntaresFamily() {
        antares_state_reset();
        kelm::reset_dirs_for_test();
        upcall_install_exposure(set_exposure, get_exposure);
        g_exposure = 40;
        g_exposure_sets = 0;
        be(kKinds[0]);
    }
    // Shuts the hardware down before resetting the state. It then removes the upcalls, so nothing
    // calls this fixture's functions later, and releases the SystemInfo last, since
    // antares_hw_done still uses it.
    ~AntaresFamily() override {
        antares_hw_done(info_.get());
        antares_state_reset();
        upcall_install_exposure(nullptr, nullptr);
        sb_release(info_.get());
    }

    // Sets only the fields the family reads. The 500..9000 range supplies the high end that a
    // light instrument is sent at switch-off (S9000). The serial path is set only for variants 1
    // and 2.
    void be(const Kind& kind) {
        SystemInfo& si = *info_;
        si.instrBdType = 5;
        si.systemType = kind.system;
        si.llcInstr = kind.llcInstr;
        si.calFilePath.set("test.cal");
        si.llcRange[0] = 500;
        si.llcRange[1] = 9000;
        if (kind.llcInstr == 1) si.llcInstrComm.set(light1_.device_path());
        if (kind.llcInstr == 2) si.llcInstrComm.set(light2_.device_path());
    }
    std::vector<std::string> light_commands(int32_t variant) {
        std::vector<std::string> out;
        // Copies the commands the simulated instrument has received; any other variant returns an
        // empty list.
        const auto take = [&](LightInstrumentState& s) { out = s.commands; };
        if (variant == 1) light1_.with_state(take);
        if (variant == 2) light2_.with_state(take);
        return out;
    }
    kelm::sim::Board5State board() const { return model_.state(); }
    bool initialised() const { return antares_state_snapshot().initialised; }
    // Bit 0x10 of control0 is read as the shutter being open.
    bool shutter_open() const { return (board().control0 & 0x10) != 0; }
    // The bytes written to the light output (low, high per value), in order.
    std::vector<uint32_t> light_writes() const {
        std::vector<uint32_t> out;
        // Collects values written at offsets 12 and 13, the light output's low and high bytes,
        // from the board's access log, in order.
        for (const RegisterAccess& a : model_.board()->log()) {
            if (a.access == RegAccess::write && (a.offset == 12 || a.offset == 13)) out.push_back(a.value);
        }
        return out;
    }
    // The text of a successful switch-on: the ramps directory's no-ramps lines, then the
    // time-stamped Instrument on line.
    std::string on_lines() { return ramps_.no_ramps_lines() + time_line("Instrument on"); }
    std::string time_line(const char* what) {
        // Formats the virtual clock's wall time in the same form the family prints, with the
        // calendar text in the UTC zone that zone_ sets.
        const auto now = static_cast<int64_t>(clock_.wall_time());
        char text[kInstCalendarTextSize];
        inst_calendar_text(now, text);
        return std::string(what) + " at " + std::to_string(now) + " " + text + "\n";
    }
    // Clears the board's access log and the captured messages, so each step's checks see only its
    // own output.
    void forget() {
        model_.board()->clear_log();
        messages_.clear();
    }

public:
    // Members are built in this order: clocks and zone first, then the ramps folder, the board
    // model installed as board 0, and the two light simulators whose paths be reads. The
    // SystemInfo and the message capture come last. All are destroyed in reverse order after the
    // destructor body runs.
    plat::ScopedLineClock line_time_;
    plat::VirtualClock clock_{family_test::kWallStart};
    plat::ScopedClock scoped_clock_{clock_};
    family_test::UtcZone zone_;
    family_test::RampsDir ramps_;
    kelm::sim::Board5Model model_;
    kelm::sim::ScopedRegisterBoard installed_{0, model_.board()};
    kelm::sim::ModelSimulator<kelm::sim::LightInstrumentModel1> light1_;
    kelm::sim::ModelSimulator<kelm::sim::LightInstrumentModel2> light2_;
    std::unique_ptr<SystemInfo> info_ = std::make_unique<SystemInfo>();
    testing_support::CaptureMessages messages_;
};

class AntaresKinds : public AntaresFamily, public ::testing::WithParamInterface<Kind> {};

TEST_P(AntaresKinds, SwitchOnAndOff) {
    const Kind& kind = GetParam();
    be(kind);
    // Each kind is switched on and off twice, with option byte 0 and then 1; with no failures,
    // both passes must behave the same.
    for (const uint8_t option : {0, 1}) {
        SCOPED_TRACE(option);
        forget();
        ASSERT_EQ(antares_inst_on(info_.get(), option), NO_ERROR) << messages_.text();
        EXPECT_EQ(messages_.text(), on_lines());
        EXPECT_TRUE(antares_board_marked_open());
        EXPECT_TRUE(initialised());
        EXPECT_EQ(info_->instr.pifocMode, 2);
        EXPECT_EQ(info_->light.channel[0].llcMode, 0);
        EXPECT_EQ(shutter_open(), kind.boardOptics);
        EXPECT_EQ(board().control1 & 0x10, 0x10) << "PZT power on";
        if (kind.llcInstr != kBoardLight) {
            EXPECT_FALSE(light_commands(kind.llcInstr).empty()) << "the light instrument was set up";
        }

        forget();
        // Counts the exposure sets before switch-off, so the exposure kind can show that
        // switch-off makes none.
        const int32_t sets = g_exposure_sets;
        ASSERT_EQ(antares_inst_off(info_.get()), NO_ERROR) << messages_.text();
        EXPECT_EQ(messages_.text(), time_line("Instrument off"));
        EXPECT_FALSE(antares_board_marked_open());
        EXPECT_FALSE(initialised());
        EXPECT_FALSE(shutter_open());
        EXPECT_EQ(board().control1 & 0x10, 0) << "PZT power off";
        if (kind.system == kExposureSystem) {
            EXPECT_EQ(g_exposure_sets, sets) << "the exposure is left alone";
            // The exposure kind writes only the shutdown's zero pair to the board's light output.
            EXPECT_EQ(light_writes(), (std::vector<uint32_t>{0, 0})) << "the shutdown's output 0 only";
        } else if (kind.llcInstr != kBoardLight) {
            const std::vector<std::string> commands = light_commands(kind.llcInstr);
            ASSERT_GE(commands.size(), 2u);
            EXPECT_EQ(commands[commands.size() - 2], "S9000") << "the high end of the range";
            EXPECT_EQ(commands.back(), "S0") << "the shutdown darkens it";
        } else {
            // Pairs are low byte then high byte: 0xFF, 0x0F makes 4095, followed by the shutdown's
            // 0, 0.
            EXPECT_EQ(light_writes(), (std::vector<uint32_t>{0xFF, 0x0F, 0, 0})) << "level 0 is output 4095";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AntaresKinds, ::testing::ValuesIn(kKinds),
                         testing_support::named_by([](const Kind& k) { return k.what; }));

// With neither zoom switch made (the layer's unknown state after its
// initialisation) the zoom is driven to position 0.
TEST_F(AntaresFamily, ZoomDrivenToPositionZeroFromUnknown) {
    // -1 is the position with neither switch made, and a travel of 2 closes the switch on the
    // second poll.
    model_.set_zoom_position(-1);
    model_.set_zoom_travel(2);
    ASSERT_EQ(antares_inst_on(info_.get(), 0), NO_ERROR) << messages_.text();
    EXPECT_EQ(board().zoomPosition, 0);
    EXPECT_EQ(messages_.text(), on_lines());
    EXPECT_EQ(clock_.elapsed_us(), 2 * 250'000u) << "two polls 250 ms apart before the switch closed";

    // At position 1 nothing moves.
    ASSERT_EQ(antares_inst_off(info_.get()), NO_ERROR);
    // From position 1 the zoom needs no drive.
    model_.set_zoom_position(1);
    forget();
    ASSERT_EQ(antares_inst_on(info_.get(), 0), NO_ERROR);
    EXPECT_EQ(board().zoomPosition, 1);
}

// Shutter and zoom failures end the switch-on, or with the option byte are
// printed and forgiven.
TEST_F(AntaresFamily, ShutterAndZoomFailuresWithAndWithoutTheOption) {
    // Which write to the motor control register opens the shutter.
    ASSERT_EQ(antares_inst_on(info_.get(), 0), NO_ERROR);
    // Counts writes to offset 0 up to the first with bit 0x10 set, the write that opens the
    // shutter. That ordinal is where the failure is injected below.
    uint32_t shutter_write = 0;
    for (const RegisterAccess& a : model_.board()->log()) {
        if (a.access != RegAccess::write || a.offset != 0) continue;
        ++shutter_write;
        if ((a.value & 0x10) != 0) break;
    }
    ASSERT_EQ(antares_inst_off(info_.get()), NO_ERROR);

    // That same write fails with error 5, printed as win_err = 5. Without the option byte, the
    // switch-on stops and shuts the hardware down.
    model_.fail_access(RegAccess::write, 0, shutter_write, 5);
    forget();
    EXPECT_EQ(antares_inst_on(info_.get(), 0), ERR_HW_FAIL);
    // Only the text from the function's own report onward is compared; the access failure's line
    // before it is cut off.
    EXPECT_EQ(messages_.text().substr(messages_.text().find("antares_inst_on")), "antares_inst_on: ERR_HW_FAIL\n");
    EXPECT_FALSE(initialised()) << "the hardware shut down";
    EXPECT_FALSE(antares_board_marked_open());

    model_.fail_access(RegAccess::write, 0, shutter_write, 5);
    forget();
    // With option 1, the same failure is printed and the switch-on goes on to the normal on lines.
    ASSERT_EQ(antares_inst_on(info_.get(), 1), NO_ERROR) << messages_.text();
    EXPECT_EQ(messages_.text(),
              "rtio_in_out failed: win_err = 5\nantares_inst_on: antares_change_shutter failed: ERR_HW_FAIL\n" +
                  on_lines());
    ASSERT_EQ(antares_inst_off(info_.get()), NO_ERROR);

    // A zoom that never reaches its switch.
    model_.set_zoom_position(-1);
    // A travel of -1 never closes a switch, so the zoom's polling times out.
    model_.set_zoom_travel(-1);
    forget();
    EXPECT_EQ(antares_inst_on(info_.get(), 0), ERR_HW_FAIL);
    EXPECT_EQ(messages_.text(), "antares_change_zoom: time out error\nantares_inst_on: ERR_HW_FAIL\n");
    EXPECT_FALSE(initialised());
    forget();
    ASSERT_EQ(antares_inst_on(info_.get(), 1), NO_ERROR);
    EXPECT_EQ(messages_.text(), "antares_change_zoom: time out error\n"
                                "antares_inst_on: antares_change_zoom failed: ERR_HW_FAIL\n" +
                                    on_lines());
    // With the option, a zoom time-out still leaves the board marked open.
    EXPECT_TRUE(antares_board_marked_open());
}

// A switch-on of a board still marked open shuts it down first.
TEST_F(AntaresFamily, ASecondSwitchOnStartsAfresh) {
    ASSERT_EQ(antares_inst_on(info_.get(), 0), NO_ERROR);
    forget();
    ASSERT_EQ(antares_inst_on(info_.get(), 0), NO_ERROR);
    EXPECT_EQ(messages_.text(), on_lines());
    const std::vector<uint32_t> writes = light_writes();
    ASSERT_GE(writes.size(), 2u);
    // The light log starts with the 0 written by shutting down the still-open board, before the
    // new switch-on's own writes.
    EXPECT_EQ(writes[0], 0u) << "the shutdown's light output 0 came first";
    EXPECT_TRUE(antares_board_marked_open());
}

// A failure half-way shuts the hardware down; the next switch-on succeeds.
TEST_F(AntaresFamily, FailuresShutTheHardwareDown) {
    struct Case {
        const char* what;
        // arrange sets one fault before the switch-on and repair removes it; the retry must then
        // succeed with the normal on lines.
        void (*arrange)(AntaresFamily&);
        void (*repair)(AntaresFamily&);
        int32_t err;
        std::string lines;
    };
    const Case cases[] = {
        {"controller supply", [](AntaresFamily& t) { t.model_.set_supply(false, true); },
         [](AntaresFamily& t) { t.model_.set_supply(true, true); }, ERR_INST_POWER,
         "Controller board power supply fault\nantares_inst_on: ERR_INST_POWER\n"},
        {"held PZT fault", [](AntaresFamily& t) { t.model_.set_pzt_faults(true, false, true); },
         [](AntaresFamily& t) { t.model_.set_pzt_faults(false, false); }, ERR_PZT_STACK_FAULT,
         "Antares pzt stack fault\nantares_inst_on: ERR_PZT_STACK_FAULT\n"},
        {"another board", [](AntaresFamily& t) { t.model_.set_identity(6, 0x32); },
         [](AntaresFamily& t) { t.model_.set_identity(5, 0x32); }, ERR_SB_INST_CONFIG,
         "Instrument board type mismatch\nCal file says Antares, instrument EEPROM says Deneb\n"
         "antares_inst_on: ERR_SB_INST_CONFIG\n"},
        {"board refuses to open", [](AntaresFamily& t) { t.model_.refuse_open(16); },
         [](AntaresFamily& t) { t.model_.refuse_open(0); }, ERR_HW_FAIL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(*this);
        forget();
        // Option 1 is used here, yet each of these faults still ends the switch-on.
        EXPECT_EQ(antares_inst_on(info_.get(), 1), c.err);
        const std::string text = messages_.text();
        EXPECT_NE(text.find(c.lines), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("antares_inst_on: ") + err_name(c.err) + "\n"), std::string::npos) << text;
        EXPECT_FALSE(initialised());
        EXPECT_FALSE(antares_board_marked_open());
        c.repair(*this);
        forget();
        ASSERT_EQ(antares_inst_on(info_.get(), 0), NO_ERROR) << messages_.text();
        EXPECT_EQ(messages_.text(), on_lines());
        ASSERT_EQ(antares_inst_off(info_.get()), NO_ERROR);
    }
    // A light instrument that does not answer fails the initialisation.
    be(kKinds[2]);
    light1_.serial().hang_up();
    forget();
    EXPECT_EQ(antares_inst_on(info_.get(), 0), ERR_HW_FAIL);
    EXPECT_FALSE(initialised());
}

// The supply check: the supplies, the PZT faults and the zoom's over-current.
TEST_F(AntaresFamily, PowerCheckAsATable) {
    struct Case {
        const char* what;
        int32_t system;
        int32_t llcInstr;
        bool ctrlrGood, instGood, stack, ground, held, overCurrent, recover;
        int32_t err;
        std::string lines;
        int32_t stackClears;  // clear pulses the check gave (the PZT switched on again)
        int32_t ocClears;
    };
    // After system and llcInstr, the columns are: controller supply good, instrument supply good,
    // stack fault, ground fault, fault held, over-current and recover. A failed controller supply
    // is reported alone, and the zoom over-current counts only where the board's zoom is used.
    const Case cases[] = {
        {"all good", 14, 3, true, true, false, false, false, false, true, NO_ERROR, "", 0, 0},
        {"controller supply", 14, 3, false, false, false, false, false, false, true, ERR_INST_POWER,
         "Controller board power supply fault\n", 0, 0},
        {"instrument supply", 14, 3, true, false, false, false, false, false, true, ERR_INST_POWER,
         "Instrument board power supply fault\n", 0, 0},
        {"stack fault", 14, 3, true, true, true, false, false, false, false, ERR_PZT_STACK_FAULT,
         "Antares pzt stack fault\n", 0, 0},
        {"stack fault, recover", 14, 3, true, true, true, false, false, false, true, NO_ERROR,
         "Antares pzt stack fault\n", 1, 0},
        {"ground fault", 14, 3, true, true, false, true, false, false, false, ERR_PZT_GROUND_FAULT,
         "Antares pzt ground fault\n", 0, 0},
        {"both faults, recover", 14, 3, true, true, true, true, false, false, true, NO_ERROR,
         "Antares pzt stack fault\nAntares pzt ground fault\n", 1, 0},
        {"zoom over-current", 14, 3, true, true, false, false, false, true, false, ERR_HW_FAIL,
         "Antares zoom motor over current trip\n", 0, 0},
        {"zoom over-current, recover", 14, 3, true, true, false, false, false, true, true, NO_ERROR,
         "Antares zoom motor over current trip\n", 0, 1},
        {"zoom over-current on a light-instrument system", 17, 1, true, true, false, false, false, true, false,
         NO_ERROR, "", 0, 0},
        {"zoom over-current on an exposure system", 21, 3, true, true, false, false, false, true, false, NO_ERROR,
         "", 0, 0},
        {"zoom over-current on Kochab with the board's light", 17, 3, true, true, false, false, false, true, false,
         ERR_HW_FAIL, "Antares zoom motor over current trip\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info_->systemType = c.system;
        info_->llcInstr = c.llcInstr;
        // Each row runs on a board brought up directly with antaresHwInit rather than a full
        // switch-on; antaresHwDone closes it after the row.
        ASSERT_EQ(antaresHwInit(), ANTARES_OK);
        if (c.overCurrent) {
            // Only a drive trips it: one that trips at its first look.
            model_.set_zoom_position(1);
            // Only a drive trips the over-current, so it is set through a zoom drive on a
            // board-optics configuration; the failed drive leaves the trip for the power check to
            // find.
            model_.trip_over_current_at(1);
            SystemInfo board_optics{};
            board_optics.instrBdType = 5;
            board_optics.systemType = 14;
            board_optics.llcInstr = 3;
            EXPECT_EQ(antares_change_zoom(&board_optics, 0), ERR_HW_FAIL);
            model_.trip_over_current_at(0);
        }
        model_.set_supply(c.ctrlrGood, c.instGood);
        model_.set_pzt_faults(c.stack, c.ground, c.held);
        const kelm::sim::Board5State before = board();
        forget();
        EXPECT_EQ(antares_power_check(info_.get(), c.recover), c.err);
        EXPECT_EQ(messages_.text(), c.lines);
        // Clear pulses are counted as differences, because the model's counters keep running
        // across rows.
        EXPECT_EQ(board().stackClears - before.stackClears, c.stackClears);
        EXPECT_EQ(board().overCurrentClears - before.overCurrentClears, c.ocClears);
        antaresHwDone();
        model_.set_supply(true, true);
        model_.set_pzt_faults(false, false);
    }
    // A failing read.
    ASSERT_EQ(antaresHwInit(), ANTARES_OK);
    info_->systemType = 14;
    info_->llcInstr = 3;
    // The first read of offset 0 fails with error 5; the check prints what the fault read returned
    // and gives ERR_HW_FAIL.
    model_.fail_access(RegAccess::read, 0, 1, 5);
    forget();
    EXPECT_EQ(antares_power_check(info_.get(), true), ERR_HW_FAIL);
    EXPECT_EQ(messages_.text(), "rtio_in_out failed: win_err = 5\nantaresReadCtrlrFault returned 512\n");
    // A board type other than 5 is refused with ERR_WRONG_INSTR_BOARD by the power check, the
    // switch-on and the switch-off alike.
    info_->instrBdType = 7;
    EXPECT_EQ(antares_power_check(info_.get(), true), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(antares_inst_on(info_.get(), 0), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(antares_inst_off(info_.get()), ERR_WRONG_INSTR_BOARD);
}

// Through the dispatcher, with a configuration refused after the switch-on,
// which sb_inst_off then switches off.
TEST_F(AntaresFamily, ThroughTheDispatcher) {
    SystemInfo& si = *info_;
    // Frame grabber, camera and light types for the dispatcher; light type 9, set later, is one it
    // does not know.
    si.frameGrabberType = 8;
    si.cameraType = 13;
    si.lightType = 1;
    ASSERT_EQ(sb_inst_on(&si, 0), NO_ERROR) << messages_.text();
    EXPECT_EQ(si.instr.instrOn, 1);
    EXPECT_EQ(si.noIntensAvg, 1);
    model_.set_pzt_faults(true, false);
    forget();
    // With recover set, the stack fault is printed and cleared, and the check succeeds.
    EXPECT_EQ(sb_inst_power_check(&si, 0, 0, 1), NO_ERROR) << "recover: the PZT switched on again";
    EXPECT_EQ(messages_.text(), "Antares pzt stack fault\n");
    EXPECT_EQ(sb_inst_off(&si), NO_ERROR);
    EXPECT_FALSE(initialised());

    // The unknown light type is refused after the family has switched on, so the instrument stays
    // on until sb_inst_off switches it off.
    si.lightType = 9;
    forget();
    EXPECT_EQ(sb_inst_on(&si, 0), ERR_SB_INST_CONFIG);
    EXPECT_EQ(messages_.text(), on_lines() + "Unknown light type\n");
    EXPECT_TRUE(initialised()) << "the family stays on";
    forget();
    EXPECT_EQ(sb_inst_off(&si), NO_ERROR);
    EXPECT_EQ(messages_.text(), time_line("Instrument off"));
    EXPECT_FALSE(initialised());
    EXPECT_FALSE(antares_board_marked_open());
}

}  // namespace
