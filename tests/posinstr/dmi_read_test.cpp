// pi_dmiCtrl_readPos and pi_dmiCtrl_toUnit: the order of the checks, the
// first reading through the initialisation, the duplicated failure lines,
// and every unit per kind group and wave code.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "stand_in_row.h"

namespace {

using Lines = std::vector<std::string>;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The test's own copy of the unit table.
double factor(int32_t unit) {
    switch (unit) {
        case 11: return 1e10;
        case 12: return 100.0;
        case 13: return 3.280839895013123;
        case 14: return 39.37007874015748;
        case 15: return 1.0;
        case 16: return 39370078.74015748;
        case 17: return 1e6;
        case 18: return 1e6;
        case 19: return 1000.0;
        case 20: return 39370.07874015748;
        case 21: return 39370078740.15748;
        case 22: return 1e9;
        case 23: return 1.0;
        case 24: return 6.32991528e-07;
        case 25: return 6.32991501e-07;
        case 26: return 0.0005;
        default: return 0.0;
    }
}

TEST(UnitTable, FactorsByCode) {
    for (int32_t unit = 11; unit <= 26; ++unit) EXPECT_EQ(pi_unit_factor(unit), factor(unit)) << unit;
    EXPECT_EQ(pi_unit_factor(10), 0.0);
    EXPECT_EQ(pi_unit_factor(27), 0.0);
    EXPECT_EQ(pi_unit_factor(-1), 0.0);
}

class ToUnit : public StandInTest {
protected:
    double convert(int32_t kind, uint8_t wave, int32_t unit) {
        use_kind(kind);
        si_.posInstr.piWaveCode = wave;
        si_.posInstr.piIndex = 1.0002714;
        si_.posInstr.piPosition = 1000.0;
        return pi_dmiCtrl_toUnit(&si_, unit);
    }
};

// Kinds 1 and 2: counts through the wavelength of the wave code and the air
// index, for units 11 to 26 except 23; other wave codes convert nothing.
TEST_F(ToUnit, CountingKinds) {
    struct Group {
        int32_t kind;
        double countsPerWave;
    };
    for (const Group g : {Group{1, 254.0}, Group{2, 256.0}}) {
        for (uint8_t wave : {uint8_t{24}, uint8_t{25}, uint8_t{7}}) {
            for (int32_t unit = 9; unit <= 28; ++unit) {
                SCOPED_TRACE(std::to_string(g.kind) + " wave " + std::to_string(wave) + " unit " + std::to_string(unit));
                const bool valid = (wave == 24 || wave == 25) && unit >= 11 && unit <= 26 && unit != 23;
                const double expected =
                    valid ? factor(wave) / (1.0002714 * g.countsPerWave) * 1000.0 * factor(unit) : kInf;
                EXPECT_DOUBLE_EQ(convert(g.kind, wave, unit), expected);
            }
        }
    }
}

// The millimetre kinds: units 11 to 22, whatever the wave code.
TEST_F(ToUnit, MillimetreKinds) {
    for (int32_t kind : {3, 4, 6, 7, 8, 9, 10, 11, 12}) {
        for (uint8_t wave : {uint8_t{24}, uint8_t{25}, uint8_t{7}}) {
            for (int32_t unit = 9; unit <= 28; ++unit) {
                SCOPED_TRACE(std::to_string(kind) + " wave " + std::to_string(wave) + " unit " + std::to_string(unit));
                const double expected = unit >= 11 && unit <= 22 ? 1000.0 * factor(unit) / 1000.0 : kInf;
                EXPECT_DOUBLE_EQ(convert(kind, wave, unit), expected);
            }
        }
    }
    EXPECT_EQ(convert(4, 24, 19), 1000.0) << "millimetres are returned unchanged";
}

TEST_F(ToUnit, OtherKinds) {
    for (int32_t unit : {0, 19, 23, 24, 99}) {
        EXPECT_EQ(convert(5, 24, unit), 1000.0) << "kind 5 returns the position unconverted";
        EXPECT_EQ(convert(0, 24, unit), kInf);
        EXPECT_EQ(convert(13, 24, unit), kInf);
        EXPECT_EQ(convert(-1, 24, unit), kInf);
    }
    EXPECT_EQ(pi_dmiCtrl_toUnit(nullptr, 19), kInf);
    si_.posInstr.piIndex = 0.0;
    use_kind(1);
    EXPECT_EQ(pi_dmiCtrl_toUnit(&si_, 19), kInf) << "no index, no conversion";
    EXPECT_EQ(lines(), Lines{}) << "toUnit reports nothing";
}

// The order of readPos's checks: the value is +∞ first; no record or kind 0
// comes before the missing value.
TEST_F(StandInTest, ReadPosChecks) {
    double value = 5.0;
    EXPECT_EQ(pi_dmiCtrl_readPos(nullptr, 19, &value), ERR_NO_ACTIVE_DMI_FOR_INSTR);
    EXPECT_EQ(value, kInf);
    use_kind(0);
    value = 5.0;
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, &value), ERR_NO_ACTIVE_DMI_FOR_INSTR);
    EXPECT_EQ(value, kInf);
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, nullptr), ERR_NO_ACTIVE_DMI_FOR_INSTR);
    use_kind(2);
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, nullptr), ERR_BAD_PARAM);
    EXPECT_TRUE(stand_in().take().empty());
    EXPECT_EQ(si_.posInstr.piReady, 0);
}

