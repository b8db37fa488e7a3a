// The Wezen family end to end against the board simulator: switch-on and
// switch-off byte for byte with the commands in order for each kind of
// focus drive, the version gates, the +200 V supply, the supply check with
// its recovery, "No pifoc info", the failures (the port left open), and
// the turret.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "calibration/cal_subrecords_alloc.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "instrument/wezen.h"
#include "tests/instrument/serial_family_fixture.h"
#include "util/app_hooks.h"

namespace {

using family_test::Names;
using family_test::kStartCommands;
using family_test::kBellatrix;
using family_test::SerialFamily;
using family_test::operator+;
using kelm::sim::BoardState;
using Params = std::vector<std::vector<uint8_t>>;

// The Wezen tests below expect system 6 to switch on with PZT type 2, PIFOC mode 2 and a
// one-second wait.
constexpr int32_t kMerak = 6;       // another focus drive
constexpr int32_t kMirach = 12;     // another focus drive
// Used for the case with no focus drive: PIFOC mode 0, and no PZT type, expansion board, PZT power
// or +200 V read at switch-on.
constexpr int32_t kHamal = 1;       // no focus drive


// A Wezen with a light range, the +200 V supply in range.
class WezenFamily : public SerialFamily {
public:
    // The default version 13 sends the PZT type and asks for the expansion board, but no zoom or
    // turret reports, which need 14. The +200 V reading of 200 lies inside 159..228, so switch-on
    // gets past the supply test.
    explicit WezenFamily(int32_t system, uint8_t version = 13) : SerialFamily(1, system) {
        si->llcRange[0] = 0;
        si->llcRange[1] = 4000;
        value("ADC_P200", {200});
        value("SW_VERSION", {version});
    }
    // Failures are expected to leave the board port open, so tests check it after both success and
    // error.
    bool port_open() const { return sb_handle_is_open(si->link.boardPort); }
    // Drops the recorded requests and messages from switch-on, so the next checks see only the
    // switch-off traffic.
    void forget() {
        sim.clear_requests();
        messages.clear();
    }
};

// Another focus drive (6 and 12), with and without zoom and turret reports.
TEST(WezenOnOff, OtherFocusDrive) {
    struct Case {
        int32_t system;
        uint8_t version;
        int32_t zoom, turret;
        Names on, off;
    };
    // These commands lead every focus-drive switch-on. Each case then adds its optional reads
    // before the +200 V read and the light level.
    const Names drive{"PZT_TYPE", "EXPANSION_BD", "PZT_POWER", "PZT_CHK", "POWER_CHK"};
    // MOTOR_READ appears in each case with a nonzero turret. The zoom and turret reports appear
    // only in the version 14 case whose switch-off also sends them.
    const Case cases[] = {
        {kMerak, 13, 0, 0, drive + Names{"ADC_P200_READ", "LLC_SET"}, {"LLC_SET", "PZT_POWER"}},
        {kMirach, 14, 1, 2, drive + Names{"ZOOMPOS_REPORT", "MOTOR_READ", "TURRETPOS_REPORT", "ADC_P200_READ", "LLC_SET"},
         {"LLC_SET", "PZT_POWER", "TURRETPOS_REPORT", "ZOOMPOS_REPORT"}},
        {kMirach, 13, 1, 2, drive + Names{"MOTOR_READ", "ADC_P200_READ", "LLC_SET"}, {"LLC_SET", "PZT_POWER"}},
        {kMerak, 14, 2, 1, drive + Names{"MOTOR_READ", "ADC_P200_READ", "LLC_SET"}, {"LLC_SET", "PZT_POWER"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.system) + " v" + std::to_string(c.version));
        WezenFamily f(c.system, c.version);
        f.si->zoom = c.zoom;
        f.si->turret = c.turret;
        // The expansion board answer 3 is expected back in instr.expansionBd.
        f.value("EXPANSION_BD", {3});
        // Turret motor 0 reports position 4. instr.turretPos takes it only when a turret is
        // configured.
        f.sim.with_state([](BoardState& s) { s.accessories["motor0"].position = 4; });
        EXPECT_EQ(wezen_inst_on(f.si), NO_ERROR) << f.messages.text();
        EXPECT_EQ(f.sent(), kStartCommands + c.on);
        EXPECT_EQ(f.messages.text(), f.ramps.no_ramps_lines() + f.time_line("Instrument on"));
        EXPECT_EQ(f.params("PZT_TYPE"), Params{{2}});
        EXPECT_EQ(f.params("PZT_POWER"), Params{{1}});
        // A focus drive costs one simulated second at switch-on. Without one the clock stays at 0.
        EXPECT_EQ(f.clock.elapsed_us(), 1'000'000u);
        EXPECT_EQ(f.si->instr.pifocMode, 2);
        EXPECT_EQ(f.si->instr.expansionBd, 3);
        EXPECT_EQ(f.si->instr.turretPos, c.turret != 0 ? 4 : 0);
        // 0x0447 is 1095, which is 4095 - 3000.
        EXPECT_EQ(f.params("LLC_SET"), (Params{{0x04, 0x47}})) << "25 % of 0..4000: 3000, sent as 4095 - 3000";
        EXPECT_EQ(f.si->light.channel[0].llcPrevLevel, f.si->light.channel[0].llcLevel);
        // Any report sent at switch-on carries 1, and the ones at switch-off below carry 0.
        for (const char* report : {"ZOOMPOS_REPORT", "TURRETPOS_REPORT"}) {
            for (const auto& p : f.params(report)) EXPECT_EQ(p, std::vector<uint8_t>{1}) << report;
        }

        f.forget();
        EXPECT_EQ(wezen_inst_off(f.si), NO_ERROR);
        EXPECT_EQ(f.sent(), c.off);
        EXPECT_EQ(f.params("PZT_POWER"), Params{{0}});
        for (const char* report : {"ZOOMPOS_REPORT", "TURRETPOS_REPORT"}) {
            for (const auto& p : f.params(report)) EXPECT_EQ(p, std::vector<uint8_t>{0}) << report;
        }
        EXPECT_EQ(f.messages.text(), f.time_line("Instrument off"));
        EXPECT_TRUE(f.port_open()) << "Wezen leaves its port open";
    }
}

// Without a focus drive, switch-on skips the drive commands but still checks the PZT and the
// supplies. Switch-off still powers the PZT down.
TEST(WezenOnOff, NoFocusDrive) {
    WezenFamily f(kHamal);
    EXPECT_EQ(wezen_inst_on(f.si), NO_ERROR) << f.messages.text();
    EXPECT_EQ(f.sent(), (kStartCommands + Names{"PZT_CHK", "POWER_CHK", "LLC_SET"}));
    EXPECT_EQ(f.messages.text(), f.time_line("Instrument on"));
    EXPECT_EQ(f.clock.elapsed_us(), 0u);
    EXPECT_EQ(f.si->instr.pifocMode, 0);
    f.forget();
    EXPECT_EQ(wezen_inst_off(f.si), NO_ERROR);
    EXPECT_EQ(f.sent(), (Names{"LLC_SET", "PZT_POWER"}));
}

// PZT type from version 4, the expansion board from 5, the reports from 14.
TEST(WezenOnOff, VersionGates) {
    struct Case {
        uint8_t version;
        bool pztType, expansion, reports;
    };
    // Versions sit on each side of each gate (3/4, 4/5, 13/14), plus the largest byte value.
    const Case cases[] = {
        {3, false, false, false}, {4, true, false, false}, {5, true, true, false},
        {13, true, true, false},  {14, true, true, true},  {255, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        WezenFamily f(kMirach, c.version);
        f.si->zoom = 1;
        f.si->turret = 2;
        ASSERT_EQ(wezen_inst_on(f.si), NO_ERROR) << f.messages.text();
        const Names sent = f.sent();
        // Checks only that a command is present, not where it falls in the order.
        const auto has = [&](const char* name) { return std::find(sent.begin(), sent.end(), name) != sent.end(); };
        EXPECT_EQ(has("PZT_TYPE"), c.pztType);
        EXPECT_EQ(has("EXPANSION_BD"), c.expansion);
        EXPECT_EQ(has("ZOOMPOS_REPORT"), c.reports);
        EXPECT_EQ(has("TURRETPOS_REPORT"), c.reports);
        f.forget();
        ASSERT_EQ(wezen_inst_off(f.si), NO_ERROR);
        // Switch-off is LLC_SET and PZT_POWER, followed by the two reports when they are gated on.
        EXPECT_EQ(f.sent().size(), c.reports ? 4u : 2u);
    }
}

// +200 V in 159..228 with a focus drive; out of range the line and
// ERR_INST_POWER without the failure line, the port open, no ramp set.
TEST(WezenOnOff, HighVoltageRange) {
    // Readings just outside and just inside each end of 159..228.
    for (const uint8_t reading : {158, 159, 228, 229}) {
        SCOPED_TRACE(static_cast<int>(reading));
        WezenFamily f(kMerak);
        f.value("ADC_P200", {reading});
        const bool good = reading >= 159 && reading <= 228;
        EXPECT_EQ(wezen_inst_on(f.si), good ? NO_ERROR : ERR_INST_POWER);
        if (!good) {
            EXPECT_EQ(f.messages.text(),
                      "+200 PS test value " + std::to_string(reading) + " out of range [159,228]\n");
            // The +200 V read is the last command, so no light level follows a failed supply test.
            EXPECT_EQ(f.sent().back(), "ADC_P200_READ");
        }
        EXPECT_TRUE(f.port_open());
    }
}

// Without a PIFOC record these system types are refused with ERR_WRONG_SYSTEM_TYPE even on board
// 3, so this check runs before the board check. Nothing is sent and the port is never opened.
TEST(WezenOnOff, NoPifocInfoBeforeAnyTraffic) {
    for (const int32_t system : {5, 7, 11, 13, 20}) {
        for (const int32_t board : {1, 3}) {
            SCOPED_TRACE(std::to_string(system) + "/" + std::to_string(board));
            WezenFamily f(system);
            f.si->instrBdType = board;
            EXPECT_EQ(wezen_inst_on(f.si), ERR_WRONG_SYSTEM_TYPE);
            EXPECT_EQ(f.messages.text(), "No pifoc info\nwezen_inst_on failed: ERR_WRONG_SYSTEM_TYPE\n");
            EXPECT_TRUE(f.sent().empty());
            EXPECT_FALSE(f.port_open());
        }
    }
    // With a system that passes that check, board 3 is refused by switch-on, switch-off and the
    // power check alike, all before any traffic.
    WezenFamily f(kMerak);
    f.si->instrBdType = 3;
    EXPECT_EQ(wezen_inst_on(f.si), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(f.messages.text(), "wezen_inst_on failed: ERR_WRONG_INSTR_BOARD\n");
    EXPECT_TRUE(f.sent().empty());
    EXPECT_EQ(wezen_inst_off(f.si), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(wezen_power_check(f.si, true), ERR_WRONG_INSTR_BOARD);
    EXPECT_TRUE(f.sent().empty());
}

// A failing step prints the failure line and leaves the port open.
TEST(WezenOnOff, FailuresLeaveThePortOpen) {
    struct Case {
        const char* name;
        const char* value;
        std::vector<uint8_t> bytes;
        int32_t result;
        std::string lines;
    };
    // Each case sets one simulator value and expects its error line, then the failure line. The
    // supply case also prints the +12 V reading that is out of its range.
    const Case cases[] = {
        {"board error", "SYSERR", {12}, ERR_HW_FAIL, "Error: No LCA installed\nwezen_inst_on failed: ERR_HW_FAIL\n"},
        {"PZT", "PZT_CHK", {3}, ERR_PZT_GROUND_FAULT,
         "Error: PZT ground fault\nwezen_inst_on failed: ERR_PZT_GROUND_FAULT\n"},
        {"supply", "POWER_CHK", {5}, ERR_INST_POWER,
         "Error: Under voltage +12 volt power supply\n+12V PS test value 128 out of range [197,210]\n"
         "wezen_inst_on failed: ERR_INST_POWER\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WezenFamily f(kMerak);
        f.value(c.value, c.bytes);
        EXPECT_EQ(wezen_inst_on(f.si), c.result);
        EXPECT_EQ(f.messages.text(), c.lines);
        EXPECT_TRUE(f.port_open());
    }
}

// The PZT check before the supplies; with recover a stack or ground fault
// powers the PZT again, a PIFOC held at 0 meanwhile and put back after.
TEST(WezenPowerCheck, RecoverWithThePifocLevels) {
    struct Case {
        const char* name;
        int32_t system;
        uint8_t pztByte;
        bool recover;
        int32_t result;
        Names sent;
        Params levels;
        std::string lines;
    };
    // PZT bytes 2 and 3 give stack and ground faults, byte 1 gives a turret timeout and byte 0
    // passes on to POWER_CHK. Only the faults with recover on send PZT_POWER, and only the PIFOC
    // system wraps it in levels 0 and 1234 (0x04D2). After a fault POWER_CHK is never sent.
    const Case cases[] = {
        {"good", kBellatrix, 0, true, NO_ERROR, {"PZT_CHK", "POWER_CHK"}, {}, ""},
        {"stack fault", kBellatrix, 2, false, ERR_PZT_STACK_FAULT, {"PZT_CHK"}, {}, "Error: PZT stack fault\n"},
        {"stack fault recovered", kBellatrix, 2, true, ERR_PZT_STACK_FAULT,
         {"PZT_CHK", "PIFOC_LEVEL", "PZT_POWER", "PIFOC_LEVEL"}, {{0, 0}, {0x04, 0xD2}}, "Error: PZT stack fault\n"},
        {"ground fault recovered", kBellatrix, 3, true, ERR_PZT_GROUND_FAULT,
         {"PZT_CHK", "PIFOC_LEVEL", "PZT_POWER", "PIFOC_LEVEL"}, {{0, 0}, {0x04, 0xD2}}, "Error: PZT ground fault\n"},
        {"other drive", kMerak, 3, true, ERR_PZT_GROUND_FAULT, {"PZT_CHK", "PZT_POWER"}, {},
         "Error: PZT ground fault\n"},
        {"not a PZT fault", kBellatrix, 1, true, ERR_TURRET_TIMEOUT, {"PZT_CHK"}, {},
         "Error: Motor movement has timed out\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WezenFamily f(c.system);
        // The level the recovery is expected to restore: 1234 goes out as the bytes 0x04, 0xD2.
        sb_need_pifoc_info(*f.si)->run.level = 1234;
        // Without switch-on, the PIFOC mode is taken from the system's traits so the check knows
        // whether levels apply.
        f.si->instr.pifocMode = system_traits(c.system).pifocMode;
        ASSERT_EQ(ur_initUZ(f.si), NO_ERROR);
        f.value("PZT_CHK", {c.pztByte});
        EXPECT_EQ(wezen_power_check(f.si, c.recover), c.result);
        EXPECT_EQ(f.sent(), c.sent);
        EXPECT_EQ(f.params("PIFOC_LEVEL"), c.levels);
        EXPECT_EQ(f.messages.text(), c.lines);
        // Only the recovered PIFOC cases wait, 131 ms in all.
        if (c.levels.size() == 2) {
            EXPECT_EQ(f.clock.elapsed_us(), 131'000u) << "settled at level 0 only";
        }
    }
}

// --- the turret ---

std::atomic<int> g_idle_calls{0};
// The idle hook installed by the turret fixture. The tests count one call per position read.
void count_idle() { ++g_idle_calls; }

// Each test starts with a one-turret system on the default version, a zero idle count and only the
// idle hook set. The destructor removes the hooks so later tests run without them.
class WezenTurret : public ::testing::Test {
protected:
    WezenTurret() {
        f.si->turret = 1;
        EXPECT_EQ(ur_initUZ(f.si), NO_ERROR);
        g_idle_calls = 0;
        u_app_hooks_set(AppHooks{nullptr, nullptr, count_idle});
    }
    ~WezenTurret() override { u_app_hooks_reset(); }
    // The simulator reports the motor as arrived after this many position reads.
    void settle_after(uint32_t polls) {
        f.sim.with_state([&](BoardState& s) { s.settlePolls = polls; });
    }
    WezenFamily f{kMerak};
};

// Three reads 250 ms apart give 750 ms and three idle calls. The move's last byte is the target 4,
// and turretPos takes it once the motor arrives.
TEST_F(WezenTurret, ArrivesAfterSomeReads) {
    settle_after(3);
    EXPECT_EQ(wezen_move_turret(f.si, 4), NO_ERROR);
    EXPECT_EQ(f.sent(), (Names{"MOTOR_MOVE", "MOTOR_READ", "MOTOR_READ", "MOTOR_READ"}));
    EXPECT_EQ(f.params("MOTOR_MOVE"), (Params{{0, 2, 4}}));
    EXPECT_EQ(f.si->instr.turretPos, 4);
    EXPECT_EQ(f.clock.elapsed_us(), 750'000u);
    EXPECT_EQ(g_idle_calls.load(), 3);
}

// After eight reads the move gives up with ERR_MOVE_TURRET and leaves turretPos at its old 2.
TEST_F(WezenTurret, NeverArrives) {
    f.si->instr.turretPos = 2;
    settle_after(kelm::sim::kNeverSettles);
    EXPECT_EQ(wezen_move_turret(f.si, 5), ERR_MOVE_TURRET);
    EXPECT_EQ(f.sent(), Names{"MOTOR_MOVE"} + Names(8, "MOTOR_READ"));
    EXPECT_EQ(f.clock.elapsed_us(), 2'000'000u) << "eight reads 250 ms apart";
    EXPECT_EQ(g_idle_calls.load(), 8);
    EXPECT_EQ(f.si->instr.turretPos, 2);
}

// Each refusal comes from checking the arguments and the system info before the board is touched.
// The cases change f.si in turn, so later cases inherit earlier boards and turrets.
TEST_F(WezenTurret, RefusesBeforeSending) {
    struct Case {
        int32_t board, turret, position, result;
    };
    const Case cases[] = {
        {1, 1, 0, ERR_PARAM_OUT_OF_RANGE}, {1, 1, 6, ERR_PARAM_OUT_OF_RANGE}, {1, 2, -1, ERR_PARAM_OUT_OF_RANGE},
        {1, 0, 3, ERR_INVALID_PARAM},      {1, -1, 3, ERR_INVALID_PARAM},     {3, 1, 3, ERR_WRONG_INSTR_BOARD},
        {6, 1, 3, ERR_WRONG_INSTR_BOARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + "/" + std::to_string(c.turret) + "/" + std::to_string(c.position));
        f.si->instrBdType = c.board;
        f.si->turret = c.turret;
        EXPECT_EQ(wezen_move_turret(f.si, c.position), c.result);
    }
    EXPECT_TRUE(f.sent().empty());
    // A null system info is refused before anything else.
    EXPECT_EQ(wezen_move_turret(nullptr, 3), ERR_SYS_INFO_NOT_AVAIL);
}

// With answers refused, the move goes out three times and ERR_UZ_RECV_FAILED is returned. No
// MOTOR_READ follows.
TEST_F(WezenTurret, BoardErrorsAreReturned) {
    settle_after(kelm::sim::kNeverSettles);
    f.sim.nak_next(3 + 3);  // the move, then the first read
    EXPECT_EQ(wezen_move_turret(f.si, 3), ERR_UZ_RECV_FAILED);
    EXPECT_EQ(f.sent(), Names(3, "MOTOR_MOVE"));
}

}  // namespace
