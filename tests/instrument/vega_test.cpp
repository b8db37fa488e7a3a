// The Vega family end to end against the board simulator: switch-on and
// switch-off byte for byte with the commands in order, the +200 V supply,
// the large-aperture drive, the ring/spot gate, the supply check over its
// flags, and the failures with the port they leave.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "instrument/vega.h"
#include "tests/instrument/serial_family_fixture.h"

namespace {

using family_test::Names;
using family_test::kStartCommands;
using family_test::operator+;
using family_test::SerialFamily;
using kelm::sim::BoardState;

// Vega's system type, run on board type 3.
constexpr int32_t kVegaSystem = 4;

// With PZT power set and no large aperture connected, the drive part runs in this order: PZT power
// on, supply check, drive voltage, PZT check, the +200 V read, and the large-aperture probe.
const Names kDrives{"PZT_POWER", "POWER_CHK", "DD_VOLTCHK", "PZT_CHK", "ADC_P200_READ", "PZT3"};
// Every good switch-on ends with the light mode read and set, then the wand mode.
const Names kLightRampsView{"LLC_MODE_READ", "LLC_MODE_SET", "WAND_MODE"};

class VegaFamily : public ::testing::Test {
protected:
    // pztPwr 150 puts the +200 V check on the range [159,207], which the reading 180 meets.
    VegaFamily() {
        f.si->pztPwr = 150;
        f.value("ADC_P200", {180});
    }
    // Switches on and leaves the board's log empty.
    void on() {
        ASSERT_EQ(vega_inst_on(f.si), NO_ERROR) << f.messages.text();
        f.sim.clear_requests();
        f.messages.clear();
    }
    bool port_open() const { return sb_handle_is_open(f.si->link.boardPort); }

