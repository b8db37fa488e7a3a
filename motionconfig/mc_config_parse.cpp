// The reader of the motion controller configuration file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "calibration/sb_read_cal.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motionconfig/mc_config.h"
#include "motionconfig/mc_config_rules.h"
#include "motionconfig/mc_config_values.h"
#include "platform/file.h"
#include "platform/file_owner.h"

using namespace kelm::mcfg;

namespace {

// fgets-sized pieces: a longer line is read in pieces that count as lines.
constexpr size_t kLineBuffer = 512;

enum class PitchUnit { RevsPerIn, RevsPerMm, Ratio };
enum class StepUnit { Microinches, Microns, Ratio };

// What one read keeps beside the record.
struct ReadState {
    // The record is written in place, so a read that fails partway leaves it partly changed.
    McConfig& config;
    int32_t current = -1;  // before the first AXIS line
    // Set when an axis is closed. AXIS uses it to refuse reopening an axis, and COPY uses it to
    // refuse copying from one that is not finished.
    bool defined[MC_CFG_AXES] = {};
    // Set by any PID line of the axis, so that close_axis keeps the file's PID values instead of
    // the calibration ones.
    bool ownPid[MC_CFG_AXES] = {};
    // Units live only for the read. Both default to the inch-based unit, and check_axes converts
    // pitch given in REVS_PER_MM.
    PitchUnit pitchUnit[MC_CFG_AXES];
    StepUnit stepUnit[MC_CFG_AXES];
    // Count of encoder table lines read so far, which is also the index the next one is written
    // to.
    int32_t encEntries = 0;
    // Counts every piece read, including skipped ones, and is printed with any error.
    int32_t line = 0;

