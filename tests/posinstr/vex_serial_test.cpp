// Kind 2 end to end: the VEX serial interferometer driver over a
// pseudo-terminal against its simulator on the line clock: the open's line
// settings and failures, the commands, every status row, counts, each reply
// fault, and the control's accumulation with a counter overflow.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/line_clock.h"
#include "posinstr/drivers/pi_vex.h"
#include "posinstr/drivers/vex_reply.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "sim/posinstr/vex_model.h"
#include "sim/serial/model_simulator.h"
#include "support/test_support.h"

namespace {

using kelm::sim::ReplyFault;
using kelm::sim::VexState;
using Commands = std::vector<std::string>;

// Each test gets a VEX simulator on a pseudo-terminal and a SystemInfo aimed at it. Members are
// built in declaration order, so the line clock is in place before the simulator starts and is
// torn down after it.
class VexSerial : public ::testing::Test {
protected:
    // The constructor body runs after every member exists, so sim_ can already report its device
    // path. The kind and the path are written after sb_resetCal.
    VexSerial() {
        sb_resetCal(info_.get());
        info_->posInstrType = PI_KIND_VEX;
        info_->posInstrArg[0].set(sim_.device_path());
    }
    // The destructor body runs before the members are destroyed, so sb_release sees the simulator
    // still alive.
    ~VexSerial() override { sb_release(info_.get()); }

