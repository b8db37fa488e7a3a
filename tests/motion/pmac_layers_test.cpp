// The PMAC backend's layers against the simulator: the device table, the
// variable maps and access functions, the output drain, the action
// handshake, the connection and the board's interrupt signal.
#include <cstring>

#include "motion/backends/pmac_common.h"
#include "motion/mc_backend.h"
#include "motion/mc_ops.h"
#include "motion/pmac_bind.h"
#include "motion/pmac_vars.h"
#include "platform/event.h"
#include "pmac_fixture.h"
#include "util/dev_table.h"

namespace {

using kelm::PmacMap;
using kelm::PmacVersion;
namespace id = kelm::pmac_id;

// --- the device table ---

TEST_F(PmacTest, TwoRecordsShareOneDevice) {
    // A second record on the same device word shares the one open device.
    McInfo* second = fresh_info();
    ASSERT_EQ(open("PMAC1"), NO_ERROR);
    ASSERT_EQ(open("PMAC1", second), NO_ERROR);
    const std::string log = sim_->call_log();
    // The device table counts users, so the board is opened once for both records and both get the
    // same handle.
    EXPECT_EQ(count(log, "OpenPmacDevice(1)"), 1) << log;
    EXPECT_EQ(info_->handle, second->handle);
    // The handle is the device number XORed with a constant, the same scheme DeviceWords checks
    // through MC_PMAC_HANDLE_KEY.
    EXPECT_EQ(info_->handle, intptr_t{1} ^ 0x504D4143);
    // The first close leaves the device open for the other record, and is
    // a success that closes the record.
    EXPECT_EQ(mc_close_comm_pmac(info_), NO_ERROR);
    EXPECT_EQ(info_->handle, MC_HANDLE_CLOSED);
    EXPECT_EQ(count(calls(), "ClosePmacDevice"), 0);
    EXPECT_EQ(mc_close_comm_pmac(second), NO_ERROR);
    EXPECT_EQ(count(calls(), "ClosePmacDevice(1)"), 1);
    // Once the last user has closed, device 1 has no entry left and a further close reports it as
    // not opened.
    EXPECT_EQ(mc_pmac_close_device(1), ERR_PMAC_DEVICE_NOT_OPENED);
    // The library stays loaded after the last close.
    EXPECT_NE(kelm::pmac(), nullptr);
}

TEST_F(PmacTest, ThreeDevicesAtMost) {
    // Three devices fill the table, so a fourth open is refused.
    for (int32_t d : {0, 1, 2}) ASSERT_EQ(mc_pmac_open_device(d), NO_ERROR) << d;
    EXPECT_EQ(mc_pmac_open_device(3), ERR_PMAC_TOO_MANY_PMAC_BOARDS);
    // Closing while another device remains open returns ERR_PMAC_DEVICE_STILL_OPEN yet frees the
    // slot, as the later open of device 3 shows; only closing the last open device returns
    // NO_ERROR.
    EXPECT_EQ(mc_pmac_close_device(0), ERR_PMAC_DEVICE_STILL_OPEN);
    EXPECT_EQ(mc_pmac_close_device(1), ERR_PMAC_DEVICE_STILL_OPEN);
    EXPECT_EQ(mc_pmac_open_device(3), NO_ERROR);
    EXPECT_EQ(mc_pmac_close_device(3), ERR_PMAC_DEVICE_STILL_OPEN);
    EXPECT_EQ(mc_pmac_close_device(2), NO_ERROR);
}

TEST_F(PmacTest, OpenAndCloseFailures) {
    preset("open_fails", "1");
    EXPECT_EQ(mc_pmac_open_device(1), ERR_PMAC_OPEN_DEVICE);
    EXPECT_TRUE(said("Failed to open PMAC Device 1\n")) << messages_.text();
    // The word-level open maps the device failure to ERR_MC_COMM and logs the underlying code.
    EXPECT_EQ(open("PMAC1"), ERR_MC_COMM);
    EXPECT_TRUE(said("mc_open_comm_pmac() error opening PMAC1 err=343\n")) << messages_.text();
    // Device 0 still opens while the preset stays in place.
    ASSERT_EQ(open("PMAC0"), NO_ERROR);
    // An injected close failure is reported, and the record keeps its handle so it can be closed
    // again.
    ASSERT_TRUE(sim_->inject_fault("ClosePmacDevice", 0, 1));
    EXPECT_EQ(mc_close_comm_pmac(info_), ERR_PMAC_CLOSE_DEVICE);
    EXPECT_TRUE(said("Failed to close PMAC Device 0\n")) << messages_.text();
    EXPECT_NE(info_->handle, MC_HANDLE_CLOSED);  // a retry closes it
    EXPECT_EQ(mc_close_comm_pmac(info_), NO_ERROR);
}

TEST_F(PmacTest, FirstOpenCopiesTheSavedEnables) {
    // At 3.0 the saved word M1008 exists; with it preset to 2, the first open writes I64 and P93
    // as 0 and P87 as 1.
    preset("version", "0,3.0");
    preset("long", "0,M1008,2");
    ASSERT_EQ(mc_pmac_open_device(0), NO_ERROR);
    std::string log = calls();
    EXPECT_NE(log.find("PmacSetVariableLong(0, I64, 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("PmacSetVariableLong(0, P93, 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("PmacSetVariableLong(0, P87, 1)"), std::string::npos) << log;
    PmacVersion v;
    // The version read at open is kept per device.
    ASSERT_TRUE(kelm::pmac_device_version(0, &v));
    EXPECT_EQ(v.major, 3);
    EXPECT_EQ(v.minor, 0);
    // Below 3.0 the board has no saved enables.
    preset("version", "1,2.4");
    ASSERT_EQ(mc_pmac_open_device(1), NO_ERROR);
    log = calls();
    EXPECT_EQ(log.find("M1008"), std::string::npos) << log;
    // Device 0 is still open, so closing device 1 reports that although it frees device 1.
    EXPECT_EQ(mc_pmac_close_device(1), ERR_PMAC_DEVICE_STILL_OPEN);
    EXPECT_EQ(mc_pmac_close_device(0), NO_ERROR);
    log = calls();
    // The closes read M1008 back and end device 0's interrupt handling.
    EXPECT_NE(log.find("PmacGetVariableLong(0, M1008"), std::string::npos) << log;
    EXPECT_NE(log.find("PmacINTRTerminate(0)"), std::string::npos) << log;
}

// --- the variable maps ---

TEST(PmacMaps, VariablesByVersion) {
    // Each case names a map, an identifier, a motor, a board version, the expected error and, on
    // success, the variable's letter and number.
    struct Case {
        PmacMap map;
        int32_t id;
        int32_t motor;
        PmacVersion version;
        int32_t err;
        const char* variable;
    };
    // The rows show variables that appear from a version on (general 56 at 2.2, 60 at 3.0, 63 at
    // 3.2), interrupt 8 renamed per version range, motor variables numbered by motor (67 on motor
    // 8 is P867) with motors outside 1 to 8 refused, and identifiers with no entry reported as not
    // defined.
    const Case cases[] = {
        {PmacMap::action, 6, 1, {1, 0}, NO_ERROR, "P953"},
        {PmacMap::general, 48, 1, {1, 0}, NO_ERROR, "I64"},
        {PmacMap::general, 56, 1, {2, 1}, ERR_MC_WRONG_VERSION, ""},
        {PmacMap::general, 56, 1, {2, 2}, NO_ERROR, "P73"},
        {PmacMap::general, 57, 1, {2, 4}, NO_ERROR, "P74"},
        {PmacMap::general, 60, 1, {2, 4}, ERR_MC_WRONG_VERSION, ""},
        {PmacMap::general, 60, 1, {3, 0}, NO_ERROR, "P86"},
        {PmacMap::general, 63, 1, {3, 0}, ERR_MC_WRONG_VERSION, ""},
        {PmacMap::general, 63, 1, {3, 2}, NO_ERROR, "M987"},
        {PmacMap::interrupt, 8, 1, {1, 0}, ERR_MC_WRONG_VERSION, ""},
        {PmacMap::interrupt, 8, 1, {2, 1}, NO_ERROR, "M113"},
        {PmacMap::interrupt, 8, 1, {2, 2}, NO_ERROR, "M113"},
        {PmacMap::interrupt, 8, 1, {2, 4}, NO_ERROR, "M513"},
        {PmacMap::interrupt, 8, 1, {3, 0}, NO_ERROR, "M813"},
        {PmacMap::interrupt, 8, 1, {3, 2}, NO_ERROR, "M813"},
        {PmacMap::interrupt, 9, 1, {1, 0}, ERR_MC_WRONG_VERSION, ""},
        {PmacMap::interrupt, 9, 1, {2, 1}, NO_ERROR, "M1002"},
        {PmacMap::configuration, 15, 1, {2, 4}, ERR_MC_WRONG_VERSION, ""},
        {PmacMap::configuration, 15, 1, {3, 0}, NO_ERROR, "M1008"},
        {PmacMap::configuration, 2, 1, {1, 0}, NO_ERROR, "P5"},
        {PmacMap::motor, 118, 3, {2, 1}, ERR_MC_WRONG_VERSION, ""},
        {PmacMap::motor, 118, 3, {2, 2}, NO_ERROR, "M397"},
        {PmacMap::motor, 67, 8, {1, 0}, NO_ERROR, "P867"},
        {PmacMap::motor, 42, 2, {1, 0}, NO_ERROR, "I216"},
        {PmacMap::motor, 14, 1, {3, 2}, NO_ERROR, "M145"},
        {PmacMap::motor, 67, 0, {3, 2}, ERR_PARAM_OUT_OF_RANGE, ""},
        {PmacMap::motor, 67, 9, {3, 2}, ERR_PARAM_OUT_OF_RANGE, ""},
        {PmacMap::motor_config, 49, 1, {0, 9}, ERR_MC_WRONG_VERSION, ""},
        {PmacMap::motor_config, 49, 1, {1, 0}, NO_ERROR, "P182"},
        {PmacMap::motor_config, 1, 5, {1, 0}, NO_ERROR, "P501"},
        {PmacMap::joystick, 1, 1, {1, 0}, NO_ERROR, "P72"},
        {PmacMap::general, 62, 1, {3, 2}, ERR_MC_VAR_NOT_DEFINED, ""},
        {PmacMap::motor, 200, 1, {3, 2}, ERR_MC_VAR_NOT_DEFINED, ""},
    };
    for (const Case& c : cases) {
        kelm::PmacVariable v;
        SCOPED_TRACE(std::to_string(static_cast<int>(c.map)) + "/" + std::to_string(c.id) + " at " +
                     std::to_string(c.version.major) + "." + std::to_string(c.version.minor));
        // ASSERT ends the loop at the first wrong error, so a later row never reads v unset;
        // SCOPED_TRACE names the row.
        ASSERT_EQ(kelm::pmac_map_variable(c.map, c.id, c.motor, c.version, &v), c.err);
        if (c.err == NO_ERROR) {
            EXPECT_EQ(std::string(1, v.letter) + std::to_string(v.number), c.variable);
        }
    }
}

TEST_F(PmacTest, AccessChecksKindTypeIdentifierAndMotor) {
    int32_t value = 0;
    double d = 0;
    // Each refusal here, whether an unopened record or a wrong kind, variable type, identifier or
    // motor, is made before any call reaches the simulator, as the empty log at the end shows.
    EXPECT_EQ(mc_pmac_get_general_var_long(info_, id::kResult, &value), ERR_MC_NOT_AVAIL);
    ASSERT_EQ(open(), NO_ERROR);
    info_->kind = MC_KIND_PXX;
    EXPECT_EQ(mc_pmac_get_general_var_long(info_, id::kResult, &value), ERR_MC_WRONG_MC);
    info_->kind = MC_KIND_PMAC;
    messages_.clear();
    EXPECT_EQ(mc_pmac_get_motor_var_long(info_, id::kPosition, 1, &value), ERR_PMAC_WRONG_VAR_TYPE);
    EXPECT_TRUE(said("mc_pmac_get_motor_var_long() failed - ERR_PMAC_WRONG_VAR_TYPE\n")) << messages_.text();
    EXPECT_EQ(mc_pmac_put_motor_var_double(info_, id::kMoveMode, 1, 1.0), ERR_PMAC_WRONG_VAR_TYPE);
    EXPECT_EQ(mc_pmac_get_config_var_long(info_, 0, &value), ERR_PMAC_WRONG_VAR_TYPE);
    EXPECT_EQ(mc_pmac_get_general_var_long(info_, 62, &value), ERR_MC_VAR_NOT_DEFINED);
    EXPECT_EQ(mc_pmac_get_motor_var_double(info_, id::kPosition, 0, &d), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mc_pmac_get_motor_var_double(info_, id::kPosition, 9, &d), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(calls().find("Variable"), std::string::npos);
    // A get passes the caller's value as the default.
    value = 4321;
    // Motor 3's axis error is P358; with nothing preset there the simulator hands back the
    // default, so the value stays 4321.
    EXPECT_EQ(mc_pmac_get_motor_var_long(info_, id::kAxisError, 3, &value), NO_ERROR);
    EXPECT_EQ(value, 4321);
    EXPECT_NE(calls().find("PmacGetVariableLong(0, P358, 4321)"), std::string::npos);
    // Texts are the long's four bytes, lowest first.
    preset("long", "0,P3,1145258561");  // "ABCD"
    char text[4] = {};
    // The four characters carry no terminator, so the check reads exactly four.
    EXPECT_EQ(mc_pmac_get_config_var_string(info_, 0, text), NO_ERROR);
    EXPECT_EQ(std::string(text, 4), "ABCD");
    // A board below 2.2 has no clamp bits.
    info_->boardMajor = 2;
    info_->boardMinor = 1;
    EXPECT_EQ(mc_pmac_put_general_var_long(info_, id::kClampBits, 1), ERR_MC_WRONG_VERSION);
}

// --- the output drain ---

TEST_F(PmacTest, DrainSetsTheStateAndAcknowledgesByVersion) {
    struct Case {
        const char* version;
        const char* ack;  // null: no acknowledge variable
    };
    // The acknowledge variable is interrupt 8 of the map table: none at 1.0, M113 at 2.1, M513 at
    // 2.4, M813 from 3.0.
    const Case cases[] = {{"1.0", nullptr}, {"2.1", "M113"}, {"2.4", "M513"}, {"3.0", "M813"}, {"3.2", "M813"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case resets the simulator and reopens, since the version is read at open.
        sim_->reset();
        preset("version", std::string("0,") + c.version);
        ASSERT_EQ(open(), NO_ERROR);
        info_->state = MC_STATE_READY;
        // Three output lines wait on device 0; the code 3 among them sets the reset state when the
        // variable access drains the output first.
        preset("output", "0,65,3,66");
        int32_t value = 0;
        ASSERT_EQ(mc_pmac_get_general_var_long(info_, id::kResult, &value), NO_ERROR);
        EXPECT_EQ(info_->state, MC_STATE_RESET);
        const std::string log = calls();
        // All three lines are read in one pass, and that pass is acknowledged once.
        EXPECT_EQ(count(log, "PmacGetLineA(0, 2)"), 3) << log;
        if (c.ack != nullptr) {
            EXPECT_EQ(count(log, std::string("PmacSetVariableLong(0, ") + c.ack + ", 0)"), 1) << log;
        } else {
            EXPECT_EQ(log.find("PmacSetVariableLong"), std::string::npos) << log;
        }
        // Closing lets the next case open the device anew.
        ASSERT_EQ(mc_close_comm_pmac(info_), NO_ERROR);
    }
}

TEST_F(PmacTest, DrainReadsPassesOf1024) {
    preset("version", "0,3.2");
    ASSERT_EQ(open(), NO_ERROR);
    // 1500 repeated lines and a final 5 exceed one 1024-line pass, and the 5 read last sets the
    // emergency stop state.
    preset("output_repeat", "0,65,1500");
    preset("output", "0,5");
    ASSERT_EQ(mc_pmac_command(info_, "I10"), NO_ERROR);
    EXPECT_EQ(info_->state, MC_STATE_ESTOP);
    const std::string log = calls();
    EXPECT_EQ(count(log, "PmacGetLineA(0, 2)"), 1501);
    // One acknowledge per pass that read something: 1024, then 477.
    EXPECT_EQ(count(log, "PmacSetVariableLong(0, M813, 0)"), 2) << log.substr(log.size() - 300);
    // The command itself goes out through PmacGetResponseA with a reply size of 1024.
    EXPECT_NE(log.find("PmacGetResponseA(0, 1024, \"I10\")"), std::string::npos);
}

TEST_F(PmacTest, CommandReplyScan) {
    ASSERT_EQ(open(), NO_ERROR);
    // The reply's characters are copied out and also scanned for events, so the 5 sets the
    // emergency stop state; the next command shows the scan runs without a reply buffer too.
    preset("reply", "0,49,50,5");
    char reply[8] = {};
    ASSERT_EQ(mc_pmac_command(info_, "P1", reply, sizeof reply), NO_ERROR);
    EXPECT_STREQ(reply, "12\x05");
    EXPECT_EQ(info_->state, MC_STATE_ESTOP);
    preset("reply", "0,3");
    ASSERT_EQ(mc_pmac_command(info_, "P2"), NO_ERROR);
    EXPECT_EQ(info_->state, MC_STATE_RESET);
}

// --- the action handshake ---

TEST_F(PmacTest, ActionTakenAtOnceOrAfterPolls) {
    ASSERT_EQ(open(), NO_ERROR);
    // now_ms reads the shared virtual clock, so elapsed time counts only the waits the backend
    // takes.
    uint64_t start = now_ms();
    EXPECT_EQ(mc_pmac_run_action(info_, 14, 0, 0, 5000), NO_ERROR);
    EXPECT_EQ(now_ms() - start, 0u);
    const std::string log = calls();
    const size_t arm = log.find("PmacSetVariableLong(0, P952, 1)");
    const size_t flag = log.find("PmacSetVariableLong(0, P951, 0)");
    const size_t action = log.find("PmacSetVariableLong(0, P950, 14)");
    ASSERT_NE(action, std::string::npos) << log;
    // The handshake arms P952, clears the flag P951, and only then writes the action code to P950.
    EXPECT_LT(arm, flag);
    EXPECT_LT(flag, action);
    EXPECT_EQ(messages_.text(), "");

    // toggle_reads delays the toggle flag P953 by three reads; five reads over 750 ms fit a first
    // read at once and then waits of 250 ms.
    preset("toggle_reads", "3");
    start = now_ms();
    EXPECT_EQ(mc_pmac_run_action(info_, 9, 1, 0, 5000), NO_ERROR);
    EXPECT_EQ(now_ms() - start, 750u);
    EXPECT_EQ(count(calls(), "PmacGetVariableLong(0, P953"), 5);  // t0, then four polls
}

TEST_F(PmacTest, ActionTimesOutAfterItsPolls) {
    ASSERT_EQ(open(), NO_ERROR);
    // A stuck toggle never changes, so the wait runs to its full 1000 ms and reports both the
    // timeout and the flag's values.
    preset("toggle", "stuck");
    const uint64_t start = now_ms();
    EXPECT_EQ(mc_pmac_run_action(info_, 24, 0, 1, 1000), ERR_MC_RECV_TIMEOUT);
    EXPECT_EQ(now_ms() - start, 1000u);
    EXPECT_EQ(messages_.text(),
              "mc_pmac_run_action(24) failed - ERR_MC_RECV_TIMEOUT\n\t1000 msec\n"
              "mc_pmac_run_action(24) failed - Toggle Flag 1, 1\n");
}

TEST_F(PmacTest, ToggleZeroSendsNothingOrEndsThePoll) {
    ASSERT_EQ(open(), NO_ERROR);
    // With P953 at 0 the action is not sent at all: nothing is written and a message is logged,
    // yet the call returns NO_ERROR.
    preset("long", "0,P953,0");
    EXPECT_EQ(mc_pmac_run_action(info_, 4, 0, 1, 5000), NO_ERROR);
    EXPECT_EQ(calls().find("PmacSetVariableLong"), std::string::npos);
    EXPECT_EQ(messages_.text(), "mc_pmac_run_action(4) failed - Toggle Flag 0, 0\n");

    messages_.clear();
    preset("long", "0,P953,1");
    // A toggle that drops to zero after two reads ends the poll at 500 ms, before the busy word
    // P31, which busy_reads -1 would keep busy, is ever read.
    preset("toggle", "zero");
    preset("toggle_reads", "2");
    preset("busy_reads", "-1");
    const uint64_t start = now_ms();
    EXPECT_EQ(mc_pmac_run_action(info_, 4, 0, 1, 5000), NO_ERROR);
    EXPECT_EQ(now_ms() - start, 500u);
    // Ended without waiting for the busy word.
    EXPECT_EQ(calls().find("P31"), std::string::npos);
    EXPECT_EQ(messages_.text(), "");
}

TEST_F(PmacTest, BusyWaitGetsTheRemainingTime) {
    ASSERT_EQ(open(), NO_ERROR);
    // The toggle comes after two reads (500 ms), then the busy word clears on its fourth read,
    // three 250 ms waits later.
    preset("toggle_reads", "2");
    preset("busy_reads", "3");
    uint64_t start = now_ms();
    EXPECT_EQ(mc_pmac_run_action(info_, 14, 0, 1, 5000), NO_ERROR);
    EXPECT_EQ(now_ms() - start, 500u + 750u);
    EXPECT_EQ(count(calls(), "PmacGetVariableLong(0, P31"), 4);

    preset("busy_reads", "-1");
    start = now_ms();
    EXPECT_EQ(mc_pmac_run_action(info_, 14, 0, 1, 2000), ERR_MC_RECV_TIMEOUT);
    // 500 ms of polls, then 1500 ms: six reads of the busy word.
    EXPECT_EQ(count(calls(), "PmacGetVariableLong(0, P31"), 6);
    // Six reads 250 ms apart span 1250 ms, short of the 1500 ms the busy wait was given.
    EXPECT_EQ(now_ms() - start, 500u + 1250u);
    // Both the inner wait, with its share of the time, and the action, with its full limit, report
    // the timeout.
    EXPECT_EQ(messages_.text(),
              "mc_pmac_wait_for_action() failed - ERR_MC_RECV_TIMEOUT\n\t1500 msec\n"
              "mc_pmac_run_action(14) failed - ERR_MC_RECV_TIMEOUT\n\t2000 msec\n");
}

// --- the connection ---

TEST_F(PmacTest, DeviceWords) {
    // A word maps to a device: bare PMAC is 0, a trailing digit selects the device in either case,
    // and a plain number works too.
    const std::pair<const char*, int32_t> words[] = {{"PMAC", 0}, {"PMAC2", 2}, {"pmac2", 2}, {"3", 3}};
    for (const auto& [word, device] : words) {
        SCOPED_TRACE(word);
        ASSERT_EQ(open(word), NO_ERROR);
        EXPECT_EQ(info_->handle, intptr_t{device} ^ MC_PMAC_HANDLE_KEY);
        // pmac_device undoes the XOR to recover the number.
        EXPECT_EQ(kelm::pmac_device(info_), device);
        ASSERT_EQ(mc_close_comm_pmac(info_), NO_ERROR);
    }
}

TEST_F(PmacTest, OpenSetsHostModeAndTheInterruptsTheVersionHas) {
    preset("version", "0,2.4");
    ASSERT_EQ(mc_open_comm_pmac(nullptr, info_, "PMAC", 0), NO_ERROR);
    std::string log = sim_->call_log();
    EXPECT_EQ(info_->boardMajor, 2);
    EXPECT_EQ(info_->boardMinor, 4);
    // Open at 2.4 writes P12 as 0, clears the acknowledge M513, sets M1002 to 1 and registers the
    // board's signal, which leaves dataEvent set.
    EXPECT_NE(log.find("PmacSetVariableLong(0, P12, 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("PmacSetVariableLong(0, M513, 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("PmacSetVariableLong(0, M1002, 1)"), std::string::npos) << log;
    EXPECT_NE(log.find("PmacINTRFireEventInit(0, 223)"), std::string::npos) << log;
    EXPECT_NE(info_->dataEvent, nullptr);
    // The direct call skips open(), so the log mark is moved here to see only the close.
    log_mark_ = sim_->call_log().size();
    ASSERT_EQ(mc_close_comm_pmac(info_), NO_ERROR);
    log = calls();
    // Close undoes the open: M1002 back to 0, P12 back to 1, and the event freed.
    EXPECT_NE(log.find("PmacSetVariableLong(0, M1002, 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("PmacSetVariableLong(0, P12, 1)"), std::string::npos) << log;
    EXPECT_EQ(info_->dataEvent, nullptr);

    sim_->reset();
    preset("version", "0,1.0");
    ASSERT_EQ(mc_open_comm_pmac(nullptr, info_, "PMAC", 0), NO_ERROR);
    log = sim_->call_log();
    // At 1.0 neither interrupt variable exists in the map, so open touches neither.
    EXPECT_EQ(log.find("M1002"), std::string::npos) << log;
    EXPECT_EQ(log.find("M113"), std::string::npos) << log;
}

TEST_F(PmacTest, FailedRegistrationLeavesNoEvent) {
    // A failed signal registration does not fail the open; the record just has no event, and a
    // flush still reaches the library.
    ASSERT_TRUE(sim_->inject_fault("PmacINTRFireEventInit", 0, 1));
    ASSERT_EQ(open(), NO_ERROR);
    EXPECT_EQ(info_->dataEvent, nullptr);
    EXPECT_EQ(mc_flush_comm_pmac(info_), NO_ERROR);
    EXPECT_NE(calls().find("PmacFlush(0)"), std::string::npos);
}

TEST_F(PmacTest, ArmedFaultsComeBack) {
    ASSERT_EQ(open(), NO_ERROR);
    int32_t value = 0;
    // An injected fault makes the named library call return the given value; here the get reads
    // 99.
    ASSERT_TRUE(sim_->inject_fault("PmacGetVariableLong", 99, 1));
    EXPECT_EQ(mc_pmac_get_general_var_long(info_, id::kResult, &value), NO_ERROR);
    EXPECT_EQ(value, 99);
    ASSERT_TRUE(sim_->inject_fault("PmacReadReady", 1, 1));
    EXPECT_EQ(mc_pmac_get_general_var_long(info_, id::kResult, &value), NO_ERROR);  // nothing to read after all
    // The put still returns NO_ERROR; only the read back shows the value never arrived.
    ASSERT_TRUE(sim_->inject_fault("PmacSetVariableLong", 1, 1));
    EXPECT_EQ(mc_pmac_put_general_var_long(info_, id::kResult, 5), NO_ERROR);
    value = -1;
    EXPECT_EQ(mc_pmac_get_general_var_long(info_, id::kResult, &value), NO_ERROR);
    EXPECT_EQ(value, -1);  // the write never arrived
    ASSERT_TRUE(sim_->inject_fault("OpenPmacDevice", 0, 1));
    EXPECT_EQ(mc_pmac_open_device(2), ERR_PMAC_OPEN_DEVICE);
    ASSERT_TRUE(sim_->inject_fault("ClosePmacDevice", 0, 1));
    EXPECT_EQ(mc_close_comm_pmac(info_), ERR_PMAC_CLOSE_DEVICE);
    EXPECT_EQ(mc_close_comm_pmac(info_), NO_ERROR);
}

TEST_F(PmacTest, SelectedByItsDeviceWord) {
    McInfo* info = fresh_info();
    // Selection by the word pmac2 installs the PMAC operations into the global gl_mc_ops table.
    ASSERT_EQ(mc_select_backend(nullptr, info, "pmac2"), NO_ERROR);
    EXPECT_EQ(info->kind, MC_KIND_PMAC);
    EXPECT_EQ(gl_mc_ops.get_kind(info), 2);
    EXPECT_EQ(gl_mc_ops.get_axis_count(info), 8);
    EXPECT_EQ(gl_mc_ops.enable_joy(info, 0), ERR_MC_NOT_AVAIL);  // not in this backend yet
    EXPECT_EQ(gl_mc_ops.open_comm(nullptr, info, "pmac2", 0), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.close_comm(info), NO_ERROR);
    // gl_mc_ops is global, so the reset operations are put back for the tests that follow.
    mc_install_reset_ops();
}

// --- the interrupt signal ---

class PmacSignalTest : public PmacRealTimeTest {
protected:
    // Runs on real time rather than the shared virtual clock; SetUp starts the device table and
    // installs the device test hooks.
    void SetUp() override {
        PmacRealTimeTest::SetUp();
        ASSERT_EQ(dev_init_cntrl(false), NO_ERROR);
        mc_install_device_test();
    }
    void TearDown() override {
        // The device leaves the table before the record is closed and freed, and the table closes
        // last.
        if (info_ != nullptr && dev_is_registered(info_->handle)) dev_remove_device(info_->handle);
        PmacRealTimeTest::TearDown();
        dev_close_cntrl();
    }
};

TEST_F(PmacSignalTest, TheBoardsSignalWakesTheDeviceTable) {
    ASSERT_EQ(open(), NO_ERROR);
    ASSERT_NE(info_->dataEvent, nullptr);
    ASSERT_EQ(dev_add_device(DEV_TYPE_MOTION, info_->handle, info_), NO_ERROR);
    preset("output", "0,1");
    // Looks up an exported simulator function by name and calls it before the device table is
    // polled.
    reinterpret_cast<void (*)()>(sim_->library().find("kelm_sim_pmac_wait_signals", nullptr))();
    int32_t result = DEV_NOTHING_FOUND;
    // Non-blocking reads, up to 200 of them, until the table reports the motion device.
    for (int attempt = 0; attempt < 200 && result == DEV_NOTHING_FOUND; ++attempt) {
        dev_info_t found{};
        result = dev_data_read(DEV_TYPE_MOTION, &found, false);
    }
    EXPECT_EQ(result, DEV_TYPE_MOTION);
    // The close ends the signal before the event goes.
    dev_remove_device(info_->handle);
    // Output is queued again so a signal is pending while the close runs.
    preset("output", "0,1");
    EXPECT_EQ(mc_close_comm_pmac(info_), NO_ERROR);
    EXPECT_EQ(info_->dataEvent, nullptr);
}

}  // namespace
