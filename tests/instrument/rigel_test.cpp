// Rigel (system type 19) and Lyra (27) end to end: the board simulator and
// the wave-monitor simulator, each on its pseudo-terminal, serial time on
// the line clock: switch-on and switch-off byte for byte with the commands
// of both devices in order, the supply check, and the failures closing
// both ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "instrument/rigel.h"
#include "instrument/vega.h"
#include "sim/serial/model_simulator.h"
#include "sim/wavemon/wave_monitor_model.h"
#include "tests/instrument/serial_family_fixture.h"

namespace {

using family_test::Names;
using family_test::operator+;
using kelm::sim::WaveMonitorState;

// System types handed to the fixture with board type 3; LyraOnAndOff switches the Lyra type on
// through rigel_inst_on as well.
constexpr int32_t kRigel = 19;
constexpr int32_t kLyra = 27;

// Pairs the board fixture with a wave-monitor simulator whose pseudo-terminal becomes wmComm
// before any switch-on; the members go config, f, monitor, so destruction runs monitor, then the
// board fixture, then the configuration folder.
class WaveMonitorFamily {
public:
    explicit WaveMonitorFamily(int32_t system) : f(3, system) {
        f.si->wmComm.set(monitor.device_path());
        f.si->wmMonOPD = 0.5;
        // A gain of 1.25 survives an uncalibrated monitor unchanged and is what Lyra sends as
        // SS=1.250000.
        f.si->wmSysGain = 1.25f;
    }
    Names monitor_commands() {
        Names out;
        // The monitor's received commands are copied out through with_state rather than read from
        // the simulator directly.
        monitor.with_state([&](WaveMonitorState& s) { out = s.commands; });
        return out;
    }
    // True while either port is open, so a single false means both are closed.
    bool ports_open() const { return sb_handle_is_open(f.si->link.boardPort) || sb_handle_is_open(f.si->link.wmPort); }

