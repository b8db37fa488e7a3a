/*
 * Holds the table of keywords whose line carries a single integer, one IntRule each with its
 * keyword, scope, width, accepted range and store function, and finds a rule by keyword. A store
 * function assigns a field, sets or clears a flag bit, packs a small value into a bit field of a
 * shared byte or word, or, for rates and accelerations, fills both a full 32-bit field and a
 * shorter copy. Store functions cast without checking, so the value passed to store must already
 * lie within the rule's min and max. find_int_rule searches the table by halves, so the table's
 * order is part of its correctness.
 */
#include "motionconfig/mc_config_rules.h"

#include <algorithm>
#include <array>

namespace kelm::mcfg {

namespace {

// Field helpers.
void set_bits(uint8_t& field, int shift, int width, int64_t v) {
    // The mask covers width bits starting at shift, e.g. shift 4 and width 4 give 0xF0. Bits
    // outside the mask are kept, and bits of v beyond the width are dropped by the final AND. So
    // SERVO_CLOCK_FREQ 5 turns a clockFreq of 0x03 into 0x53.
    const auto mask = static_cast<uint8_t>(((1U << width) - 1) << shift);
    field = static_cast<uint8_t>((field & ~mask) | ((static_cast<uint32_t>(v) << shift) & mask));
}
// The 16-bit form of set_bits, used for the packed outputCtrl word of a motor; shift 2, width 1, v
// 1 would set only bit 2 and leave the rest of the word as it was.
void set_bits16(uint16_t& field, int shift, int width, int64_t v) {
    const auto mask = static_cast<uint16_t>(((1U << width) - 1) << shift);
    field = static_cast<uint16_t>((field & ~mask) | ((static_cast<uint32_t>(v) << shift) & mask));
}
// Any nonzero value sets the flag and zero clears it, so a rule with range 0..65535 treats 2 like
// 1. Other bits of the field are untouched.
void set_flag(uint8_t& field, uint8_t flag, int64_t v) {
    field = static_cast<uint8_t>(v != 0 ? field | flag : field & ~flag);
}
// Values up to 16383 are kept in the short field, and anything larger stores 0 instead of
// wrapping. HOME_RATE 20000 leaves homeRateFull at 20000 and homeRate at 0.
uint16_t short_rate(int64_t v) { return v <= 16383 ? static_cast<uint16_t>(v) : 0; }
// The same for accelerations with the limit 32767. MAN_ACCEL 40000 gives manAccelFull 40000 and
// manAccel 0, while 30000 goes into both fields.
uint16_t short_accel(int64_t v) { return v <= 32767 ? static_cast<uint16_t>(v) : 0; }

// A and M pick the axis and motor records by the axis index the store function receives. The index
// must already be a valid element of axes and motors, since these helpers index directly.
McAxisConfig& A(McConfig& c, int32_t i) { return c.axes[i]; }
McMotorConfig& M(McConfig& c, int32_t i) { return c.motors[i]; }

using W = Width;
using S = Scope;
// Upper ends for rules that accept the whole unsigned width.
constexpr int64_t U16_MAX = 65535;
constexpr int64_t U32_MAX = 4294967295LL;

// Each rule becomes a captureless lambda, which converts to IntRule's plain store function
// pointer. body may hold several statements separated by semicolons, as the rate and acceleration
// rules do, because only commas split macro arguments.
#define AXIS_RULE(kw, width, lo, hi, body) \
    IntRule { MC_KW_##kw, S::Axis, width, lo, hi, [](McConfig& c, int32_t i, int64_t v) { body; } }
// Controller rules leave the axis parameter unnamed, since they only write controller-wide fields
// of c.
#define CTRL_RULE(kw, width, lo, hi, body) \
    IntRule { MC_KW_##kw, S::Controller, width, lo, hi, [](McConfig& c, int32_t, int64_t v) { body; } }

// Must stay in ascending McKeyword order, because find_int_rule's binary search depends on it; a
// rule placed out of order may not be found. CAN_CLOSED_LOOP accepts up to U32_MAX but keeps only
// the low byte, so 0x1FF stores 0xFF.
const std::array kRules = std::to_array<IntRule>({
    CTRL_RULE(AF_ALLOWABLE_ERROR, W::U16, 0, U16_MAX, c.afAllowableError = static_cast<uint16_t>(v)),
    CTRL_RULE(AF_AVERAGES, W::U16, 1, 1000, c.afAverages = static_cast<uint16_t>(v)),
    CTRL_RULE(AF_ENABLED, W::U16, 0, U16_MAX, c.afEnabled = v != 0),
    CTRL_RULE(AF_MAXDELTA, W::U16, 0, 4095, c.afMaxDelta = static_cast<uint16_t>(v)),
    AXIS_RULE(ANGLE_STAGE, W::U16, 0, U16_MAX, set_flag(M(c, i).stageFlags, MC_ANGLE_STAGE, v)),
    AXIS_RULE(AVOID_HI, W::U16, 1, 16383, A(c, i).avoidHi = static_cast<uint16_t>(v)),
    AXIS_RULE(AVOID_LO, W::U16, 1, 16383, A(c, i).avoidLo = static_cast<uint16_t>(v)),
    AXIS_RULE(AXIS_GROUP, W::U16, 1, 8, M(c, i).axisGroup = static_cast<uint16_t>(v)),
    AXIS_RULE(BACKLASH, W::U32, 0, 1677721, A(c, i).backlash = static_cast<uint32_t>(v)),
    AXIS_RULE(CAN_CLOSED_LOOP, W::U32, 0, U32_MAX, c.canClosedLoop[i] = static_cast<uint8_t>(v & 0xFF)),
    AXIS_RULE(COMMAND_OUTPUT_ADDRESS, W::S32, 0, 16777215, M(c, i).cmdOutputAddr = static_cast<int32_t>(v)),
    AXIS_RULE(COMMUTATION_ENABLE, W::U16, 0, 1, set_bits16(M(c, i).outputCtrl, MC_COMMUTATION_ENABLE_SHIFT, 1, v)),
    AXIS_RULE(COMMUTATION_PHASE_ANGLE, W::U16, 0, 359, M(c, i).commPhaseAngle = static_cast<uint16_t>(v)),
    AXIS_RULE(COMMUTATION_POS_ADDR, W::S32, 0, 65535, M(c, i).commPosAddr = static_cast<int32_t>(v)),
    CTRL_RULE(DAC_STROBE_WORD_1_4, W::U32, 0, 16777215, c.dacStrobe[0] = static_cast<uint32_t>(v)),
    CTRL_RULE(DAC_STROBE_WORD_5_8, W::U32, 0, 16777215, c.dacStrobe[1] = static_cast<uint32_t>(v)),
    AXIS_RULE(DEADBAND_GAIN_FACTOR, W::S32, -32768, 32767, M(c, i).deadbandGain = static_cast<int16_t>(v)),
    AXIS_RULE(DRIVE_LOW, W::U16, 0, 3, A(c, i).driveLow = static_cast<uint8_t>(v)),
    AXIS_RULE(DRIVE_OFF, W::U16, 0, 3, A(c, i).driveOff = static_cast<uint8_t>(v)),
    AXIS_RULE(DRIVE_ON, W::U16, 0, 3, A(c, i).driveOn = static_cast<uint8_t>(v)),
    AXIS_RULE(DRIVE_REV, W::U16, 0, 1, set_flag(A(c, i).flagsB, MC_DRIVE_REV, v)),
    AXIS_RULE(DRIVE_VCC, W::U16, 0, 1, set_flag(A(c, i).flagsB, MC_DRIVE_VCC, v)),
    CTRL_RULE(EIB_DISABLE, W::U16, 0, U16_MAX, c.options[MC_OPT_EIB_DISABLE] = v != 0),
    AXIS_RULE(ENC_CTS_PER_COMMUTATION_CYCLES, W::U32, 0, 8388607, M(c, i).encCtsPerCommCycle = static_cast<uint32_t>(v)),
    AXIS_RULE(ENC_DECODE, W::U32, 0, 8, M(c, i).encDecode = static_cast<uint8_t>(v)),
    AXIS_RULE(ENC_GATED_INDEX_SELECT, W::U16, 0, 1, set_bits16(M(c, i).outputCtrl, MC_ENC_GATED_INDEX_SELECT_SHIFT, 1, v)),
    AXIS_RULE(ENC_INDEX_GATE_STATE, W::U16, 0, 1, set_bits16(M(c, i).outputCtrl, MC_ENC_INDEX_GATE_STATE_SHIFT, 1, v)),
    AXIS_RULE(ENC_REV, W::U16, 0, 1, set_flag(A(c, i).flagsB, MC_ENC_REV, v)),
    AXIS_RULE(FINE_RATE, W::U16, 1, 1600, A(c, i).fineRate = static_cast<uint16_t>(v)),
    AXIS_RULE(FIRST_PHASE_OFFSET, W::S32, -32768, 32767, M(c, i).phaseOffset1 = static_cast<int16_t>(v)),
    AXIS_RULE(FOLLOW_ERROR, W::U32, 0, U32_MAX, M(c, i).followError = static_cast<uint32_t>(v)),
    AXIS_RULE(FOLLOW_WARN, W::U32, 0, U32_MAX, M(c, i).followWarn = static_cast<uint32_t>(v)),
    AXIS_RULE(GOT_AXIS, W::U16, 0, 1, set_flag(A(c, i).flagsA, MC_GOT_AXIS, v)),
    AXIS_RULE(GOT_DRIVER, W::U16, 0, 1, M(c, i).gotDriver = static_cast<uint8_t>(v)),
    AXIS_RULE(GOT_ENCODER, W::U16, 0, 1, set_flag(A(c, i).flagsA, MC_GOT_ENCODER, v)),
    AXIS_RULE(GOT_LIMITS, W::U16, 0, 1, set_flag(A(c, i).flagsA, MC_GOT_LIMITS, v)),
    AXIS_RULE(HOME_ACCEL, W::U32, 1, 16777215,
              M(c, i).homeAccelFull = static_cast<uint32_t>(v);
              M(c, i).homeAccel = short_accel(v)),
    AXIS_RULE(HOME_DIR, W::U16, 0, 1, set_flag(A(c, i).flagsA, MC_HOME_DIR, v)),
    AXIS_RULE(HOME_LOC, W::U32, 0, 16777215, A(c, i).homeLoc = static_cast<uint32_t>(v)),
    AXIS_RULE(HOME_RATE, W::U32, 1, 16777215,
              M(c, i).homeRateFull = static_cast<uint32_t>(v);
              M(c, i).homeRate = short_rate(v)),
    AXIS_RULE(HOME_TYPE, W::U16, 0, 6, A(c, i).homeType = static_cast<uint8_t>(v)),
    AXIS_RULE(HOME_ZERO, W::S32, INT32_MIN, INT32_MAX, M(c, i).homeZero = static_cast<int32_t>(v)),
    CTRL_RULE(HW_CLOCK_CTRL_1_4, W::U16, 0, 4095, c.hwClockCtrl[0] = static_cast<uint16_t>(v)),
    CTRL_RULE(HW_CLOCK_CTRL_5_8, W::U16, 0, 4095, c.hwClockCtrl[1] = static_cast<uint16_t>(v)),
    CTRL_RULE(IN_POS_COUNT, W::U16, 1, 1000, c.inPosCount = static_cast<uint16_t>(v)),
    AXIS_RULE(LIMIT_DELAY, W::U16, 0, 7, set_bits(A(c, i).flagsA, MC_LIMIT_DELAY_SHIFT, 3, v)),
    AXIS_RULE(LIMIT_LOC, W::U32, 100, 50000, A(c, i).limitLoc = static_cast<uint32_t>(v)),
    AXIS_RULE(LIMIT_POL, W::U16, 0, 1, set_flag(A(c, i).flagsA, MC_LIMIT_POL, v)),
    AXIS_RULE(MAN_ACCEL, W::U32, 1, 16777215,
              M(c, i).manAccelFull = static_cast<uint32_t>(v);
              A(c, i).manAccel = short_accel(v)),
    AXIS_RULE(MAN_RATE, W::U32, 1, 16777215,
              M(c, i).manRateFull = static_cast<uint32_t>(v);
              M(c, i).manRate = short_rate(v)),
    AXIS_RULE(MAN_REV, W::U16, 0, 1, set_flag(A(c, i).flagsB, MC_MAN_REV, v)),
    AXIS_RULE(MAN_SS_RATE, W::U16, 1, 5000, A(c, i).manSsRate = static_cast<uint16_t>(v)),
    CTRL_RULE(MAX_PHASE_FREQ, W::S32, 0, 65535, c.maxPhaseFreq = static_cast<uint16_t>(v)),
    AXIS_RULE(MICROSTEP, W::U16, 0, U16_MAX, M(c, i).microstep = static_cast<uint16_t>(v)),
    AXIS_RULE(MOTOR_MODE, W::U16, 0, U16_MAX, set_flag(M(c, i).motorFlags, MC_MOTOR_MODE, v)),
    AXIS_RULE(MOTOR_TYPE, W::U16, 0, U16_MAX, set_flag(M(c, i).motorFlags, MC_MOTOR_TYPE, v)),
    CTRL_RULE(MS_AUTOSTART, W::U16, 0, U16_MAX, set_flag(c.msFlags, MC_MS_AUTOSTART, v)),
    CTRL_RULE(MS_ENABLED, W::U16, 0, U16_MAX, set_flag(c.msFlags, MC_MS_ENABLED, v)),
    AXIS_RULE(MULT, W::U16, 2, 16383, A(c, i).mult = static_cast<uint16_t>(v)),
    AXIS_RULE(NUM_COMMUTATION_CYCLES, W::U16, 0, 255, M(c, i).commCycles = static_cast<uint8_t>(v)),
    AXIS_RULE(OUTPUT_INVERT_CTRL, W::U16, 0, 3, set_bits16(M(c, i).outputCtrl, MC_OUTPUT_INVERT_CTRL_SHIFT, 3, v)),
    AXIS_RULE(OUTPUT_MODE_SELECT, W::U16, 0, 3, set_bits16(M(c, i).outputCtrl, MC_OUTPUT_MODE_SELECT_SHIFT, 3, v)),
    AXIS_RULE(PARK_AIR_STAGE, W::U16, 0, U16_MAX, M(c, i).parkAirStage = v != 0),
    CTRL_RULE(PARK_STAGE_ENABLED, W::U16, 0, U16_MAX, c.parkStageEnabled = v != 0),
    AXIS_RULE(PD_PERCENT, W::U16, 0, 100, M(c, i).pdPercent = static_cast<uint8_t>(v)),
    AXIS_RULE(PD_TIME, W::U16, 0, 255, A(c, i).pdTime = static_cast<uint8_t>(v)),
    CTRL_RULE(PHASE_CLOCK_FREQ, W::U16, 0, 15, set_bits(c.clockFreq, 0, 4, v)),
    AXIS_RULE(PMAC_BOARD, W::U16, 0, U16_MAX, M(c, i).pmacBoard = static_cast<uint16_t>(v)),
    AXIS_RULE(POWER_ON_PHASE_POS_ADDR, W::S32, 0, 16777215, M(c, i).powerOnPhasePosAddr = static_cast<int32_t>(v)),
    AXIS_RULE(POWER_UP_MODE, W::U16, 0, 3, set_bits16(M(c, i).outputCtrl, MC_POWER_UP_MODE_SHIFT, 3, v)),
    AXIS_RULE(PROG_ACCEL, W::U32, 1, 16777215,
              M(c, i).progAccelFull = static_cast<uint32_t>(v);
              A(c, i).progAccel = short_accel(v)),
    AXIS_RULE(PROG_RATE, W::U32, 1, 16777215,
              M(c, i).progRateFull = static_cast<uint32_t>(v);
              A(c, i).progRate = short_rate(v)),
    AXIS_RULE(PROG_REV, W::U16, 0, 1, set_flag(A(c, i).flagsB, MC_PROG_REV, v)),
    AXIS_RULE(PROG_SS_RATE, W::U16, 1, 5000, A(c, i).progSsRate = static_cast<uint16_t>(v)),
    AXIS_RULE(ROTARY_STAGE, W::U16, 0, U16_MAX, set_flag(M(c, i).stageFlags, MC_ROTARY_STAGE, v)),
    CTRL_RULE(SCLK_TYPE, W::U16, 0, 7, c.options[MC_OPT_SCLK_TYPE] = static_cast<uint8_t>(v)),
    AXIS_RULE(SECOND_PHASE_OFFSET, W::S32, -32768, 32767, M(c, i).phaseOffset2 = static_cast<int16_t>(v)),
    CTRL_RULE(SERVO_CLOCK_FREQ, W::U16, 0, 15, set_bits(c.clockFreq, 4, 4, v)),
    AXIS_RULE(STEPS_PER_REV, W::U16, 200, 50000, c.stepsPerRev[i] = static_cast<uint16_t>(v)),
    AXIS_RULE(STICK_CROSS, W::U16, 0, 127, A(c, i).stickCross = static_cast<uint8_t>(v)),
    AXIS_RULE(STICK_DEAD, W::U16, 0, 31, A(c, i).stickDead = static_cast<uint8_t>(v)),
    AXIS_RULE(STICK_K, W::U16, 1, 3, A(c, i).stickK = static_cast<uint8_t>(v)),
    AXIS_RULE(STOP_ACCEL, W::U32, 1, 16777215,
              M(c, i).stopAccelFull = static_cast<uint32_t>(v);
              A(c, i).stopAccel = short_accel(v)),
    AXIS_RULE(VERSION, W::S16, -32768, 32767, A(c, i).version = static_cast<int16_t>(v)),
    CTRL_RULE(ZSTOP_DIR, W::S32, INT32_MIN, INT32_MAX, c.zStopDir = static_cast<int16_t>(v)),
    CTRL_RULE(ZT8_DISABLE, W::U16, 0, U16_MAX, c.options[MC_OPT_ZT8_DISABLE] = v != 0),
    CTRL_RULE(Z_ENC_TYPE, W::U16, 0, 3, c.options[MC_OPT_Z_ENC_TYPE] = static_cast<uint8_t>(v)),
    CTRL_RULE(Z_RANGE, W::U16, 0, 4, c.zRange = static_cast<uint16_t>(v)),
});

#undef AXIS_RULE
#undef CTRL_RULE

}  // namespace

// The span views static storage, so it stays valid for the whole program and can be used to walk
// every integer keyword.
std::span<const IntRule> int_rules() { return kRules; }

// A null result means the keyword has no rule in this table.
const IntRule* find_int_rule(McKeyword keyword) {
    // lower_bound yields the first rule whose keyword is not less than the one sought. This takes
    // O(log n) steps but is correct only while kRules is sorted.
    const auto it = std::lower_bound(kRules.begin(), kRules.end(), keyword,
                                     [](const IntRule& r, McKeyword k) { return r.keyword < k; });
    // The iterator may point at a larger keyword or past the end, so equality is checked before
    // returning. If a keyword appeared twice, the first of them would be returned.
    return it != kRules.end() && it->keyword == keyword ? &*it : nullptr;
}

}  // namespace kelm::mcfg
