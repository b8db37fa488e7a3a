// The serial readouts of kinds 3 (Heidenhain) and 9 (Metronics) end to end
// against their simulators on pseudo-terminals, in serial time on a line
// clock and library time on a virtual clock: the port settings, the
// request, the replies the Part parses and their faults with messages and
// codes, the pause and the drain after each reply, and the control's
// readings zeroed at start.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "platform/line_clock.h"
#include "platform/serial_device.h"
#include "posinstr/drivers/pi_heid.h"
#include "posinstr/drivers/pi_metronics.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "sim/posinstr/readout_models.h"
#include "sim/serial/model_simulator.h"
#include "support/test_support.h"

namespace {

using kelm::sim::ReadoutFault;
using kelm::sim::ReadoutState;
using testing_support::CaptureMessages;

constexpr uint64_t kSettleUs = 100'000;  // the pause after each reply
constexpr uint64_t kQuietMs = 100;       // the drain ends after this much quiet

// What one device makes of a reply: Heidenhain's status or Metronics'
// error, the value (-99 for Heidenhain when none is set, 0 for Metronics)
// and the messages.
struct Outcome {
    // For Heidenhain, the status, where 0 read and 1 failed; for Metronics, the returned error
    // code.
    int32_t code;
    double value;
    std::string message;
};

// One reply, as each device answers it.
struct ReplyCase {
    const char* name;
    // Changes the simulator's state before the read.
    std::function<void(ReadoutState&)> set;
    Outcome heid;
    Outcome metronics;
};

// Built once. Heidenhain takes up to 79 characters and fails quietly at 80, with status 1 and the
// value untouched. A silent or late device (2050 ms, past the 2 s wait for the first character)
// gives Heidenhain's read-failure message. Only Metronics converts the "in" text, yet both read
// the "formatted inches" case as -50.8.
const std::vector<ReplyCase>& reply_cases() {
    static const std::string met = "metronics_read_pos: ";
    static const std::string heidRead = "heid_read_val() sio_read_data() failed";
    // Status 1, value still -99, no message.
    static const Outcome heidFailed{1, -99.0, ""};
    static const std::vector<ReplyCase> cases = {
        {"sign and blanks", [](ReadoutState& s) { s.text = "+  12.345"; }, {0, 12.345, ""}, {0, 12.345, ""}},
        {"minus", [](ReadoutState& s) { s.text = "-0.5"; }, {0, -0.5, ""}, {0, -0.5, ""}},
        {"inches", [](ReadoutState& s) { s.text = "1.000 in"; }, {0, 1.0, ""}, {0, 25.4, ""}},
        {"formatted", [](ReadoutState& s) { s.positionMm = -50.8; }, {0, -50.8, ""}, {0, -50.8, ""}},
        {"formatted inches", [](ReadoutState& s) { s.inches = true; s.positionMm = -50.8; }, {0, -50.8, ""},
         {0, -50.8, ""}},
        {"CR only", [](ReadoutState& s) { s.lineEnd = "\r"; s.positionMm = 3.25; }, {0, 3.25, ""}, {0, 3.25, ""}},
        {"LF only", [](ReadoutState& s) { s.lineEnd = "\n"; s.positionMm = 4.5; }, {0, 4.5, ""}, {0, 4.5, ""}},
        {"79 characters", [](ReadoutState& s) { s.text = "1" + std::string(78, ' '); }, {0, 1.0, ""},
         {0, 1.0, ""}},
        {"80 characters", [](ReadoutState& s) { s.text = "2" + std::string(79, ' '); }, heidFailed,
         {ERR_POS_INSTR_COMM, 0.0, met + "received more than 79 chars\n"}},
        {"no line end", [](ReadoutState& s) { s.fault = ReadoutFault::noLineEnd; }, heidFailed,
         {ERR_POS_INSTR_COMM, 0.0, met + "received more than 79 chars\n"}},
        {"empty line", [](ReadoutState& s) { s.fault = ReadoutFault::emptyLine; }, heidFailed,
         {ERR_POS_INSTR_COMM, 0.0, met + "received empty string\n"}},
        {"non-ASCII", [](ReadoutState& s) { s.fault = ReadoutFault::nonAscii; }, heidFailed,
         {ERR_POS_INSTR_COMM, 0.0, met + "received non-ASCII character 0x176\n"}},
        {"no number", [](ReadoutState& s) { s.fault = ReadoutFault::noNumber; }, heidFailed,
         {ERR_POS_INSTR_COMM, 0.0, met + "received unexpected string \"ERROR\"\n"}},
        {"invalid number", [](ReadoutState& s) { s.text = ". mm"; }, heidFailed,
         {ERR_POS_INSTR_COMM, 0.0, met + "received invalid number \". mm\"\n"}},
        {"silence", [](ReadoutState& s) { s.fault = ReadoutFault::silence; }, {1, -99.0, heidRead},
         {ERR_POS_INSTR_COMM, 0.0, met + "sio_read_data failed\n"}},
        {"late", [](ReadoutState& s) { s.fault = ReadoutFault::late; s.lateMs = 2050; }, {1, -99.0, heidRead},
         {ERR_POS_INSTR_COMM, 0.0, met + "sio_read_data failed\n"}},
    };
    return cases;
}

template <typename Model>
class SerialReadout : public ::testing::Test {
protected:
    // The constructor body runs after all members exist, so the simulator's device path is ready
    // to set as the instrument's first argument.
    SerialReadout() {
        sb_resetCal(info_.get());
        info_->posInstrArg[0].set(sim_.device_path());
    }
    // Releasing the record closes whatever instrument a test left open.
    ~SerialReadout() override { sb_release(info_.get()); }