    SerialFamily f{3, kVegaSystem};
};

TEST_F(VegaFamily, SwitchesOnAndOff) {
    EXPECT_EQ(vega_inst_on(f.si), NO_ERROR);
    EXPECT_EQ(f.sent(), kStartCommands + kDrives + kLightRampsView);
    // Elapsed time is the virtual clock's, so the settle costs no real time.
    EXPECT_EQ(f.clock.elapsed_us(), 1'000'000u) << "the PZT supply settles for 1000 ms";
    EXPECT_EQ(f.messages.text(), f.ramps.no_ramps_lines() + f.time_line("Instrument on"));
    // The settle moves the clock one second past its start: 315626635 + 1 = 315626636.
    EXPECT_EQ(f.messages.text().substr(f.ramps.no_ramps_lines().size()),
              "Instrument on at 315626636 Wed Jan 02 02:03:56 1980\n");
    EXPECT_EQ(f.si->instrBdVersion, 13);
    EXPECT_EQ(f.si->instr.pifocMode, 2);
    EXPECT_EQ(f.si->instr.largeApAvailable, 0);
    // PZT_POWER carries 1 to switch on; the switch-off below sends 0.
    EXPECT_EQ(f.params("PZT_POWER"), (std::vector<std::vector<uint8_t>>{{1}}));
    EXPECT_EQ(f.si->light.channel[0].llcMode, 1);
    EXPECT_TRUE(port_open());

    f.sim.clear_requests();
    f.messages.clear();
    EXPECT_EQ(vega_inst_off(f.si), NO_ERROR);
    EXPECT_EQ(f.sent(), (Names{"LLC_MODE_SET", "PZT_POWER"}));
    EXPECT_EQ(f.params("PZT_POWER"), (std::vector<std::vector<uint8_t>>{{0}}));
    EXPECT_EQ(f.messages.text(), f.time_line("Instrument off"));
    EXPECT_FALSE(port_open());
}

TEST_F(VegaFamily, WithoutPztPower) {
    // No PZT supply: no PZT_POWER, PZT check or +200 V read, so the reading 0, below any range, is
    // never checked and no settle time passes.
    f.si->pztPwr = -1;
    f.value("ADC_P200", {0});
    EXPECT_EQ(vega_inst_on(f.si), NO_ERROR);
    EXPECT_EQ(f.sent(), (kStartCommands + Names{"POWER_CHK", "DD_VOLTCHK", "PZT3"} + kLightRampsView));
    EXPECT_EQ(f.clock.elapsed_us(), 0u);
    EXPECT_EQ(f.messages.text(), f.ramps.no_ramps_lines() + f.time_line("Instrument on"));
    f.sim.clear_requests();
    f.messages.clear();
    EXPECT_EQ(vega_inst_off(f.si), NO_ERROR);
    EXPECT_EQ(f.sent(), Names{"LLC_MODE_SET"});
    EXPECT_EQ(f.messages.text(), f.time_line("Instrument off"));
    EXPECT_FALSE(port_open());
}

TEST_F(VegaFamily, LargeApertureDriveIsResetAndChecked) {
    // PZT3 and PZT3_PWRCHK both answering 1 mean connected and switched on; the drive is then
    // reset and the supply, drive-voltage and large-aperture checks run again.
    f.value("PZT3", {1});
    f.value("PZT3_PWRCHK", {1});
    EXPECT_EQ(vega_inst_on(f.si), NO_ERROR) << f.messages.text();
    EXPECT_EQ(f.sent(), (kStartCommands + kDrives +
                         Names{"PZT3_RESET", "POWER_CHK", "DD_VOLTCHK", "PZT3", "PZT3_PWRCHK", "PZT3_STATUS"} +
                         kLightRampsView));
    EXPECT_EQ(f.si->instr.largeApAvailable, 1);
}

TEST_F(VegaFamily, TrippedLargeApertureEndsTheSwitchOn) {
    f.value("PZT3", {1});
    f.value("PZT3_PWRCHK", {1});
    // Status 5 sets bits one and three, printed as trips #1 #3; the switch-on fails with the port
    // closed and the drive marked unavailable.
    f.value("PZT3_STATUS", {5});
    EXPECT_EQ(vega_inst_on(f.si), ERR_PZT_TRIP);
    EXPECT_EQ(f.messages.text(), "Large Aperture PZT Overcurrent Trip #1 #3\nvega_inst_on: ERR_PZT_TRIP\n");
    EXPECT_EQ(f.si->instr.largeApAvailable, 0);
    EXPECT_FALSE(port_open());
}

// +200 V by the PZT supply: 159..207 up to 200 V, 162..211 above. Out of
// range: the line, ERR_INST_POWER, no failure line, the port left open.
TEST(VegaHighVoltage, RangeByThePztSupply) {
    // Up to pztPwr 200 the range is [159,207] labelled +200, above it [162,211] labelled +250;
    // both bounds are inclusive, as 200/207, 201/211 and 400/162 pass.
    struct Case {
        int32_t pztPwr;
        uint8_t reading;
        const char* line;  // null: accepted
    };
    // pztPwr 0 still powers the PZT and is judged on [159,207]; 220 with 160 fails only because
    // the upper range starts at 162.
    const Case cases[] = {
        {220, 160, "+250 PS test value 160 out of range [162,211]\n"},
        {150, 160, nullptr},
        {200, 207, nullptr},
        {200, 208, "+200 PS test value 208 out of range [159,207]\n"},
        {201, 211, nullptr},
        {201, 212, "+250 PS test value 212 out of range [162,211]\n"},
        {0, 158, "+200 PS test value 158 out of range [159,207]\n"},
        {400, 162, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pztPwr) + "/" + std::to_string(c.reading));
        SerialFamily f(3, kVegaSystem);
        f.si->pztPwr = c.pztPwr;
        f.value("ADC_P200", {c.reading});
        if (c.line == nullptr) {
            EXPECT_EQ(vega_inst_on(f.si), NO_ERROR) << f.messages.text();
            continue;
        }
        EXPECT_EQ(vega_inst_on(f.si), ERR_INST_POWER);
        EXPECT_EQ(f.messages.text(), c.line);
        EXPECT_EQ(f.sent(), (kStartCommands + Names{"PZT_POWER", "POWER_CHK", "DD_VOLTCHK", "PZT_CHK", "ADC_P200_READ"}));
        // Unlike the switch-on failures below, this one leaves the board port open.
        EXPECT_TRUE(sb_handle_is_open(f.si->link.boardPort));
    }
}

