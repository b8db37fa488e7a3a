// pi_dmiCtrl_update over stand-in rows: how a reading of each kind enters
// the position (the counting kinds 1 and 2 with their arithmetic and status
// words, the sign rule of wave code 24, the zero offset), and every failing
// read with its lines, leaving the position as it was.
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "stand_in_row.h"

namespace {

using Lines = std::vector<std::string>;

// One reading against a state: kind, wave code, last count and position
// before; the reading; the position and last count after.
struct ReadCase {
    const char* what;
    int32_t kind;
    uint8_t waveCode;
    int32_t last;
    PiReading reading;
    double position;
    int32_t lastAfter;
};

const ReadCase kReads[] = {
    {"corvel 100 to 105", 1, 25, 100, {105, 0, 0}, 10.0 + 5, 105},
    {"corvel 100 to 105 inverted", 1, 24, 100, {105, 0, 0}, 10.0 - 5, 105},
    {"corvel across the wrap", 1, 25, 2147483000, {-2147483000, 0, 0}, 10.0 + 1296, -2147483000},
    {"corvel beyond 2^30 less 2^31", 1, 25, 0, {0x40000001, 0, 0}, 10.0 - 1073741823, 0x40000001},
    {"corvel below -2^30 plus 2^31", 1, 25, 0, {-0x40000001, 0, 0}, 10.0 + 1073741823, -0x40000001},
    {"corvel unchanged count", 1, 25, 42, {42, 0, 2}, 10.0, 42},
    {"corvel not valid still counts", 1, 25, 100, {90, 0, 1}, 10.0 - 10, 90},
    {"corvel other wave code", 1, 7, 100, {105, 0, 0}, 10.0 + 5, 105},
    {"vex 100 to 105", 2, 25, 100, {105, 0, 0}, 10.0 + 5, 105},
    {"vex 100 to 105 inverted", 2, 24, 100, {105, 0, 0}, 10.0 - 5, 105},
    {"vex wrapping difference", 2, 25, 2147483000, {-2147483000, 0, 0}, 10.0 + 1296, -2147483000},
    {"vex overflow from positive", 2, 25, 2147483000, {100, 0, 6}, 10.0 + 747, 100},
    {"vex overflow inverted", 2, 24, 2147483000, {100, 0, 6}, 10.0 - 747, 100},
    {"vex overflow from negative", 2, 25, -5, {10, 0, 6}, 10.0 - 2147483633.0, 10},
    {"heid value", 3, 24, 0, {0, 2.5, 0}, 2.5, 0},
    {"lcdmi value inverted", 4, 24, 0, {0, 2.5, 0}, -2.5, 0},
    {"lcdmi value", 4, 25, 0, {0, 2.5, 0}, 2.5, 0},
    {"zencoder value", 6, 24, 0, {0, 2.5, 0}, 2.5, 0},
    {"usded2 value", 7, 24, 0, {0, 2.5, 0}, 2.5, 0},
    {"vex501 value inverted", 8, 24, 0, {0, 2.5, 0}, -2.5, 0},
    {"vex501 value", 8, 7, 0, {0, 2.5, 0}, 2.5, 0},
    {"metronics value", 9, 24, 0, {0, 2.5, 0}, 2.5, 0},
    {"pxx vex501 value inverted", 10, 24, 0, {0, 2.5, 0}, -2.5, 0},
    {"renishaw value", 11, 24, 0, {0, 2.5, 0}, 2.5, 0},
    {"stepnet value", 12, 24, 0, {0, 2.5, 0}, 2.5, 0},
};

class UpdateReading : public StandInTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(UpdateReading, EntersThePosition) {
    const ReadCase& c = GetParam();
    use_kind(c.kind);
    PosInstrState& pi = si_.posInstr;
    pi.piWaveCode = c.waveCode;
    pi.piLastCount = c.last;
    pi.piPosition = 10.0;
    pi.piIndex = 1.25;
    stand_in().readings.push_back(c.reading);
    ASSERT_EQ(pi_dmiCtrl_update(&si_), NO_ERROR) << messages_.text();
    EXPECT_DOUBLE_EQ(pi.piPosition, c.position);
    EXPECT_EQ(pi.piLastCount, c.lastAfter);
    EXPECT_EQ(stand_in().readIndex, 1.25) << "the driver gets the air index";
    EXPECT_EQ(pi.piValid, c.kind == 1 && c.reading.status == 1 ? 0 : 1);
    EXPECT_EQ(lines(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, UpdateReading, ::testing::ValuesIn(kReads),
                         testing_support::named_by([](const ReadCase& c) { return c.what; }));

// A failing read, per kind: its line (kind 6's row prints its own), the
// update's line, and the position left as it was.
TEST_F(StandInTest, FailingReadsKeepThePosition) {
    struct FailCase {
        int32_t kind;
        const char* line;
    };
    const FailCase cases[] = {
        {1, "pi_dmiCtrl::readPosCorvel - Error calling pi_corvel_pos: ERR_UZ_COMM"},
        {2, "pi_dmiCtrl::readPosVex - Error calling pi_vex_pos: ERR_UZ_COMM"},
        {3, "pi_dmiCtrl::readPosHeid - Error calling pi_heid_pos: ERR_UZ_COMM"},
        {4, "pi_dmiCtrl::readPosLcdmi - Error calling pi_lcdmi_read_pos: ERR_UZ_COMM"},
        {6, nullptr},
        {7, "pi_dmiCtrl::readPosUsded2 - Error calling pi_usded2_pos: ERR_UZ_COMM"},
        {8, "pi_dmiCtrl::readPosVex501 - Error calling pi_vex501_read_pos: ERR_UZ_COMM"},
        {9, "pi_dmiCtrl::readPosMetronics - Error calling pi_metronics_pos: ERR_UZ_COMM"},
        {10, "pi_dmiCtrl::readPosPxxVex501 - Error calling pi_pxx_vex501_read_pos: ERR_UZ_COMM"},
        {11, "pi_dmiCtrl::readRenishawStepnet - Error calling pi_renishaw_stepnet_read_pos: ERR_UZ_COMM"},
        {12, "pi_dmiCtrl::readStepnet - Error calling pi_stepnet_read_pos: ERR_UZ_COMM"},
    };
    stand_in().readError = ERR_UZ_COMM;
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.kind);
        use_kind(c.kind);
        si_.posInstr.piPosition = 4.0;
        si_.posInstr.piLastCount = 3;
        EXPECT_EQ(pi_dmiCtrl_update(&si_), ERR_UZ_COMM);
        Lines expected;
        if (c.line != nullptr) expected.push_back(c.line);
        expected.push_back("pi_dmiCtrl_readPos: ERR_UZ_COMM");
        EXPECT_EQ(lines(), expected);
        EXPECT_EQ(si_.posInstr.piPosition, 4.0);
        EXPECT_EQ(si_.posInstr.piLastCount, 3);
    }
}

// Status words that refuse a reading.
TEST_F(StandInTest, BadStatusWordsRefuseTheReading) {
    struct StatusCase {
        int32_t kind;
        int32_t status;
        const char* line;
    };
    const StatusCase cases[] = {
        {2, 3, "pi_dmiCtrl::readPosVex - pi_vex_pos status: 3"},
        {2, -1, "pi_dmiCtrl::readPosVex - pi_vex_pos status: -1"},
        {3, 4, "pi_dmiCtrl::readPosHeid - pi_heid_pos status: 4"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.kind);
        use_kind(c.kind);
        si_.posInstr.piPosition = 4.0;
        si_.posInstr.piLastCount = 3;
        stand_in().readings.push_back({8, 9.5, c.status});
        EXPECT_EQ(pi_dmiCtrl_update(&si_), ERR_POS_INSTR_READ);
        EXPECT_EQ(lines(), (Lines{c.line, "pi_dmiCtrl_readPos: ERR_POS_INSTR_READ"}));
        EXPECT_EQ(si_.posInstr.piPosition, 4.0);
        EXPECT_EQ(si_.posInstr.piLastCount, 3);
    }
}

// Kind 1's jump check, as the algorithm words it: a jump clears the flag
// and the reading counts even with status 2; status 2 without a jump is
// refused only while the flag is still set.
TEST_F(StandInTest, CorvelJumpCheck) {
    use_kind(1);
    PosInstrState& pi = si_.posInstr;
    pi.piWaveCode = 25;

    // Status 2 without a jump, flag set: refused, nothing moves.
    pi.piLastCount = 100;
    stand_in().count(105, 2);
    EXPECT_EQ(pi_dmiCtrl_update(&si_), ERR_POS_INSTR_READ);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl::readPosCorvel - Error reading the position instrument",
                              "pi_dmiCtrl_readPos: ERR_POS_INSTR_READ"}));
    EXPECT_EQ(pi.piPosition, 0.0);
    EXPECT_EQ(pi.piLastCount, 100);
    EXPECT_EQ(pi.piCheckJump, 1);

    // A jump (doubled counts 2^31 apart) with status 2: accepted, flag cleared.
    pi.piLastCount = 0;
    stand_in().count(0x40000000, 2);
    EXPECT_EQ(pi_dmiCtrl_update(&si_), NO_ERROR);
    EXPECT_EQ(pi.piPosition, 1073741824.0);
    EXPECT_EQ(pi.piCheckJump, 0);

    // With the flag clear, status 2 without a jump counts too.
    stand_in().count(0x40000000 + 5, 2);
    EXPECT_EQ(pi_dmiCtrl_update(&si_), NO_ERROR);
    EXPECT_EQ(pi.piPosition, 1073741829.0);
    EXPECT_EQ(lines(), Lines{});

    // A new initialisation sets the flag again.
    EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    EXPECT_EQ(pi.piCheckJump, 1);
}

