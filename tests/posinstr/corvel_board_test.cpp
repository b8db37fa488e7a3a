// Kind 1 end to end: the position instrument read through the instrument
// board's CORVEL commands over a pseudo-terminal, against the board
// simulator on the line clock, with a script of counts and status bytes.
#include <gtest/gtest.h>

#include <string>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "seriallink/board_fixture.h"
#include "sim/board/board_corvel.h"
#include "support/test_support.h"

namespace {

using kelm::sim::CorvelReading;
using kelm::sim::CorvelScript;

CorvelReading reading(int32_t count, uint8_t first = 1, uint8_t second = 0) {
    CorvelReading r;
    r.count = static_cast<uint32_t>(count);
    r.status[0] = first;
    r.status[1] = second;
    return r;
}

class CorvelBoard : public ::testing::Test, public board_test::BoardFixture {
protected:
    CorvelBoard() : BoardFixture(3), script(sim) {}
    void SetUp() override {
        open();
        si->posInstrType = PI_KIND_CORVEL;
        si->posInstr.piWaveCode = 25;
        si->posInstr.piIndex = 1.0002714;
    }
    void TearDown() override { close(); }

    // One update: its result and the position after it.
    int32_t update(double* position) {
        const int32_t err = pi_dmiCtrl_update(si);
        *position = si->posInstr.piPosition;
        return err;
    }

    CorvelScript script;
    testing_support::CaptureMessages messages;
};

TEST_F(CorvelBoard, CountsAcrossTheWrapAndEachStatus) {
    double value = 5.0;
    ASSERT_EQ(pi_dmiCtrl_readPos(si, PI_UNIT_NANOMETRE, &value), NO_ERROR) << messages.text();
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(script.inits(), 1u);
    EXPECT_EQ(script.reads(), 0u) << "the first readPos initialises without a read";

    for (const CorvelReading& r : {reading(100), reading(105), reading(2147483000), reading(-2147483000)}) {
        script.push(r);
    }
    double position = 0.0;
    ASSERT_EQ(update(&position), NO_ERROR) << messages.text();
    EXPECT_EQ(position, 100.0);
    ASSERT_EQ(update(&position), NO_ERROR);
    EXPECT_EQ(position, 105.0);
    ASSERT_EQ(update(&position), NO_ERROR);
    EXPECT_EQ(position, 105.0 + (2147483000.0 - 105.0 - 2147483648.0)) << "beyond 2^30: less 2^31";
    ASSERT_EQ(update(&position), NO_ERROR);
    EXPECT_EQ(position, -648.0 + 1296.0) << "across the 32-bit wrap";
    EXPECT_EQ(si->posInstr.piLastCount, -2147483000);

    // First status byte 0: not valid, the count still taken.
    script.push(reading(-2147482990, 0, 0));
    ASSERT_EQ(update(&position), NO_ERROR);
    EXPECT_EQ(position, 658.0);
    EXPECT_EQ(si->posInstr.piValid, 0);

    // Second status byte 1 without a jump: refused.
    script.push(reading(-2147482980, 1, 1));
    messages.clear();
    EXPECT_EQ(update(&position), ERR_POS_INSTR_READ);
    EXPECT_EQ(position, 658.0);
    EXPECT_EQ(messages.text(),
              "pi_dmiCtrl::readPosCorvel - Error reading the position instrument\n"
              "pi_dmiCtrl_readPos: ERR_POS_INSTR_READ\n");

    // A jump with the error status: taken, and the check is off from then on.
    script.push(reading(-2147482990 + (1 << 30), 1, 1));
    ASSERT_EQ(update(&position), NO_ERROR);
    EXPECT_EQ(position, 658.0 + 1073741824.0);
    EXPECT_EQ(si->posInstr.piCheckJump, 0);
    script.push(reading(-2147482985 + (1 << 30), 1, 1));
    ASSERT_EQ(update(&position), NO_ERROR);
    EXPECT_EQ(position, 663.0 + 1073741824.0);

    // The converted value: counts through the laser's wavelength and the air.
    ASSERT_EQ(pi_dmiCtrl_readPos(si, PI_UNIT_NANOMETRE, &value), NO_ERROR);
    EXPECT_DOUBLE_EQ(value, 6.32991501e-07 / (si->posInstr.piIndex * 254.0) * (663.0 + 1073741824.0) * 1e9);
    EXPECT_EQ(script.reads(), 9u);
}

TEST_F(CorvelBoard, WaveCode24InvertsTheCount) {
    si->posInstr.piWaveCode = 24;
    ASSERT_EQ(pi_dmiCtrl_initDmi(si, 0), NO_ERROR);
    script.push(reading(100));
    script.push(reading(105));
    double position = 0.0;
    ASSERT_EQ(update(&position), NO_ERROR);
    ASSERT_EQ(update(&position), NO_ERROR);
    EXPECT_EQ(position, -105.0);
}

TEST_F(CorvelBoard, FailingCommandsAreReportedWithTheirLines) {
    script.set_init_status(3);
    EXPECT_EQ(pi_dmiCtrl_initDmi(si, 0), ERR_CORVEL_INIT);
    EXPECT_NE(messages.text().find("pi_dmiCtrl::initCorvel - Error calling pi_corvel_init: ERR_CORVEL_INIT\n"
                                   "pi_dmiCtrl_initDmi: ERR_CORVEL_INIT\n"),
              std::string::npos)
        << messages.text();
    EXPECT_EQ(si->posInstr.piReady, 0);

    script.set_init_status(0);
    ASSERT_EQ(pi_dmiCtrl_initDmi(si, 0), NO_ERROR);
    script.push(reading(100));
    double position = 0.0;
    ASSERT_EQ(update(&position), NO_ERROR);

    // A board that refuses the command three times, and one that stays
    // silent (its time-out passes on the line clock, not in real time).
    struct Fault {
        const char* what;
        int32_t error;
    };
    for (const Fault f : {Fault{"nak", ERR_UZ_RECV_FAILED}, Fault{"silent", ERR_UZ_RECV_TIMEOUT}}) {
        SCOPED_TRACE(f.what);
        messages.clear();
        if (std::string(f.what) == "nak") sim.nak_next(3);
        else sim.serial().set_silent(true);
        EXPECT_EQ(update(&position), f.error);
        sim.serial().set_silent(false);
        EXPECT_EQ(position, 100.0);
        const std::string tail = std::string("pi_dmiCtrl::readPosCorvel - Error calling pi_corvel_pos: ") +
                                 err_name(f.error) + "\npi_dmiCtrl_readPos: " + err_name(f.error) + "\n";
        const std::string text = messages.text();
        ASSERT_GE(text.size(), tail.size()) << text;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }

    // The board carries on with the script.
    script.push(reading(200));
    ASSERT_EQ(update(&position), NO_ERROR) << messages.text();
    EXPECT_EQ(position, 200.0);
}

}  // namespace