    void state(const std::function<void(ReadoutState&)>& f) { sim_.with_state(f); }

    // Runs every reply case through `read`, which gives the device's code
    // and value; after each, a good reply must read well: whatever was left
    // of the case's reply was drained.
    void check_replies(Outcome ReplyCase::*expected, const std::function<std::pair<int32_t, double>()>& read) {
        for (const ReplyCase& c : reply_cases()) {
            SCOPED_TRACE(c.name);
            state([&](ReadoutState& s) {
                // Starts from default state, and faultReplies = 1 limits the case's fault to one
                // reply.
                s = ReadoutState{};
                s.faultReplies = 1;
                c.set(s);
            });
            messages_.clear();
            // The member pointer picks the Heidenhain or the Metronics expectation.
            const Outcome& e = c.*expected;
            const auto [code, value] = read();
            EXPECT_EQ(code, e.code);
            EXPECT_NEAR(value, e.value, 1e-12);
            EXPECT_EQ(messages_.text(), e.message);
            state([](ReadoutState& s) {
                s = ReadoutState{};
                s.positionMm = 1.25;
            });
            // Heidenhain's status 0 and Metronics' NO_ERROR both compare as 0 here.
            EXPECT_EQ(read(), std::make_pair(0, 1.25));
        }
    }

    // Serial time on a line clock, library pauses on a virtual clock: a
    // silent device costs no real time and both are exact.
    plat::ScopedLineClock line_;
    // clock_ must be declared before use_, which is built from it.
    plat::VirtualClock clock_;
    plat::ScopedClock use_{clock_};
    kelm::sim::ModelSimulator<Model> sim_;
    std::unique_ptr<SystemInfo> info_ = std::make_unique<SystemInfo>();
    CaptureMessages messages_;
};

// Selects the Heidenhain kind before any open.
class Heid : public SerialReadout<kelm::sim::HeidModel> {
protected:
    Heid() { info_->posInstrType = PI_KIND_HEID; }
    void open() {
        // Messages are cleared after the open, so each read's check sees only its own messages.
        ASSERT_EQ(pi_heid_open(info_.get()), NO_ERROR) << messages_.text();
        messages_.clear();
    }
    // One read: the status and the value (-99 when not set).
    std::pair<int32_t, double> read() {
        // -99 and -1 show when the call leaves a value or status unset.
        double v = -99.0;
        int32_t status = -1;
        // The call succeeds even when the reading fails; the failure shows only in the status.
        EXPECT_EQ(pi_heid_pos(info_.get(), &v, &status), NO_ERROR);
        return {status, v};
    }
};

class Metronics : public SerialReadout<kelm::sim::MetronicsModel> {
protected:
    Metronics() { info_->posInstrType = PI_KIND_METRONICS; }
    void open() {
        ASSERT_EQ(pi_metronics_open(info_.get()), NO_ERROR) << messages_.text();
        messages_.clear();
    }
};

TEST_F(Heid, OpensAt2400WithXonXoffAndAsksWithOneByte) {
    open();
    EXPECT_EQ(sim_.serial().line_state().baud, 2400u);
    EXPECT_TRUE(sim_.serial().line_state().xon_xoff);
    EXPECT_TRUE(sb_handle_is_open(info_->posInstr.piHandle));
    state([](ReadoutState& s) { s.positionMm = 12.345; });
    EXPECT_EQ(read(), std::make_pair(0, 12.345));
    // The request is the single byte "\x02".
    EXPECT_EQ(sim_.serial().received(), "\x02");
    EXPECT_EQ(pi_heid_close(info_.get()), NO_ERROR);
    // Closing marks the handle closed.
    EXPECT_EQ(info_->posInstr.piHandle, kSysInfoClosedHandle);
}

TEST_F(Heid, OpenRefusals) {
    info_->posInstrType = PI_KIND_METRONICS;
    // An instrument of another kind is refused, and a null record gets a code of its own.
    EXPECT_EQ(pi_heid_open(info_.get()), ERR_INVALID_PARAM);
    EXPECT_EQ(pi_heid_open(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    info_->posInstrType = PI_KIND_HEID;
    info_->posInstrArg[0].set("/nonexistent/tty");
    EXPECT_EQ(pi_heid_open(info_.get()), ERR_POS_INSTR_COMM);
    EXPECT_EQ(messages_.text(), "pi_heid_open() failed\n");
    // A failed open leaves the handle marked closed.
    EXPECT_EQ(info_->posInstr.piHandle, kSysInfoClosedHandle);
}

TEST_F(Heid, RepliesAndTheirFaults) {
    open();
    check_replies(&ReplyCase::heid, [&] { return read(); });
}

TEST_F(Heid, EachReplyIsFollowedByThePauseAndTheDrain) {
    open();
    state([](ReadoutState& s) { s.positionMm = 2.0; });
    uint64_t start = plat::serial_time_ms();
    uint64_t pause_start = clock_.elapsed_us();
    EXPECT_EQ(read(), std::make_pair(0, 2.0));
    // Exactly 100 000 µs pass on the virtual clock, and the drain takes 100 ms of line time.
    EXPECT_EQ(clock_.elapsed_us() - pause_start, kSettleUs);
    EXPECT_EQ(plat::serial_time_ms() - start, kQuietMs) << "the drain ends after 100 ms without a byte";

    // A silent readout: the first character's 2 s, then the drain.
    state([](ReadoutState& s) { s.fault = ReadoutFault::silence; });
    start = plat::serial_time_ms();
    EXPECT_EQ(read().first, 1);
    // 2000 ms of waiting for a first character that never comes, then the 100 ms drain.
    EXPECT_EQ(plat::serial_time_ms() - start, 2000u + kQuietMs);
}

TEST_F(Heid, InitReadsOnceAndTheControlZeroesAtStart) {
    open();
    state([](ReadoutState& s) { s.positionMm = 10.0; });
    int32_t status = -1;
    // Init reads once, with status 0 for a good reply.
    EXPECT_EQ(pi_heid_init(info_.get(), &status), NO_ERROR);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pi_heid_close(info_.get()), NO_ERROR);

    double v = 0.0;
    // readPos on a record that is not ready runs the init itself, and its first reading becomes
    // the zero offset: 10.0 reads as 0.
    ASSERT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_MILLIMETRE, &v), NO_ERROR) << messages_.text();
    EXPECT_EQ(v, 0.0) << "the first reading is the zero";
    EXPECT_DOUBLE_EQ(info_->posInstr.piZeroOffset, 10.0);
    state([](ReadoutState& s) { s.positionMm = 11.5; });
    ASSERT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_MILLIMETRE, &v), NO_ERROR);
    // 11.5 minus the 10.0 offset.
    EXPECT_DOUBLE_EQ(v, 1.5);
    ASSERT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_MICROMETRE, &v), NO_ERROR);
    // The same 1.5 mm in micrometres.
    EXPECT_DOUBLE_EQ(v, 1500.0);

    state([](ReadoutState& s) { s.fault = ReadoutFault::noNumber; s.faultReplies = 1; });
    messages_.clear();
    EXPECT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_MILLIMETRE, &v), ERR_POS_INSTR_READ);
    // The failing reading logs its status, then the code once from each of two places.
    EXPECT_EQ(messages_.text(), "pi_dmiCtrl::readPosHeid - pi_heid_pos status: 1\n"
                                "pi_dmiCtrl_readPos: ERR_POS_INSTR_READ\npi_dmiCtrl_readPos: ERR_POS_INSTR_READ\n");
}