TEST(VegaRingSpot, ClearedBelowVersionThirteen) {
    // Software version 12 clears ringSpot; 13 and 14 keep it.
    for (const uint8_t version : {12, 13, 14}) {
        SCOPED_TRACE(version);
        SerialFamily f(3, kVegaSystem);
        f.si->pztPwr = -1;
        f.si->ringSpot = 1;
        f.value("SW_VERSION", {version});
        ASSERT_EQ(vega_inst_on(f.si), NO_ERROR);
        EXPECT_EQ(f.si->ringSpot, version < 13 ? 0 : 1);
    }
}

// Each failure prints "vega_inst_on: <error>" after its own lines and
// closes the board port.
TEST(VegaFailures, PrintTheLineAndCloseThePort) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> values;
        int32_t result;
        std::string lines;
    };
    // EE_LIGHT 3 differs from the record's light type, which the fixture wrote to the EEPROM;
    // POWER_CHK 7 leads to reading ADC_N15, and 30 lies above [7,22].
    const Case cases[] = {
        {"board error", {{"SYSERR", {5}}}, ERR_INST_POWER,
         "Error: Over voltage +15 volt power supply\nvega_inst_on: ERR_INST_POWER\n"},
        {"EEPROM", {{"EE_LIGHT", {3}}}, ERR_SB_INST_CONFIG,
         "Light type mismatch\nCal file says Unknown, instrument EEPROM says White\n"
         "vega_inst_on: ERR_SB_INST_CONFIG\n"},
        {"supply", {{"POWER_CHK", {7}}, {"ADC_N15", {30}}}, ERR_INST_POWER,
         "Error: Over voltage -15 volt power supply\n-15V PS test value 30 out of range [7,22]\n"
         "vega_inst_on: ERR_INST_POWER\n"},
        {"drive voltage", {{"DD_VOLTCHK", {19}}}, ERR_HW_FAIL,
         "Error: Ramp DAC output voltage incorrect\nvega_inst_on: ERR_HW_FAIL\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialFamily f(3, kVegaSystem);
        f.si->pztPwr = 150;
        f.value("ADC_P200", {180});
        // Case values are set after the default +200 V reading, so a case could replace it.
        for (const auto& [name, bytes] : c.values) f.value(name, bytes);
        EXPECT_EQ(vega_inst_on(f.si), c.result);
        EXPECT_EQ(f.messages.text(), c.lines);
        // Every one of these failures closes the port, unlike an out-of-range +200 V reading.
        EXPECT_FALSE(sb_handle_is_open(f.si->link.boardPort));
    }
}

// A PZT fault at switch-on is recovered by switching the power on again.
TEST_F(VegaFamily, PztFaultAtSwitchOnIsRecovered) {
    // The first PZT_CHK answers 2, a ground fault; the switch-on sends PZT_POWER 1 a second time
    // and carries on, with the fault line printed first.
    f.sim.with_state([](BoardState& s) { s.script("PZT_CHK", {{2}}); });
    EXPECT_EQ(vega_inst_on(f.si), NO_ERROR) << f.messages.text();
    EXPECT_EQ(f.params("PZT_POWER"), (std::vector<std::vector<uint8_t>>{{1}, {1}}));
    EXPECT_EQ(f.messages.text().find("Error: PZT ground fault\n"), 0u);
}