    // ASSERT_EQ inside a void helper returns only from the helper, not from the calling test. The
    // captured messages are printed to explain a failed open.
    void open() { ASSERT_EQ(pi_vex_open(info_.get()), NO_ERROR) << messages_.text(); }
    // The commands the device got since the last look, once it has handled
    // `expected` of them: a command without a reply may still be on its way
    // when the driver returns.
    Commands commands(size_t expected) {
        // The count is read under the simulator's state lock each time the predicate is polled.
        size_t handled = 0;
        // If 10'000 passes before `expected` commands arrive, the EXPECT fails but whatever did
        // arrive is still returned. A later comparison then shows the difference.
        EXPECT_TRUE(sim_.serial().wait_until(
            [&] {
                sim_.with_state([&](VexState& s) { handled = s.commands.size(); });
                return handled >= expected;
            },
            10'000));
        Commands got;
        // Taking the list and clearing it under one lock means the next call sees only commands
        // sent after this one.
        sim_.with_state([&](VexState& s) {
            got = s.commands;
            s.commands.clear();
        });
        return got;
    }
    // The whole list is compared, so an extra or reordered command fails as surely as a missing
    // one.
    void expect_commands(const Commands& expected) { EXPECT_EQ(commands(expected.size()), expected); }
    // Runs `f` on the model's state under the simulator's lock. It is used both to preset replies
    // and to inspect what the device holds.
    void device(const std::function<void(VexState&)>& f) { sim_.with_state(f); }

    // Serial time on a line clock: a silent device costs no real time.
    plat::ScopedLineClock line_time_;
    kelm::sim::ModelSimulator<kelm::sim::VexModel> sim_;
    // The SystemInfo lives on the heap and is released through sb_release in the destructor.
    std::unique_ptr<SystemInfo> info_ = std::make_unique<SystemInfo>();
    testing_support::CaptureMessages messages_;
};

// The open must leave raw 19200 baud with no XON/XOFF. Closing twice must succeed, and reopening
// shows the first close gave the port back.
TEST_F(VexSerial, OpensAt19200WithoutXonXoffAndCloses) {
    open();
    EXPECT_NE(info_->posInstr.piHandle, kSysInfoClosedHandle);
    EXPECT_EQ(sim_.serial().line_state().baud, 19200u);
    EXPECT_FALSE(sim_.serial().line_state().xon_xoff);
    EXPECT_TRUE(sim_.serial().line_state().raw);
    EXPECT_EQ(pi_vex_close(info_.get()), NO_ERROR);
    EXPECT_EQ(info_->posInstr.piHandle, kSysInfoClosedHandle);
    EXPECT_EQ(pi_vex_close(info_.get()), NO_ERROR) << "closing a closed port";
    // The port is free again.
    open();
}

// None of these failures may leave a handle behind.
TEST_F(VexSerial, AFailingOpenLeavesThePortClosed) {
    info_->posInstrArg[0].set("/nonexistent/vex");
    EXPECT_EQ(pi_vex_open(info_.get()), ERR_POS_INSTR_COMM);
    EXPECT_EQ(info_->posInstr.piHandle, kSysInfoClosedHandle);
    // Opens, but is no serial line: closed again.
    info_->posInstrArg[0].set("/dev/null");
    EXPECT_EQ(pi_vex_open(info_.get()), ERR_POS_INSTR_COMM);
    EXPECT_EQ(info_->posInstr.piHandle, kSysInfoClosedHandle);
    // The kind is now wrong while the path is still /dev/null, yet every entry point answers
    // ERR_INVALID_PARAM. So the kind is checked before the port is touched, and no call opens
    // anything.
    info_->posInstrType = PI_KIND_VEX501;
    EXPECT_EQ(pi_vex_open(info_.get()), ERR_INVALID_PARAM);
    int32_t status = 0;
    int32_t count = 0;
    EXPECT_EQ(pi_vex_init(info_.get(), &status), ERR_INVALID_PARAM);
    EXPECT_EQ(pi_vex_pos(info_.get(), &count, &status), ERR_INVALID_PARAM);
    EXPECT_EQ(pi_vex_close(info_.get()), ERR_INVALID_PARAM);
    EXPECT_EQ(pi_vex_open(nullptr), ERR_SYS_INFO_NOT_AVAIL);
}

TEST_F(VexSerial, InitClearsResetsAndQueriesTheStatus) {
    open();
    // A nonzero preset count lets the later read prove that init reset it.
    device([](VexState& s) { s.count = 1234; });
    int32_t status = -1;
    ASSERT_EQ(pi_vex_init(info_.get(), &status), NO_ERROR);
    EXPECT_EQ(status, VEX_STAT_OK);
    // The order is fixed: clear, reset, then one status query.
    expect_commands(Commands{"*CLS", "*RST", "R? 1,G"});
    EXPECT_EQ(sim_.serial().received(), "*CLS\n*RST\nR? 1,G\n") << "the literals' bytes, no terminating zero";
    int32_t count = -1;
    ASSERT_EQ(pi_vex_pos(info_.get(), &count, &status), NO_ERROR);
    EXPECT_EQ(count, 0) << "*RST zeroes the count";
}

// Register values are mapped to driver statuses, and the order of the rows matters. 0x110 gives
// NO_REF_SIG, but 0x310 gives OK. 0x100 alone is NOT_STABLE, 0x200 alone is OK, and -1, with every
// bit set, is also OK.
TEST_F(VexSerial, EveryStatusRowInOrder) {
    open();
    struct Case {
        int32_t reg;
        int32_t status;
    };
    const Case cases[] = {
        {768, VEX_STAT_OK},          {0x100 | 0x200 | 0x10, VEX_STAT_OK}, {256, VEX_STAT_NOT_STABLE},
        {0x110, VEX_STAT_NO_REF_SIG}, {0x10, VEX_STAT_REF_SIG_ERR},         {0x10 | 0x20, VEX_STAT_REF_SIG_ERR},
        {0x220, VEX_STAT_MEAS_SIG_ERR}, {0x20, VEX_STAT_NO_MEAS_SIG},       {0x20 | 0x40, VEX_STAT_NO_MEAS_SIG},
        {64, VEX_STAT_OVERFLOW},     {0x40 | 0x80, VEX_STAT_OVERFLOW},      {0x80, VEX_STAT_VELOCITY},
        {0x200, VEX_STAT_OK},        {0, VEX_STAT_OK},                      {-1, VEX_STAT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        device([&](VexState& s) {
            s.status = c.reg;
            // The count is set equal to the register value, so -1 also checks that negative counts
            // pass through unchanged.
            s.count = c.reg;
        });
        int32_t count = 0;
        int32_t status = -1;
        ASSERT_EQ(pi_vex_pos(info_.get(), &count, &status), NO_ERROR);
        EXPECT_EQ(count, c.reg);
        EXPECT_EQ(status, c.status);
        Commands expected{"R? 1,M", "R? 1,G"};
        // Only an overflow status is followed by the extra write. Every other row must send
        // exactly one count query and one status query.
        if (c.status == VEX_STAT_OVERFLOW) expected.push_back("WR 1,A,#H8");
        expect_commands(expected);
        // After that write the model's 0x40 bit must be clear, so the next read no longer reports
        // an overflow.
        if (c.status == VEX_STAT_OVERFLOW) device([](VexState& s) { EXPECT_EQ(s.status & 0x40, 0); });
    }
}

TEST_F(VexSerial, CountsAreSigned32BitWithACarriageReturnKept) {
    open();
    // These cover both ends of int32_t; -2147483647 - 1 avoids writing a literal that does not fit
    // in int. Each count is tried with and without a CR before the LF.
    for (const int32_t count : {0, 1, -1, 2147483647, -2147483647 - 1, 256}) {
        for (const bool cr : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + (cr ? " CR LF" : " LF"));
            device([&](VexState& s) {
                s.count = count;
                s.crBeforeLf = cr;
            });
            int32_t got = 0;
            int32_t status = -1;
            ASSERT_EQ(pi_vex_pos(info_.get(), &got, &status), NO_ERROR);
            EXPECT_EQ(got, count);
            EXPECT_EQ(status, VEX_STAT_OK);
        }
    }
}

// Each fault is armed for one reply only. The read must fail, and the very next read must return
// the preset 77, so nothing the fault left on the line may be mistaken for the next reply.
TEST_F(VexSerial, ReplyFaultsAreCommunicationFailures) {
    open();
    device([](VexState& s) { s.count = 77; });
    struct Case {
        const char* name;
        std::function<void()> inject;
    };
    const Case cases[] = {
        {"silence", [&] { sim_.serial().fault_reply_to("R? 1,M", ReplyFault::silence()); }},
        {"status silence", [&] { sim_.serial().fault_reply_to("R? 1,G", ReplyFault::silence()); }},
        {"more than 95 characters", [&] { device([](VexState& s) { s.longReplies = 1; }); }},
        {"no digits", [&] { device([](VexState& s) { s.noDigitReplies = 1; }); }},
        {"beyond 32 bits", [&] { sim_.serial().fault_reply_to("R? 1,M", ReplyFault::replace("2147483648\n")); }},
        {"below 32 bits", [&] { sim_.serial().fault_reply_to("R? 1,M", ReplyFault::replace("-2147483649\n")); }},
        {"cut before the line feed", [&] { sim_.serial().fault_reply_to("R? 1,M", ReplyFault::cut(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.inject();
        int32_t count = -5;
        int32_t status = -5;
        EXPECT_EQ(pi_vex_pos(info_.get(), &count, &status), ERR_POS_INSTR_COMM);
        // Whatever the fault left on the line is gone: the next read is whole.
        ASSERT_EQ(pi_vex_pos(info_.get(), &count, &status), NO_ERROR);
        EXPECT_EQ(count, 77);
        EXPECT_EQ(status, VEX_STAT_OK);
        // Drains the commands of both reads so the next case starts with an empty log. Their
        // content is not checked here.
        commands(2);
    }
    // Init fails the same way.
    device([](VexState& s) { s.noDigitReplies = 1; });
    int32_t status = -5;
    EXPECT_EQ(pi_vex_init(info_.get(), &status), ERR_POS_INSTR_COMM);
    // Although init fails, status reads VEX_STAT_OK rather than its -5 start.
    EXPECT_EQ(status, VEX_STAT_OK);
    // Reply faults produce error codes only; the driver logs no message for any of them.
    EXPECT_EQ(messages_.text(), "");
}

// atoi's reading, without its silent 0 for garbage and its undefined
// overflow.
TEST(VexReply, ReadsANumberTheWayAtoiDoes) {
    // vex_parse_reply skips leading blanks, including tab and CR, and takes one sign. It reads
    // digits up to the first non-digit ("12abc" gives 12) and accepts any number of leading zeros.
    // It fails on a value outside int32_t, on no digits, and on a second sign.
    struct Case {
        const char* line;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"768", true, 768},       {"  -42", true, -42},        {"\t+7", true, 7},
        {"\r5\r", true, 5},        {"12abc", true, 12},         {"0", true, 0},
        {"-0", true, 0},          {"000000000002147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0}, {"-2147483649", false, 0},  {"99999999999999999999", false, 0},
        {"", false, 0},           {"-", false, 0},             {"ERR", false, 0},
        {"+-1", false, 0},        {"\r", false, 0},            {"x12", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int32_t value = -99;
        EXPECT_EQ(vex_parse_reply(c.line, &value), c.ok);
        // A failing parse must leave the output untouched, so the -99 sentinel survives.
        EXPECT_EQ(value, c.ok ? c.value : -99);
    }
}

TEST_F(VexSerial, StatusNames) {
    const char* const names[] = {"VEX_STAT_OK",          "VEX_STAT_NOT_STABLE",   "VEX_STAT_NO_REF_SIG",
                                 "VEX_STAT_REF_SIG_ERR", "VEX_STAT_NO_MEAS_SIG",  "VEX_STAT_MEAS_SIG_ERR",
                                 "VEX_STAT_OVERFLOW",    "VEX_STAT_VELOCITY",     "VEX_STAT_LOW_PWR",
                                 "VEX_STAT_UNKNOWN"};
    // Codes 0 to 9 index the table; code 9 itself is named VEX_STAT_UNKNOWN.
    for (int32_t code = 0; code <= 9; ++code) EXPECT_STREQ(pi_vex_status_name(code), names[code]);
    // Negative and too-large codes fall back to the unknown name.
    for (const int32_t code : {-1, 10, 2147483647}) EXPECT_STREQ(pi_vex_status_name(code), "VEX_STAT_UNKNOWN");
}

// The control over the real driver: the first readPos initialises, later
// ones accumulate, and status 6 carries the count across the overflow.
TEST_F(VexSerial, ControlAccumulatesAcrossAnOverflow) {
    // No open() is called here: the first readPos opens and initialises the driver itself.
    info_->posInstr.piWaveCode = 25;
    double value = 5.0;
    ASSERT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_NANOMETRE, &value), NO_ERROR) << messages_.text();
    // The first read reports 0, whatever `value` held before.
    EXPECT_EQ(value, 0.0);
    expect_commands(Commands{"*CLS", "*RST", "R? 1,G"});

    device([](VexState& s) { s.count = 2147483000; });
    ASSERT_EQ(pi_dmiCtrl_update(info_.get()), NO_ERROR) << messages_.text();
    EXPECT_EQ(info_->posInstr.piPosition, 2147483000.0);
    device([](VexState& s) {
        s.count = 100;
        s.status = 0x40;
    });
    ASSERT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_NANOMETRE, &value), NO_ERROR) << messages_.text();
    // 747 equals (2147483647 - 2147483000) + 100. The step runs up to the int32_t maximum and then
    // adds the new count 100.
    EXPECT_EQ(info_->posInstr.piPosition, 2147483000.0 + 747.0);
    // piLastCount keeps the raw count, so the next accumulation starts from 100.
    EXPECT_EQ(info_->posInstr.piLastCount, 100);
    // The expected nanometres use the same constant and piIndex, scaled by 256, times the
    // accumulated count.
    const double nm = 6.32991501e-07 / (info_->posInstr.piIndex * 256) * (2147483000.0 + 747.0) * 1e9;
    EXPECT_DOUBLE_EQ(value, nm);
    // Two reads each send the count and status queries; only the second, which sees the overflow,
    // adds the write.
    expect_commands(Commands{"R? 1,M", "R? 1,G", "R? 1,M", "R? 1,G", "WR 1,A,#H8"});

    // Another status is refused, the position kept.
    device([](VexState& s) { s.status = 0x20; });
    // Register 0x20 maps to code 4, VEX_STAT_NO_MEAS_SIG, which the control refuses.
    EXPECT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_NANOMETRE, &value), ERR_POS_INSTR_READ);
    EXPECT_EQ(messages_.text(),
              "pi_dmiCtrl::readPosVex - pi_vex_pos status: 4\npi_dmiCtrl_readPos: ERR_POS_INSTR_READ\n"
              "pi_dmiCtrl_readPos: ERR_POS_INSTR_READ\n")
        << "the update's line, then readPos's own";
    // The refused read leaves the accumulated position unchanged.
    EXPECT_EQ(info_->posInstr.piPosition, 2147483000.0 + 747.0);
}

}  // namespace