    explicit ReadState(McConfig& c) : config(c) {
        for (auto& u : pitchUnit) u = PitchUnit::RevsPerIn;
        for (auto& u : stepUnit) u = StepUnit::Microinches;
    }
};

// An empty or whitespace-only line counts as blank. In the body of the file a blank line ends
// reading.
bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// The calibration entry letter of an axis label: X and r use X; a, b and
// no label have none.
int32_t cal_axis_index(char label) {
    // A lowercase r label takes the X calibration entry. Any other letter gives its position in
    // kCalAxisLetters, or -1 if it is not there.
    const char letter = label == 'r' ? 'X' : label;
    if (letter == '\0' || letter == 'a' || letter == 'b') return -1;
    const char* at = std::strchr(kCalAxisLetters, letter);
    return at != nullptr ? static_cast<int32_t>(at - kCalAxisLetters) : -1;
}

// Finishes the current axis by marking it defined. For whatever the file did not give, it then
// takes the PID values and compensation name from calibration slot 0. Nothing happens before the
// first AXIS line, and a null slot PID pointer leaves the axis PID unchanged. For example, a Y
// axis with no PID lines takes slot 0's Y PID values.
void close_axis(ReadState& s) {
    const int32_t i = s.current;
    if (i < 0) return;
    s.defined[i] = true;
    McConfig& c = s.config;
    if (s.ownPid[i] && !c.axisComp[i].empty()) return;
    const int32_t cal = cal_axis_index(c.axes[i].label);
    if (cal < 0) return;
    const SystemInfo& slot = gl_sys_info[0];
    if (!s.ownPid[i] && slot.pidVals[cal] != nullptr) c.pid[i] = *slot.pidVals[cal];
    if (c.axisComp[i].empty() && !slot.axisComp[cal].empty()) c.axisComp[i] = std::string(slot.axisComp[cal].view());
}

// Copies axis from onto the current axis, including the read-time units and the ownPid flag, so
// close_axis treats copied PID values as the file's own. The two motor addresses keep the target's
// values, which parse_motor_num may already have set. The compensation name is not copied.
void copy_axis(ReadState& s, int32_t from) {
    McConfig& c = s.config;
    const int32_t to = s.current;
    c.axes[to] = c.axes[from];
    const int32_t cmd_output = c.motors[to].cmdOutputAddr;
    const int32_t comm_pos = c.motors[to].commPosAddr;
    c.motors[to] = c.motors[from];
    c.motors[to].cmdOutputAddr = cmd_output;
    c.motors[to].commPosAddr = comm_pos;
    c.stepsPerRev[to] = c.stepsPerRev[from];
    c.pitch[to] = c.pitch[from];
    s.pitchUnit[to] = s.pitchUnit[from];
    c.encStep[to] = c.encStep[from];
    s.stepUnit[to] = s.stepUnit[from];
    c.travelZero[to] = c.travelZero[from];
    c.travelMin[to] = c.travelMin[from];
    c.travelMax[to] = c.travelMax[from];
    c.canClosedLoop[to] = c.canClosedLoop[from];
    c.homeLimitPos[to] = c.homeLimitPos[from];
    c.pid[to] = c.pid[from];
    s.ownPid[to] = s.ownPid[from];
}

// Axis numbers run from 0 to MC_CFG_AXES - 1, so they index the per-axis arrays directly.
int32_t read_axis_number(Values& v, int64_t* n) { return read_int(v, Width::U16, 0, MC_CFG_AXES - 1, n); }

int32_t parse_axis(ReadState& s, Values& v) {
    int64_t n = 0;
    if (const int32_t err = read_axis_number(v, &n); err != NO_ERROR) return err;
    const auto axis = static_cast<int32_t>(n);
    // An axis may be opened only once. Reopening a closed axis, or repeating the one being read,
    // makes the file corrupt.
    if (s.defined[axis] || axis == s.current) return ERR_CORRUPT_DATA_FILE;
    close_axis(s);
    s.current = axis;
    return NO_ERROR;
}

int32_t parse_copy(ReadState& s, Values& v) {
    int64_t n = 0;
    if (const int32_t err = read_axis_number(v, &n); err != NO_ERROR) return err;
    const auto from = static_cast<int32_t>(n);
    // The source must already be closed, so COPY cannot take the axis still being read.
    if (!s.defined[from] || from == s.current) return ERR_CORRUPT_DATA_FILE;
    copy_axis(s, from);
    return NO_ERROR;
}

int32_t parse_config_line(ReadState& s, Values& v) {
    std::string_view name;
    int64_t major = 0;
    int64_t minor = 0;
    int32_t err = read_word(v, &name);
    if (err == NO_ERROR && name.size() > MC_CFG_NAME_MAX) {
        // The record holds 15 characters: a longer name would be cut into
        // another configuration's name.
        err = ERR_CORRUPT_DATA_FILE;
    }
    if (err == NO_ERROR) err = read_int(v, Width::U16, &major);
    if (err == NO_ERROR) err = read_int(v, Width::U16, &minor);
    if (err != NO_ERROR) return err;
    // The length check above keeps the terminating zero inside configName. Nothing is stored until
    // all three values have been read.
    std::memcpy(s.config.configName, name.data(), name.size());
    s.config.configName[name.size()] = '\0';
    s.config.configMajor = static_cast<uint16_t>(major);
    s.config.configMinor = static_cast<uint16_t>(minor);
    return NO_ERROR;
}

// Fills the next encoder table entry from the raw text after the keyword and numbers it from 1.
// After each entry the following one is set to type 0, so one slot is always kept for it. That is
// why at most MC_ENC_TABLE_SIZE - 1 entries are accepted.
int32_t parse_enc_table(ReadState& s, std::string_view values) {
    if (s.encEntries >= MC_ENC_TABLE_SIZE - 1) {
        gl_msg_print("Too many encoder table entries.\n");
        return ERR_CORRUPT_DATA_FILE;
    }
    EncTableEntry& e = s.config.encTable[s.encEntries];
    e = EncTableEntry{};
    e.entry = static_cast<uint32_t>(s.encEntries + 1);
    const std::string text(values);
    if (const int32_t err = mc_parse_enc_entry(&e, text.c_str()); err != NO_ERROR) return err;
    ++s.encEntries;
    s.config.encTable[s.encEntries].type = 0;
    return NO_ERROR;
}

// PID lines: FAST or SLOW and a value; the value is checked first.
int32_t parse_pid(ReadState& s, McKeyword kw, Values& v) {
    std::string_view half;
    if (const int32_t err = read_word(v, &half); err != NO_ERROR) return err;
    PidVals& pid = s.config.pid[s.current];
    int64_t i = 0;
    float r = 0;
    int32_t err = NO_ERROR;
    switch (kw) {
        case MC_KW_PID_PROP_GAIN:
        case MC_KW_PID_DER_GAIN: err = read_int(v, Width::S32, -8388608, 8388607, &i); break;
        case MC_KW_PID_VEL_FF_GAIN:
        case MC_KW_PID_INT_GAIN:
        case MC_KW_PID_ACCEL_FF_GAIN: err = read_int(v, Width::S32, 0, 8388607, &i); break;
        case MC_KW_PID_INT_MODE: err = read_int(v, Width::U32, &i); break;
        default: err = read_real(v, -2.0, 2.0, &r); break;
    }
    // Value ranges depend on the keyword. Proportional and derivative gains run from -8388608 to
    // 8388607, the other gains from 0 to 8388607, and the filter terms are reals from -2 to 2.
    if (err != NO_ERROR) return err;
    // FAST or SLOW is tested only after the value, so a bad value is reported before a bad word.
    const bool fast = same_word(half, "FAST");
    if (!fast && !same_word(half, "SLOW")) return ERR_CORRUPT_DATA_FILE;
    PidSet& set = fast ? pid.fast : pid.slow;
    const auto value = static_cast<int32_t>(i);
    switch (kw) {
        case MC_KW_PID_PROP_GAIN: set.propGain = value; break;
        case MC_KW_PID_DER_GAIN: set.derGain = value; break;
        case MC_KW_PID_VEL_FF_GAIN: set.velFfGain = value; break;
        case MC_KW_PID_INT_GAIN: set.intGain = value; break;
        case MC_KW_PID_ACCEL_FF_GAIN: set.accelFfGain = value; break;
        case MC_KW_PID_INT_MODE: set.intMode = i != 0; break;
        case MC_KW_PID_N1: set.n1 = r; break;
        case MC_KW_PID_N2: set.n2 = r; break;
        case MC_KW_PID_D1: set.d1 = r; break;
        default: set.d2 = r; break;
    }
    // Marks the axis as having file PID values, so close_axis leaves them alone.
    s.ownPid[s.current] = true;
    return NO_ERROR;
}

// Reads count values, each from min to 7, and writes them only after all have been read, so a bad
// value leaves out unchanged. count must be at most 3.
int32_t parse_joysticks(Values& v, int8_t* out, int count, int64_t min) {
    int64_t values[3] = {};
    for (int k = 0; k < count; ++k) {
        if (const int32_t err = read_int(v, Width::S16, min, 7, &values[k]); err != NO_ERROR) return err;
    }
    for (int k = 0; k < count; ++k) out[k] = static_cast<int8_t>(values[k]);
    return NO_ERROR;
}

// A real and its unit word.
int32_t read_measure(Values& v, float* value, std::string_view* unit) {
    const int32_t err = read_real(v, value);
    return err != NO_ERROR ? err : read_word(v, unit);
}

// The value is stored as given. check_axes converts REVS_PER_MM to revs per inch after every line
// has been read.
int32_t parse_pitch(ReadState& s, Values& v) {
    float value = 0;
    std::string_view unit;
    if (const int32_t err = read_measure(v, &value, &unit); err != NO_ERROR) return err;
    PitchUnit u;
    if (same_word(unit, "REVS_PER_IN")) u = PitchUnit::RevsPerIn;
    else if (same_word(unit, "REVS_PER_MM")) u = PitchUnit::RevsPerMm;
    else if (same_word(unit, "RATIO")) u = PitchUnit::Ratio;
    else return ERR_INVALID_PARAM;
    s.config.pitch[s.current] = value;
    s.pitchUnit[s.current] = u;
    return NO_ERROR;
}

int32_t parse_enc_steps(ReadState& s, Values& v) {
    float value = 0;
    std::string_view unit;
    if (const int32_t err = read_measure(v, &value, &unit); err != NO_ERROR) return err;
    StepUnit u;
    double least = 0;
    if (same_word(unit, "MICRONS")) {
        u = StepUnit::Microns;
        least = 0.05;
    } else if (same_word(unit, "MICROINCHES")) {
        u = StepUnit::Microinches;
        least = 1.9685;
    } else if (same_word(unit, "RATIO")) {
        u = StepUnit::Ratio;
    } else {
        return ERR_INVALID_PARAM;
    }
    // MICRONS needs at least 0.05 and MICROINCHES at least 1.9685, which is the same length. RATIO
    // has a lower bound of 0, so only a negative value fails. The value stays in its own unit.
    if (value < least) return ERR_PARAM_OUT_OF_RANGE;
    s.config.encStep[s.current] = value;
    s.stepUnit[s.current] = u;
    return NO_ERROR;
}

int32_t parse_travel(ReadState& s, Values& v) {
    float zero = 0;
    float min = 0;
    float max = 0;
    int32_t err = read_real(v, &zero);
    if (err == NO_ERROR) err = read_real(v, &min);
    if (err == NO_ERROR) err = read_real(v, &max);
    if (err != NO_ERROR) return err;
    if (max < min) return ERR_INVALID_PARAM;
    s.config.travelZero[s.current] = zero;
    s.config.travelMin[s.current] = min;
    s.config.travelMax[s.current] = max;
    return NO_ERROR;
}

int32_t parse_name(ReadState& s, Values& v) {
    std::string_view word;
    if (const int32_t err = read_word(v, &word); err != NO_ERROR) return err;
    // Only the first character of the word counts: "yaw" becomes label Y once mc_valid_axis_letter
    // uppercases it.
    char letter = word[0];
    if (!mc_valid_axis_letter(&letter)) return ERR_INVALID_PARAM;
    s.config.axes[s.current].label = letter;
    return NO_ERROR;
}

int32_t parse_joystick(ReadState& s, Values& v) {
    static constexpr const char* kSticks[] = {"LEFT_H", "LEFT_V", "RIGHT_H", "RIGHT_V", "RIGHT_R"};
    std::string_view word;
    if (const int32_t err = read_word(v, &word); err != NO_ERROR) return err;
    for (uint8_t k = 0; k < 5; ++k) {
        if (same_word(word, kSticks[k])) {
            s.config.axes[s.current].joystick = k;
            return NO_ERROR;
        }
    }
    return ERR_INVALID_PARAM;
}

int32_t parse_lcdmi(ReadState& s, Values& v) {
    std::string_view letter;
    int64_t value = 0;
    int32_t err = read_word(v, &letter);
    if (err == NO_ERROR) err = read_int(v, Width::U16, &value);
    if (err != NO_ERROR) return err;
    const bool x = same_word(letter, "X");
    if (!x && !same_word(letter, "Y")) return ERR_CORRUPT_DATA_FILE;
    s.config.options[x ? MC_OPT_LCDMI_X : MC_OPT_LCDMI_Y] = value != 0;
    return NO_ERROR;
}

int32_t parse_motor_num(ReadState& s, Values& v) {
    int64_t n = 0;
    if (const int32_t err = read_int(v, Width::U16, 1, 8, &n); err != NO_ERROR) return err;
    McMotorConfig& m = s.config.motors[s.current];
    m.motorNum = static_cast<uint16_t>(n);
    // Each address is derived from the motor number only while it is unset, so one already set is
    // kept. Motor 2 gives 8*2 + 0xBFFC = 0xC00C and 8*2 + 0xBFF9 = 0xC009.
    if (m.cmdOutputAddr == MC_CMD_OUTPUT_ADDR_UNSET) m.cmdOutputAddr = static_cast<int32_t>(8 * n + 0xBFFC);
    if (m.commPosAddr == MC_COMM_POS_ADDR_UNSET) m.commPosAddr = static_cast<int32_t>(8 * n + 0xBFF9);
    return NO_ERROR;
}

int32_t parse_divisors(ReadState& s, Values& v) {
    int64_t d[4] = {};
    for (int64_t& value : d) {
        // Each divisor must be 1 to 4000. All four are read before any is stored.
        if (const int32_t err = read_int(v, Width::U16, 1, 4000, &value); err != NO_ERROR) return err;
    }
    for (int k = 0; k < 4; ++k) s.config.divisors[k] = static_cast<uint16_t>(d[k]);
    return NO_ERROR;
}

// One line after the first AXIS line.
int32_t parse_line(ReadState& s, McKeyword kw, std::string_view values) {
    Values v(values);
    McConfig& c = s.config;
    const int32_t i = s.current;
    // A keyword with a plain integer rule is handled by the rule table: its width and range check
    // the value, and its store function writes it for axis i. Only the other keywords reach the
    // switch.
    if (const IntRule* rule = find_int_rule(kw)) {
        int64_t value = 0;
        if (const int32_t err = read_int(v, rule->width, rule->min, rule->max, &value); err != NO_ERROR) return err;
        rule->store(c, i, value);
        return NO_ERROR;
    }
    switch (kw) {
        case MC_KW_AXIS: return parse_axis(s, v);
        case MC_KW_COPY: return parse_copy(s, v);
        case MC_KW_CONFIG: return parse_config_line(s, v);
        case MC_KW_ENC_TABLE: return parse_enc_table(s, values);
        case MC_KW_PID_PROP_GAIN:
        case MC_KW_PID_DER_GAIN:
        case MC_KW_PID_VEL_FF_GAIN:
        case MC_KW_PID_INT_GAIN:
        case MC_KW_PID_INT_MODE:
        case MC_KW_PID_ACCEL_FF_GAIN:
        case MC_KW_PID_N1:
        case MC_KW_PID_N2:
        case MC_KW_PID_D1:
        case MC_KW_PID_D2: return parse_pid(s, kw, v);
        case MC_KW_HJOYSTICK: return parse_joysticks(v, c.hJoystick, 3, -1);
        case MC_KW_VJOYSTICK: return parse_joysticks(v, c.vJoystick, 3, -1);
        case MC_KW_RJOYSTICK: return parse_joysticks(v, c.rJoystick, 3, -1);
        case MC_KW_LJOYSTICK: return parse_joysticks(v, c.lJoystick, 2, -2);
        case MC_KW_LCDMI: return parse_lcdmi(s, v);
        case MC_KW_DIVISORS: return parse_divisors(s, v);
        case MC_KW_MOTOR_NUM: return parse_motor_num(s, v);
        case MC_KW_PITCH_GEARRATIO: return parse_pitch(s, v);
        case MC_KW_ENC_STEPS: return parse_enc_steps(s, v);
        case MC_KW_TRAVEL: return parse_travel(s, v);
        case MC_KW_NAME: return parse_name(s, v);
        case MC_KW_JOYSTICK: return parse_joystick(s, v);
        case MC_KW_ENC_AXIS_NUM: {
            int64_t n = 0;
            if (const int32_t err = read_int(v, Width::U32, 0, 255, &n); err != NO_ERROR) return err;
            // Values from MC_CFG_AXES to 255 are refused unless they equal MC_NO_ENC_AXIS.
            // check_axes later requires the named axis to be defined.
            if (n >= MC_CFG_AXES && n != MC_NO_ENC_AXIS) return ERR_PARAM_OUT_OF_RANGE;
            c.motors[i].encAxisNum = static_cast<uint8_t>(n);
            return NO_ERROR;
        }
        case MC_KW_AXIS_COMP: {
            std::string_view name;
            if (const int32_t err = read_word(v, &name); err != NO_ERROR) return err;
            c.axisComp[i] = std::string(name);
            return NO_ERROR;
        }
        case MC_KW_AF_SCALAR: {
            int64_t value = 0;
            if (const int32_t err = read_int(v, Width::S32, &value); err != NO_ERROR) return err;
            if (value == 0) return ERR_PARAM_OUT_OF_RANGE;
            c.afScalar = static_cast<int32_t>(value);
            return NO_ERROR;
        }
        case MC_KW_AVG_CURR: return read_real(v, &c.motors[i].avgCurr);
        case MC_KW_PEAK_CURR: return read_real(v, &c.motors[i].peakCurr);
        case MC_KW_HOME_LIMIT_POS: return read_real(v, &c.homeLimitPos[i]);
        case MC_KW_PARK_DELAY: return read_real(v, 0.0, 5000.0, &c.motors[i].parkDelay);
        case MC_KW_DEADBAND_SIZE: {
            float size = 0;
            if (const int32_t err = read_real(v, 0.0, 2047.9375, &size); err != NO_ERROR) return err;
            // Stored in sixteenths: 2.5 becomes 40, and the top value 2047.9375 becomes 32767, the
            // largest int16_t. Fractions below 1/16 are truncated.
            c.motors[i].deadbandSize = static_cast<int16_t>(size * 16.0f);
            return NO_ERROR;
        }
        // Value words and encoder-table words standing first are ignored.
        case MC_KW_LEFT_H: case MC_KW_LEFT_V: case MC_KW_RIGHT_H: case MC_KW_RIGHT_V: case MC_KW_RIGHT_R:
        case MC_KW_1_T: case MC_KW_PARALLEL_BIT: case MC_KW_INCREMENTAL: case MC_KW_ADC_REGISTER:
        case MC_KW_INTEGRATED_ANALOG: case MC_KW_PARALLEL_POS: case MC_KW_FILTERED_PARALLEL_POS:
        case MC_KW_TIME_BASED: case MC_KW_EXPONENTIAL: case MC_KW_ADDR: case MC_KW_SUM: case MC_KW_SIGNED:
        case MC_KW_BIAS: case MC_KW_SHIFT: case MC_KW_FILTER: case MC_KW_SCALE: case MC_KW_MAX_CHANGE:
        case MC_KW_SIZE: case MC_KW_HASH: return NO_ERROR;
        default: return ERR_CORRUPT_DATA_FILE;
    }
}

// The checks of every axis the file defined, the pitch unit, and the
// encoder axis references.
int32_t check_axes(ReadState& s) {
    McConfig& c = s.config;
    for (int32_t i = 0; i < MC_CFG_AXES; ++i) {
        if (!s.defined[i]) continue;
        const McAxisConfig& a = c.axes[i];
        const bool p_or_r = a.label == 'P' || a.label == 'R';
        const bool limits = (a.flagsA & MC_GOT_LIMITS) != 0;
        // A P or R axis may not have both the axis and the encoder flags.
        if (p_or_r && (a.flagsA & MC_GOT_AXIS) && (a.flagsA & MC_GOT_ENCODER)) return ERR_CORRUPT_DATA_FILE;
        // Home type 1 or 2 needs limits. Type 3 is refused on P or R, and needs limits unless
        // gotDriver is 0. Type 4 must have no limits. Type 0 skips these checks.
        if (a.homeType != 0) {
            if (p_or_r && a.homeType == 3) return ERR_CORRUPT_DATA_FILE;
            if ((a.homeType == 1 || a.homeType == 2) && !limits) return ERR_CORRUPT_DATA_FILE;
            if (a.homeType == 3 && !limits && c.motors[i].gotDriver != 0) return ERR_CORRUPT_DATA_FILE;
            if (a.homeType == 4 && limits) return ERR_CORRUPT_DATA_FILE;
        }
        // Runs once per defined axis, after every line is read, so the factor is applied once: 0.5
        // revs per mm becomes 12.7 revs per inch.
        if (s.pitchUnit[i] == PitchUnit::RevsPerMm) c.pitch[i] *= 25.4f;
        const uint8_t enc = c.motors[i].encAxisNum;
        if (enc != MC_NO_ENC_AXIS) {
            // An encoder axis must be a defined axis whose home type is neither 0 nor 5.
            if (enc >= MC_CFG_AXES || !s.defined[enc]) return ERR_CORRUPT_DATA_FILE;
            if (c.axes[enc].homeType == 0 || c.axes[enc].homeType == 5) return ERR_CORRUPT_DATA_FILE;
        }
    }
    return NO_ERROR;
}

// Axis groups become the number (index + 1) of the first axis of each
// group; axes without a group form one group of their own.
void renumber_groups(McConfig& c) {
    // All MC_CFG_AXES axes are renumbered, defined or not. For example, group values 5, 5, 3, 5, 3
    // on axes 0 to 4 become 1, 1, 3, 1, 3. Axes sharing the default group value likewise end up in
    // one group.
    uint16_t renumbered[MC_CFG_AXES] = {};
    for (int32_t i = 0; i < MC_CFG_AXES; ++i) {
        if (renumbered[i] != 0) continue;
        renumbered[i] = static_cast<uint16_t>(i + 1);
        for (int32_t j = i + 1; j < MC_CFG_AXES; ++j) {
            if (renumbered[j] == 0 && c.motors[j].axisGroup == c.motors[i].axisGroup) renumbered[j] = renumbered[i];
        }
    }
    for (int32_t i = 0; i < MC_CFG_AXES; ++i) c.motors[i].axisGroup = renumbered[i];
}

// Reads one piece of a line; false at the end of the file.
bool read_piece(FILE* f, char (&buffer)[kLineBuffer], std::string_view* line) {
    if (std::fgets(buffer, sizeof buffer, f) == nullptr) return false;
    std::string_view text(buffer);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // A CR before the line end is not part of the line.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    *line = text;
    return true;
}

// The first word of a line and the values after its length.
McKeyword split_line(std::string_view line, std::string_view* values, bool* comment) {
    // The line must not be blank, because word[0] is read without a check; callers test is_blank
    // first. A word starting with # marks a comment, and its keyword is still looked up.
    const size_t start = line.find_first_not_of(" \t\f\v");
    const size_t end = line.find_first_of(" \t\f\v", start);
    const std::string_view word = line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
    *comment = word[0] == '#';
    *values = line.substr(word.size() < line.size() ? word.size() : line.size());
    const std::string text(word);
    return mc_config_keyword(text.c_str());
}

// Reads in two phases. First, lines are skipped until an uncommented AXIS line opens the first
// axis; reaching the end of the file here gives ERR_PREMATURE_EOF. Then each line is parsed until
// a blank line or the end of the file. Afterwards the open axis is closed before check_axes runs,
// because check_axes only looks at defined axes. Group renumbering comes last.
int32_t read_file(FILE* f, ReadState& s) {
    char buffer[kLineBuffer];
    std::string_view line;
    // Everything before the first AXIS line is skipped.
    for (;;) {
        ++s.line;
        if (!read_piece(f, buffer, &line)) return ERR_PREMATURE_EOF;
        if (is_blank(line)) continue;
        std::string_view values;
        bool comment = false;
        if (split_line(line, &values, &comment) == MC_KW_AXIS && !comment) {
            Values v(values);
            int64_t n = 0;
            if (const int32_t err = read_axis_number(v, &n); err != NO_ERROR) return err;
            s.current = static_cast<int32_t>(n);
            break;
        }
    }
    for (;;) {
        ++s.line;
        // A blank line ends the body just as the end of the file does, and no later line is read.
        if (!read_piece(f, buffer, &line) || is_blank(line)) break;
        std::string_view values;
        bool comment = false;
        const McKeyword kw = split_line(line, &values, &comment);
        // Comment lines are skipped whatever their word. Any other line whose word is no keyword
        // makes the file corrupt.
        if (comment) continue;
        if (kw == MC_KW_NONE) return ERR_CORRUPT_DATA_FILE;
        if (const int32_t err = parse_line(s, kw, values); err != NO_ERROR) return err;
    }
    close_axis(s);
    if (const int32_t err = check_axes(s); err != NO_ERROR) return err;
    renumber_groups(s.config);
    return NO_ERROR;
}

}  // namespace