TEST_F(VegaFamily, PztPowerOffFailureIsReturnedWithThePortOpen) {
    on();
    // A NAK to PZT_POWER at switch-off makes vega_inst_off return an error, leave the port open
    // and skip the time line.
    f.sim.with_model([](kelm::sim::BoardModel& m) {
        m.on("PZT_POWER", [](BoardState&, const kelm::sim::BoardRequest&) { return kelm::sim::BoardReply::nak(); });
    });
    EXPECT_NE(vega_inst_off(f.si), NO_ERROR);
    EXPECT_TRUE(port_open());
    EXPECT_EQ(f.messages.text().find("Instrument off"), std::string::npos);
}

// vega_power_check over its flags L (large aperture), S (strict), R (recover).
TEST(VegaPowerCheck, OverItsFlags) {
    using Values = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
    // Read against the flags: recover resends PZT_POWER after a stack or ground fault, strict
    // turns the attenuator byte 20 into ERR_HW_FAIL before PZT_CHK, and with L set the PZT check
    // gives way to the large-aperture probe.
    struct Case {
        const char* name;
        bool L, S, R;
        Values values;
        bool failingReset;  // PZT_POWER and PZT3_RESET answer NAK
        int32_t result;
        Names sent;
        std::string lines;
    };
    // pzt is the sequence without the large aperture, la the sequence with it connected; a supply
    // fault stops after reading its ADC, as POWER_CHK 5 then ADC_P15 240 against [215,231] shows.
    const Names pzt{"POWER_CHK", "DD_VOLTCHK", "PZT_CHK"};
    const Names la{"POWER_CHK", "DD_VOLTCHK", "PZT3", "PZT3_PWRCHK", "PZT3_STATUS"};
    const Values connected{{"PZT3", {1}}, {"PZT3_PWRCHK", {1}}};
    // Joins two value lists, as operator+ does for Names.
    const auto with = [](Values a, const Values& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Failing recoveries are sent three times: three PZT_POWER end in ERR_UZ_RECV_FAILED, three
    // PZT3_RESET in ERR_HW_FAIL; a successful trip reset still returns ERR_HW_FAIL, and a PZT_CHK
    // byte of 11 is not recovered.
    const Case cases[] = {
        {"all good", false, false, false, {}, false, NO_ERROR, pzt, ""},
        {"attenuator forgiven", false, false, false, {{"DD_VOLTCHK", {20}}}, false, NO_ERROR, pzt,
         "Error: Attenuator in out position\n"},
        {"attenuator strict", false, true, false, {{"DD_VOLTCHK", {20}}}, false, ERR_HW_FAIL,
         {"POWER_CHK", "DD_VOLTCHK"}, "Error: Attenuator in out position\n"},
        {"drive voltage", false, false, true, {{"DD_VOLTCHK", {18}}}, false, ERR_HW_FAIL, {"POWER_CHK", "DD_VOLTCHK"},
         "Error: Diffuser disc error voltage too high\n"},
        {"supply", false, false, true, {{"POWER_CHK", {5}}, {"ADC_P15", {240}}}, false, ERR_INST_POWER,
         {"POWER_CHK", "ADC_P15_READ"},
         "Error: Over voltage +15 volt power supply\n+15V PS test value 240 out of range [215,231]\n"},
        {"stack fault", false, false, false, {{"PZT_CHK", {1}}}, false, ERR_PZT_STACK_FAULT, pzt,
         "Error: PZT stack fault\n"},
        {"stack fault recovered", false, false, true, {{"PZT_CHK", {1}}}, false, NO_ERROR, pzt + Names{"PZT_POWER"},
         "Error: PZT stack fault\n"},
        {"ground fault recovered", false, true, true, {{"PZT_CHK", {2}}}, false, NO_ERROR,
         pzt + Names{"PZT_POWER"}, "Error: PZT ground fault\n"},
        {"recovery fails", false, false, true, {{"PZT_CHK", {2}}}, true, ERR_UZ_RECV_FAILED,
         pzt + Names{"PZT_POWER", "PZT_POWER", "PZT_POWER"},
         "Error: PZT ground fault\nur_writeUZ failed: cmd=UZ2_PZT_POWER_CMD\n"},
        {"other PZT byte", false, false, true, {{"PZT_CHK", {11}}}, false, ERR_HW_FAIL, pzt,
         "Error: No LCA installed\n"},
        {"large aperture good", true, false, false, connected, false, NO_ERROR, la, ""},
        {"not connected", true, false, true, {}, false, ERR_INST_POWER, {"POWER_CHK", "DD_VOLTCHK", "PZT3"},
         "Large Aperture PZT Not Connected\n"},
        {"switch not on", true, false, true, {{"PZT3", {1}}}, false, ERR_INST_POWER,
         {"POWER_CHK", "DD_VOLTCHK", "PZT3", "PZT3_PWRCHK"}, "Large Aperture PZT Switch Not On\n"},
        {"trip", true, false, false, with(connected, {{"PZT3_STATUS", {5}}}), false, ERR_PZT_TRIP, la,
         "Large Aperture PZT Overcurrent Trip #1 #3\n"},
        {"trip all", true, true, false, with(connected, {{"PZT3_STATUS", {7}}}), false, ERR_PZT_TRIP, la,
         "Large Aperture PZT Overcurrent Trip #1 #2 #3\n"},
        {"trip reset", true, false, true, with(connected, {{"PZT3_STATUS", {5}}}), false, ERR_HW_FAIL,
         la + Names{"PZT3_RESET"}, "Large Aperture PZT Overcurrent Trip #1 #3\n"},
        {"trip reset fails", true, false, true, with(connected, {{"PZT3_STATUS", {2}}}), true, ERR_HW_FAIL,
         la + Names{"PZT3_RESET", "PZT3_RESET", "PZT3_RESET"},
         "Large Aperture PZT Overcurrent Trip #2\nur_writeUZ failed: cmd=UZ2_PZT3_RESET_CMD\n"},
        {"large aperture skips the PZT", true, false, false, with(connected, {{"PZT_CHK", {1}}}), false, NO_ERROR,
         la, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialFamily f(3, kVegaSystem);
        f.si->pztPwr = 150;
        // The check runs without a switch-on, so the link is opened here.
        ASSERT_EQ(ur_initUZ(f.si), NO_ERROR);
        for (const auto& [name, bytes] : c.values) f.value(name, bytes);
        if (c.failingReset) {
            // Every PZT_POWER and PZT3_RESET answers NAK, so the recovery steps fail each time
            // they are tried.
            f.sim.with_model([](kelm::sim::BoardModel& m) {
                for (const char* name : {"PZT_POWER", "PZT3_RESET"}) {
                    m.on(name, [](BoardState&, const kelm::sim::BoardRequest&) {
                        return kelm::sim::BoardReply::nak();
                    });
                }
            });
        }
        EXPECT_EQ(vega_power_check(f.si, c.L, c.S, c.R), c.result);
        EXPECT_EQ(f.sent(), c.sent);
        EXPECT_EQ(f.messages.text(), c.lines);
    }
}

TEST(VegaPowerCheck, NoPztCheckWithoutPztPower) {
    SerialFamily f(3, kVegaSystem);
    // Without PZT power even strict and recover skip PZT_CHK, whose byte 1 would otherwise be a
    // stack fault.
    f.si->pztPwr = -1;
    ASSERT_EQ(ur_initUZ(f.si), NO_ERROR);
    f.value("PZT_CHK", {1});
    EXPECT_EQ(vega_power_check(f.si, false, true, true), NO_ERROR);
    EXPECT_EQ(f.sent(), (Names{"POWER_CHK", "DD_VOLTCHK"}));
}

}  // namespace