// No open is called here: readPos opens and inits, and an empty first reply fails the init.
TEST_F(Heid, AFailedFirstReadingLeavesTheControlNotReady) {
    state([](ReadoutState& s) { s.fault = ReadoutFault::emptyLine; });
    double v = 0.0;
    EXPECT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_MILLIMETRE, &v), ERR_POS_INSTR_READ);
    EXPECT_EQ(messages_.text(), "pi_dmiCtrl::initHeid - pi_heid_init status: 1\n"
                                "pi_dmiCtrl_initDmi: ERR_POS_INSTR_READ\npi_dmiCtrl_readPos: ERR_POS_INSTR_READ\n");
    EXPECT_EQ(info_->posInstr.piReady, 0);
}

TEST_F(Metronics, OpensAt115200WithoutXonXoffAndAsksForKey1) {
    open();
    EXPECT_EQ(sim_.serial().line_state().baud, 115200u);
    EXPECT_FALSE(sim_.serial().line_state().xon_xoff);
    state([](ReadoutState& s) { s.positionMm = 7.5; });
    double v = 0.0;
    EXPECT_EQ(pi_metronics_pos(info_.get(), &v), NO_ERROR);
    EXPECT_DOUBLE_EQ(v, 7.5);
    // The request is "KEY 1\n", and init sends one more.
    EXPECT_EQ(sim_.serial().received(), "KEY 1\n");
    EXPECT_EQ(pi_metronics_init(info_.get()), NO_ERROR);
    EXPECT_EQ(sim_.serial().received(), "KEY 1\nKEY 1\n");
    EXPECT_EQ(pi_metronics_close(info_.get()), NO_ERROR);
    EXPECT_EQ(info_->posInstr.piHandle, kSysInfoClosedHandle);
}