// Accepts a, b and r unchanged. Any other letter is uppercased, must be one of ABPRTXYZ, and the
// uppercase form is written back. For example, 'x' becomes 'X', while 'c' fails and is left
// unchanged.
bool mc_valid_axis_letter(char* letter) {
    const char c = *letter;
    if (c == 'a' || c == 'b' || c == 'r') return true;
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == '\0' || std::strchr("ABPRTXYZ", upper) == nullptr) return false;
    *letter = upper;
    return true;
}

// Reads the file at path into config in place, so fields the file does not name keep their values
// on entry. The left joystick is set to -1 and 2 before the read. Any error is printed with the
// line counter.
int32_t mc_parse_config(const char* path, McConfig* config) {
    if (path == nullptr || config == nullptr) return ERR_INVALID_PARAM;
    plat::FileOwner file(plat::open_regular_file(path, "r"));
    if (!file) {
        gl_msg_print("-***- ERROR: Can't open file %s -***-\n", path);
        return ERR_CANT_OPEN_FILE;
    }
    ReadState state(*config);
    config->lJoystick[0] = -1;
    config->lJoystick[1] = 2;
    int32_t err = NO_ERROR;
    // Calibration slot 0 is loaded before the file when it has no path, since close_axis copies
    // PID and compensation values from it.
    if (gl_sys_info[0].calFilePath.empty()) err = sb_readCal(0, nullptr);
    if (err == NO_ERROR) err = read_file(file.get(), state);
    if (err != NO_ERROR) {
        gl_msg_print("-***- %s in Line %d of configuration file -***-\n", err_name(err), state.line);
    }
    return err;
}
