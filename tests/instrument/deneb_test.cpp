// The Deneb family end to end against the board simulator: switch-on and
// switch-off byte for byte with the commands in order, the lock result
// passed over, the failures closing the port, the supply check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "instrument/deneb.h"
#include "tests/instrument/serial_family_fixture.h"

namespace {

using family_test::Names;
using family_test::operator+;
using family_test::SerialFamily;
using kelm::sim::BoardReply;
using kelm::sim::BoardRequest;
using kelm::sim::BoardState;
using Params = std::vector<std::vector<uint8_t>>;

// System number given to every SerialFamily in this file, together with the board number 6.
constexpr int32_t kDenebSystem = 15;

// The full command list of a successful switch-on: the common start, then the Deneb's three
// commands in this order.
const Names kOn = family_test::kStartCommands + Names{"LOCK_POS", "SHUTTER_STATE", "POWER_CHK"};

// Replaces the simulated board's handler for `command` with one that answers NAK whatever the
// board state is, so every later send of that command fails.
void refuse(SerialFamily& f, const char* command) {
    f.sim.with_model([&](kelm::sim::BoardModel& m) {
        m.on(command, [](BoardState&, const BoardRequest&) { return BoardReply::nak(); });
    });
}

TEST(DenebFamily, SwitchesOnAndOff) {
    SerialFamily f(6, kDenebSystem);
    // A nonzero light mode, so the check below proves that the switch-on sets it back to 0.
    f.si->light.channel[0].llcMode = 1;
    EXPECT_EQ(deneb_inst_on(f.si), NO_ERROR) << f.messages.text();
    EXPECT_EQ(f.sent(), kOn);
    // LOCK_POS goes out with the single byte 3 and SHUTTER_STATE with 1; switch-off sends
    // SHUTTER_STATE again with 0.
    EXPECT_EQ(f.params("LOCK_POS"), Params{{3}});
    EXPECT_EQ(f.params("SHUTTER_STATE"), Params{{1}});
    EXPECT_EQ(f.messages.text(), f.ramps.no_ramps_lines() + f.time_line("Instrument on"));
    EXPECT_EQ(f.si->instr.pifocMode, 2);
    EXPECT_EQ(f.si->instr.largeApAvailable, 0);
    EXPECT_EQ(f.si->light.channel[0].llcMode, 0);
    EXPECT_TRUE(sb_handle_is_open(f.si->link.boardPort));

    // Requests and messages are emptied so the switch-off checks see only switch-off traffic.
    f.sim.clear_requests();
    f.messages.clear();
    EXPECT_EQ(deneb_inst_off(f.si), NO_ERROR);
    EXPECT_EQ(f.sent(), Names{"SHUTTER_STATE"});
    EXPECT_EQ(f.params("SHUTTER_STATE"), Params{{0}});
    EXPECT_EQ(f.messages.text(), "Disabling shutter gate\n" + f.time_line("Instrument off"));
    EXPECT_FALSE(sb_handle_is_open(f.si->link.boardPort));
}

TEST(DenebFamily, LockResultIsNotExamined) {
    SerialFamily f(6, kDenebSystem);
    // With LOCK_POS answered NAK, the command is sent three times in all. The switch-on still goes
    // on to SHUTTER_STATE and POWER_CHK and returns NO_ERROR.
    refuse(f, "LOCK_POS");
    EXPECT_EQ(deneb_inst_on(f.si), NO_ERROR);
    EXPECT_EQ(f.sent(), (family_test::kStartCommands + Names(3, "LOCK_POS") + Names{"SHUTTER_STATE", "POWER_CHK"}));
    EXPECT_TRUE(f.messages.text().ends_with(f.time_line("Instrument on")));
}

TEST(DenebFamily, FailuresCloseThePort) {
    // One failure of deneb_inst_on per case, either a board value forced to `byte` or a command
    // refused. `lines` is the whole message output, ending with the function's error line.
    struct Case {
        const char* name;
        const char* value;  // a named value to set to `byte`, or null
        uint8_t byte;
        const char* refused;  // a command answered with NAK, or null
        int32_t result;
        std::string lines;
    };
    const Case cases[] = {
        {"board error", "SYSERR", 11, nullptr, ERR_HW_FAIL, "Error: LCA early done\ndeneb_inst_on: ERR_HW_FAIL\n"},
        {"shutter", nullptr, 0, "SHUTTER_STATE", ERR_UZ_RECV_FAILED,
         "ur_writeUZ failed: cmd=DENEB_SHUTTER_STATE_CMD\ndeneb_inst_on: ERR_UZ_RECV_FAILED\n"},
        {"supply", "POWER_CHK", 3, nullptr, ERR_INST_POWER,
         "Error: Over voltage +15 volt power supply\n+15V PS test value 128 out of range [215,231]\n"
         "deneb_inst_on: ERR_INST_POWER\n"},
    };
    // A fresh SerialFamily per case, so no forced value or refusal carries over to the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialFamily f(6, kDenebSystem);
        if (c.value != nullptr) f.value(c.value, {c.byte});
        if (c.refused != nullptr) refuse(f, c.refused);
        EXPECT_EQ(deneb_inst_on(f.si), c.result);
        EXPECT_EQ(f.messages.text(), c.lines);
        // Whichever step fails, the switch-on closes the board port before it returns.
        EXPECT_FALSE(sb_handle_is_open(f.si->link.boardPort));
    }
}

// Unlike a failed switch-on, a refused SHUTTER_STATE at switch-off returns the error and leaves
// the port open.
TEST(DenebFamily, ShutterFailureAtSwitchOffKeepsThePort) {
    SerialFamily f(6, kDenebSystem);
    ASSERT_EQ(deneb_inst_on(f.si), NO_ERROR);
    refuse(f, "SHUTTER_STATE");
    f.messages.clear();
    EXPECT_EQ(deneb_inst_off(f.si), ERR_UZ_RECV_FAILED);
    EXPECT_EQ(f.messages.text(), "Disabling shutter gate\nur_writeUZ failed: cmd=DENEB_SHUTTER_STATE_CMD\n");
    EXPECT_TRUE(sb_handle_is_open(f.si->link.boardPort));
}

TEST(DenebFamily, PowerCheckIsTheCommonRule) {
    SerialFamily f(6, kDenebSystem);
    // Only ur_initUZ runs before the check, so sent() holds just the check's own two commands.
    ASSERT_EQ(ur_initUZ(f.si), NO_ERROR);
    // With POWER_CHK answering 6, the check goes on to read ADC_N15. Its 30 lies outside [7,22],
    // which gives ERR_INST_POWER.
    f.value("POWER_CHK", {6});
    f.value("ADC_N15", {30});
    EXPECT_EQ(deneb_power_check(f.si), ERR_INST_POWER);
    EXPECT_EQ(f.sent(), (Names{"POWER_CHK", "ADC_N15_READ"}));
    EXPECT_EQ(f.messages.text(),
              "Error: Under voltage -15 volt power supply\n-15V PS test value 30 out of range [7,22]\n");
}

}  // namespace