// The zero offset is taken off every reading of the kinds zeroed at start.
TEST_F(StandInTest, ZeroOffsetIsTakenOffEachReading) {
    use_kind(9);
    stand_in().value(7.25);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    EXPECT_EQ(si_.posInstr.piZeroOffset, 7.25);
    stand_in().value(8.0);
    ASSERT_EQ(pi_dmiCtrl_update(&si_), NO_ERROR);
    EXPECT_DOUBLE_EQ(si_.posInstr.piPosition, 0.75);
    stand_in().value(7.0);
    ASSERT_EQ(pi_dmiCtrl_update(&si_), NO_ERROR);
    EXPECT_DOUBLE_EQ(si_.posInstr.piPosition, -0.25);
}

TEST_F(StandInTest, UpdateWithoutAnInstrument) {
    for (int32_t kind : {0, 5, -1, 13}) {
        SCOPED_TRACE(kind);
        use_kind(kind);
        EXPECT_EQ(pi_dmiCtrl_update(&si_), ERR_NO_ACTIVE_DMI_FOR_INSTR);
        EXPECT_EQ(lines(), Lines{"pi_dmiCtrl_readPos: ERR_NO_ACTIVE_DMI_FOR_INSTR"});
    }
    EXPECT_EQ(pi_dmiCtrl_update(nullptr), ERR_NO_ACTIVE_DMI_FOR_INSTR);
    EXPECT_TRUE(stand_in().take().empty());
}

}  // namespace