// An uninitialised instrument is initialised, without an extra read; a
// ready one is read.
TEST_F(StandInTest, ReadPosInitialisesFirst) {
    use_kind(2);
    si_.posInstr.piWaveCode = 25;
    stand_in().count(40);
    double value = 5.0;
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, &value), NO_ERROR);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(stand_in().take(), (std::vector<std::string>{"open 0", "init 0"}));
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 26, &value), NO_ERROR);
    EXPECT_EQ(stand_in().take(), std::vector<std::string>{"read"});
    EXPECT_DOUBLE_EQ(value, factor(25) / (1.0002714 * 256.0) * 40.0 * factor(26));
}

// Kind 3: the first reading after a reset is 0 whatever the encoder shows;
// 1.5 mm more reads 1.5 mm or 1500 µm.
TEST_F(StandInTest, HeidReadsRelativeToTheStart) {
    use_kind(3);
    stand_in().value(7.25);
    double value = 5.0;
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, &value), NO_ERROR);
    EXPECT_EQ(value, 0.0);
    stand_in().value(8.75);
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, &value), NO_ERROR);
    EXPECT_DOUBLE_EQ(value, 1.5);
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 17, &value), NO_ERROR);
    EXPECT_DOUBLE_EQ(value, 1500.0);
    EXPECT_EQ(lines(), Lines{});
}

TEST_F(StandInTest, ReadPosRefusesMicroLynx) {
    use_kind(5);
    double value = 5.0;
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, &value), ERR_NO_ACTIVE_DMI_FOR_INSTR);
    EXPECT_EQ(value, kInf);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl_initDmi: ERR_NO_ACTIVE_DMI_FOR_INSTR",
                              "pi_dmiCtrl_readPos: ERR_NO_ACTIVE_DMI_FOR_INSTR"}));
}

TEST_F(StandInTest, LcdmiInWavelengthsHasNoValue) {
    use_kind(4);
    stand_in().value(2.0);
    double value = 5.0;
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, &value), NO_ERROR);
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 24, &value), NO_ERROR);
    EXPECT_EQ(value, kInf);
}

// The duplicated lines: a driver's line, the update's and readPos's own; an
// initialisation's failure adds initDmi's line before readPos's.
TEST_F(StandInTest, ReadPosFailureLines) {
    use_kind(8);
    double value = 5.0;
    stand_in().initError = ERR_UZ_COMM;
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, &value), ERR_UZ_COMM);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl::initVex501 - Error calling pi_vex501_init: ERR_UZ_COMM",
                              "pi_dmiCtrl_initDmi: ERR_UZ_COMM", "pi_dmiCtrl_readPos: ERR_UZ_COMM"}));
    stand_in().initError = NO_ERROR;
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, &value), NO_ERROR);
    stand_in().readError = ERR_UZ_COMM;
    value = 5.0;
    EXPECT_EQ(pi_dmiCtrl_readPos(&si_, 19, &value), ERR_UZ_COMM);
    EXPECT_EQ(value, kInf);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl::readPosVex501 - Error calling pi_vex501_read_pos: ERR_UZ_COMM",
                              "pi_dmiCtrl_readPos: ERR_UZ_COMM", "pi_dmiCtrl_readPos: ERR_UZ_COMM"}));
}

}  // namespace