TEST_F(Metronics, OpenRefusals) {
    info_->posInstrType = PI_KIND_HEID;
    EXPECT_EQ(pi_metronics_open(info_.get()), ERR_INVALID_PARAM);
    info_->posInstrType = PI_KIND_METRONICS;
    info_->posInstrArg[0].set("/nonexistent/tty");
    EXPECT_EQ(pi_metronics_open(info_.get()), ERR_POS_INSTR_COMM);
    // The serial open's own code is logged before the driver's failure.
    EXPECT_EQ(messages_.text(), "sio_open() failed: " + std::to_string(ERR_CANT_OPEN_SERIAL) +
                                    "\npi_metronics_open() failed\n");
}

TEST_F(Metronics, RepliesAndTheirFaults) {
    open();
    check_replies(&ReplyCase::metronics, [&] {
        double v = 0.0;
        // Metronics reports its failures through the returned code itself.
        const int32_t err = pi_metronics_pos(info_.get(), &v);
        return std::make_pair(err, v);
    });
}

// Nothing is opened beforehand: the first readPos opens, inits and reads, so two pauses and two
// drains pass.
TEST_F(Metronics, PauseDrainAndTheControlZeroedAtStart) {
    state([](ReadoutState& s) { s.positionMm = -3.0; });
    const uint64_t start = plat::serial_time_ms();
    double v = 1.0;
    ASSERT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_MILLIMETRE, &v), NO_ERROR) << messages_.text();
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(clock_.elapsed_us(), 2 * kSettleUs) << "init and the first reading";
    EXPECT_EQ(plat::serial_time_ms() - start, 2 * kQuietMs);
    state([](ReadoutState& s) { s.positionMm = -1.5; });
    ASSERT_EQ(pi_dmiCtrl_readPos(info_.get(), PI_UNIT_MILLIMETRE, &v), NO_ERROR);
    // -1.5 minus the -3.0 zero gives 1.5.
    EXPECT_DOUBLE_EQ(v, 1.5);
}

}  // namespace