    family_test::ConfigDir config;
    family_test::SerialFamily f;
    kelm::sim::ModelSimulator<kelm::sim::WaveMonitorModel> monitor;
};

// A Rigel switch-on as the board sees it: the common start, the supply and drive-voltage checks
// with no PZT power or PZT check, then light mode and wand mode; Lyra sends the same list.
const Names kRigelBoard = family_test::kStartCommands +
                          Names{"POWER_CHK", "DD_VOLTCHK", "LLC_MODE_READ", "LLC_MODE_SET", "WAND_MODE"};

TEST(RigelFamily, SwitchesOnAndOff) {
    WaveMonitorFamily w(kRigel);
    EXPECT_EQ(rigel_inst_on(w.f.si), NO_ERROR) << w.f.messages.text();
    EXPECT_EQ(w.f.sent(), kRigelBoard);
    // Rigel sends CL=5000000 and a status query; with no calibrated status no CC? follows and the
    // gain stays 1.25.
    EXPECT_EQ(w.monitor_commands(), (Names{"CL=5000000", "MS?"}));
    // The ramp lookup's failure lines print but do not fail the switch-on; the time line comes
    // last.
    EXPECT_EQ(w.f.messages.text(), "Wave monitor not calibrated\n" + w.f.ramps.no_ramps_lines() +
                                       w.f.time_line("Instrument on"));
    EXPECT_TRUE(sb_handle_is_open(w.f.si->link.boardPort));
    EXPECT_TRUE(sb_handle_is_open(w.f.si->link.wmPort));
    EXPECT_FLOAT_EQ(w.f.si->wmSysGain, 1.25f);

    w.f.sim.clear_requests();
    w.f.messages.clear();
    EXPECT_EQ(rigel_inst_off(w.f.si), NO_ERROR);
    // Only the light mode is set at switch-off, and both ports close.
    EXPECT_EQ(w.f.sent(), Names{"LLC_MODE_SET"});
    EXPECT_EQ(w.f.messages.text(), w.f.time_line("Instrument off"));
    EXPECT_FALSE(w.ports_open());
}

// Lyra sends its system gain, which the calibrated monitor's status then
// replaces; it switches off as Vega does, which leaves the monitor's port
// to the next switch-on.
TEST(RigelFamily, LyraOnAndOff) {
    WaveMonitorFamily w(kLyra);
    w.f.si->pztPwr = -1;
    // A status answer carrying the calibrated flag and a calibration block whose gain is 2.5 make
    // the switch-on send CC? and replace 1.25 with 2.5.
    w.monitor.with_state([](WaveMonitorState& s) {
        kelm::sim::WmStatusWords words;
        words.flags = 0x80000001u;  // calibrated, the gain alone
        s.msAnswers = {words};
        kelm::sim::WmCalBlock block;
        block.sysGain = 2.5f;
        s.cc = kelm::sim::wm_cal_bytes(block);
        s.ccBytes = 4;
    });
    EXPECT_EQ(rigel_inst_on(w.f.si), NO_ERROR) << w.f.messages.text();
    EXPECT_EQ(w.f.sent(), kRigelBoard);
    // Lyra sends the gain with six decimals in place of CL=5000000, then the status and
    // calibration queries.
    EXPECT_EQ(w.monitor_commands(), (Names{"SS=1.250000", "MS?", "CC?"}));
    EXPECT_FLOAT_EQ(w.f.si->wmSysGain, 2.5f);
    EXPECT_EQ(w.f.messages.text(), "Wave monitor calibrated 1980-01-02 02:03:55\nSystem Gain: 2.500000\n" +
                                       w.f.ramps.no_ramps_lines() + w.f.time_line("Instrument on"));

    w.f.sim.clear_requests();
    w.f.messages.clear();
    EXPECT_EQ(vega_inst_off(w.f.si), NO_ERROR);
    EXPECT_EQ(w.f.sent(), Names{"LLC_MODE_SET"});
    EXPECT_EQ(w.f.messages.text(), w.f.time_line("Instrument off"));
    EXPECT_FALSE(sb_handle_is_open(w.f.si->link.boardPort));
    EXPECT_TRUE(sb_handle_is_open(w.f.si->link.wmPort));

    // The next switch-on opens the monitor's port afresh.
    w.f.messages.clear();
    EXPECT_EQ(rigel_inst_on(w.f.si), NO_ERROR) << w.f.messages.text();
    EXPECT_TRUE(sb_handle_is_open(w.f.si->link.wmPort));
}

// A failure prints "rigel_inst_on: <error>" and closes both ports.
TEST(RigelFamily, FailuresCloseBothPorts) {
    // Each case gives one board value its failing bytes; badMonitor instead points wmComm at a
    // path with no device, and those messages are checked by their last line only.
    struct Case {
        const char* name;
        const char* value;
        std::vector<uint8_t> bytes;
        bool badMonitor;
        int32_t result;
        std::string lines;
    };
    // Worked readings: SYSERR 1 is a stack fault, POWER_CHK 4 leads to a +12 V reading of 128
    // against [197,210], and DD_VOLTCHK 19 is a ramp DAC fault.
    const Case cases[] = {
        {"board error", "SYSERR", {1}, false, ERR_PZT_STACK_FAULT,
         "Error: PZT stack fault\nrigel_inst_on: ERR_PZT_STACK_FAULT\n"},
        {"supply", "POWER_CHK", {4}, false, ERR_INST_POWER,
         "Error: Under voltage +12 volt power supply\n+12V PS test value 128 out of range [197,210]\n"
         "rigel_inst_on: ERR_INST_POWER\n"},
        {"drive voltage", "DD_VOLTCHK", {19}, false, ERR_HW_FAIL,
         "Error: Ramp DAC output voltage incorrect\nrigel_inst_on: ERR_HW_FAIL\n"},
        {"monitor", "SW_VERSION", {13}, true, ERR_WM_COMM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveMonitorFamily w(kRigel);
        w.f.value(c.value, c.bytes);
        if (c.badMonitor) w.f.si->wmComm.set("/dev/kelm-no-such-monitor");
        EXPECT_EQ(rigel_inst_on(w.f.si), c.result);
        if (!c.badMonitor) {
            EXPECT_EQ(w.f.messages.text(), c.lines);
        } else {
            EXPECT_TRUE(w.f.messages.text().ends_with("rigel_inst_on: ERR_WM_COMM\n")) << w.f.messages.text();
        }
        // Every failure, from the board or the monitor, leaves neither port open.
        EXPECT_FALSE(w.ports_open());
    }
}

// The supplies and the drive voltage only, 20 forgiven unless strict.
TEST(RigelFamily, PowerCheck) {
    struct Case {
        uint8_t errorByte, drive;
        bool strict;
        int32_t result;
        Names sent;
        std::string lines;
    };
    // POWER_CHK 9 stops before DD_VOLTCHK; a drive byte of 20 prints the attenuator line either
    // way but fails only when strict; a drive byte of 1 reports a PZT stack fault.
    const Case cases[] = {
        {0, 0, true, NO_ERROR, {"POWER_CHK", "DD_VOLTCHK"}, ""},
        {0, 20, false, NO_ERROR, {"POWER_CHK", "DD_VOLTCHK"}, "Error: Attenuator in out position\n"},
        {0, 20, true, ERR_HW_FAIL, {"POWER_CHK", "DD_VOLTCHK"}, "Error: Attenuator in out position\n"},
        {0, 1, false, ERR_PZT_STACK_FAULT, {"POWER_CHK", "DD_VOLTCHK"}, "Error: PZT stack fault\n"},
        {9, 0, false, ERR_INST_POWER, {"POWER_CHK"}, "Error: Over voltage +200 volt power supply\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.errorByte) + "/" + std::to_string(c.drive));
        WaveMonitorFamily w(kRigel);
        // The check runs without a switch-on, so the link is opened directly.
        ASSERT_EQ(ur_initUZ(w.f.si), NO_ERROR);
        w.f.value("POWER_CHK", {c.errorByte});
        w.f.value("DD_VOLTCHK", {c.drive});
        // PZT_CHK is armed with a stack fault, yet no case sends it: Rigel's check never asks for
        // it.
        w.f.value("PZT_CHK", {1});
        EXPECT_EQ(rigel_power_check(w.f.si, c.strict), c.result);
        EXPECT_EQ(w.f.sent(), c.sent);
        EXPECT_EQ(w.f.messages.text(), c.lines);
    }
}

}  // namespace
