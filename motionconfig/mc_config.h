// The motion controller configuration file: the record it is read into,
// its defaults, the reader and the keyword table.
//
// The file describes up to eight axes and the controller (mostly PMAC
// parameters). Every keyword is parsed and range-checked; mc_load_config
// (mc_load_config.h) copies the part the library uses into McInfo.
#pragma once

#include <cstdint>
#include <string>

#include "kelm/calibration/cal_subrecords.h"

// Axes the file describes.
inline constexpr int32_t MC_CFG_AXES = 8;
inline constexpr int32_t MC_ENC_TABLE_SIZE = 17;  // 16 usable, the 17th ends the table
// Longest configuration name.
inline constexpr int32_t MC_CFG_NAME_MAX = 15;

// Flag byte A of an axis: GOT_AXIS, the axis is present.
inline constexpr uint8_t MC_GOT_AXIS = 0x01;
inline constexpr uint8_t MC_GOT_ENCODER = 0x02;  // flag A: GOT_ENCODER
inline constexpr uint8_t MC_GOT_LIMITS = 0x04;   // flag A: GOT_LIMITS, limit switches
inline constexpr int MC_LIMIT_DELAY_SHIFT = 3;  // bits 3..5
inline constexpr uint8_t MC_LIMIT_POL = 0x40;    // flag A: LIMIT_POL
inline constexpr uint8_t MC_HOME_DIR = 0x80;     // flag A: HOME_DIR
// Flag byte B: DRIVE_VCC.
inline constexpr uint8_t MC_DRIVE_VCC = 0x01;
inline constexpr uint8_t MC_DRIVE_REV = 0x02;  // flag B: DRIVE_REV
inline constexpr uint8_t MC_PROG_REV = 0x04;   // flag B: PROG_REV
inline constexpr uint8_t MC_MAN_REV = 0x08;    // flag B: MAN_REV
inline constexpr uint8_t MC_ENC_REV = 0x10;    // flag B: ENC_REV
// Motor and stage flags: MOTOR_MODE.
inline constexpr uint8_t MC_MOTOR_MODE = 0x01;
inline constexpr uint8_t MC_MOTOR_TYPE = 0x02;    // motor flags: MOTOR_TYPE
inline constexpr uint8_t MC_ROTARY_STAGE = 0x01;  // stage flags: ROTARY_STAGE
inline constexpr uint8_t MC_ANGLE_STAGE = 0x02;   // stage flags: ANGLE_STAGE
// Output control word: ENC_GATED_INDEX_SELECT, bit 0.
inline constexpr int MC_ENC_GATED_INDEX_SELECT_SHIFT = 0;
inline constexpr int MC_ENC_INDEX_GATE_STATE_SHIFT = 1;  // ENC_INDEX_GATE_STATE, bit 1
inline constexpr int MC_OUTPUT_MODE_SELECT_SHIFT = 2;  // bits 2..4
inline constexpr int MC_OUTPUT_INVERT_CTRL_SHIFT = 5;  // bits 5..7
inline constexpr int MC_COMMUTATION_ENABLE_SHIFT = 8;  // COMMUTATION_ENABLE, bit 8
inline constexpr int MC_POWER_UP_MODE_SHIFT = 9;       // bits 9..11
// MS flags: MS_ENABLED.
inline constexpr uint8_t MC_MS_ENABLED = 0x01;
inline constexpr uint8_t MC_MS_AUTOSTART = 0x02;  // MS flags: MS_AUTOSTART

inline constexpr uint16_t MC_NO_AXIS_GROUP = 65535;           // a motor in no axis group
inline constexpr uint8_t MC_NO_ENC_AXIS = 255;                // a motor without an encoder axis
inline constexpr uint8_t MC_NO_JOYSTICK = 255;                // an axis without a joystick
inline constexpr int32_t MC_CMD_OUTPUT_ADDR_UNSET = 16777216;  // command output address not set
inline constexpr int32_t MC_COMM_POS_ADDR_UNSET = 65536;       // commutation position address not set

// The description of one axis.
struct McAxisConfig {
    uint8_t flagsA;  // MC_GOT_AXIS, MC_GOT_ENCODER, MC_GOT_LIMITS, the limit delay, MC_LIMIT_POL, MC_HOME_DIR
    uint8_t flagsB;  // MC_DRIVE_VCC, MC_DRIVE_REV, MC_PROG_REV, MC_MAN_REV, MC_ENC_REV
    uint8_t homeType;  // HOME_TYPE, 0..6
    uint8_t driveOn;  // drive level when on (DRIVE_ON, 0..3)
    uint8_t driveLow;  // low drive level (DRIVE_LOW, 0..3)
    uint8_t driveOff;  // drive level when off (DRIVE_OFF, 0..3)
    uint8_t stickDead;  // joystick dead band (STICK_DEAD, 0..31)
    uint8_t stickCross;  // joystick cross band (STICK_CROSS, 0..127)
    uint8_t stickK;  // joystick K (STICK_K, 1..3)
    uint16_t manSsRate;  // manual start/stop rate (MAN_SS_RATE, 1..5000)
    uint16_t manAccel;     // short form
    uint16_t avoidLo;  // avoid low (AVOID_LO, 1..16383)
    uint16_t avoidHi;  // avoid high (AVOID_HI, 1..16383)
    uint16_t progSsRate;  // programmed start/stop rate (PROG_SS_RATE, 1..5000)
    uint16_t progRate;     // short form
    uint16_t progAccel;    // short form
    uint16_t fineRate;  // fine rate (FINE_RATE, 1..1600)
    uint16_t stopAccel;    // short form
    uint16_t mult;  // rate multiplier (MULT, 2..16383)
    uint32_t homeLoc;  // home location (HOME_LOC)
    uint32_t backlash;  // backlash (BACKLASH)
    uint8_t pdTime;  // PD time (PD_TIME)
    char label;  // axis letter (NAME); 0 for no axis
    int16_t version;  // axis version (VERSION)
    uint8_t joystick;      // MC_NO_JOYSTICK: none
    uint32_t limitLoc;  // limit location (LIMIT_LOC, 100..50000)
};

// The motor block of one axis (mostly PMAC parameters).
struct McMotorConfig {
    float avgCurr;  // average current (AVG_CURR)
    float peakCurr;  // peak current (PEAK_CURR)
    uint16_t microstep;  // microsteps (MICROSTEP)
    uint16_t manRate;      // short form
    uint8_t motorFlags;  // MC_MOTOR_MODE, MC_MOTOR_TYPE
    uint16_t axisGroup;    // MC_NO_AXIS_GROUP: none
    int32_t homeZero;  // home zero (HOME_ZERO)
    uint16_t motorNum;  // motor number (MOTOR_NUM)
    uint16_t pmacBoard;  // PMAC board (PMAC_BOARD)
    uint8_t stageFlags;  // MC_ROTARY_STAGE, MC_ANGLE_STAGE
    uint32_t followWarn;  // following-error warning (FOLLOW_WARN)
    uint32_t followError;  // following-error limit (FOLLOW_ERROR)
    uint8_t encDecode;  // encoder decode (ENC_DECODE, 0..8)
    uint8_t encAxisNum;    // MC_NO_ENC_AXIS: none
    uint8_t gotDriver;  // 1 when a driver is present (GOT_DRIVER)
    uint16_t homeRate;     // short form
    uint16_t homeAccel;    // short form
    uint8_t pdPercent;  // PD percent (PD_PERCENT, 0..100)
    uint16_t outputCtrl;  // output control word: the MC_..._SHIFT fields
    int16_t deadbandGain;  // dead-band gain factor (DEADBAND_GAIN_FACTOR)
    int16_t deadbandSize;  // sixteenths of a count
    int32_t cmdOutputAddr;  // command output address; MC_CMD_OUTPUT_ADDR_UNSET: not set
    int16_t phaseOffset1;  // first phase offset (FIRST_PHASE_OFFSET)
    int16_t phaseOffset2;  // second phase offset (SECOND_PHASE_OFFSET)
    uint8_t commCycles;  // commutation cycles (NUM_COMMUTATION_CYCLES)
    uint32_t encCtsPerCommCycle;  // encoder counts per commutation cycle
    uint16_t commPhaseAngle;  // commutation phase angle, 0..359
    int32_t powerOnPhasePosAddr;  // power-on phase position address
    int32_t commPosAddr;  // commutation position address; MC_COMM_POS_ADDR_UNSET: not set
    uint8_t parkAirStage;  // park air stage flag (PARK_AIR_STAGE)
    float parkDelay;  // park delay (PARK_DELAY, 0..5000)
    uint32_t homeAccelFull;  // home acceleration, full value
    uint32_t homeRateFull;  // home rate, full value
    uint32_t manAccelFull;  // manual acceleration, full value
    uint32_t manRateFull;  // manual rate, full value
    uint32_t progAccelFull;  // programmed acceleration, full value
    uint32_t progRateFull;  // programmed rate, full value
    uint32_t stopAccelFull;  // stop acceleration, full value
};

// One entry of the encoder conversion table.
struct EncTableEntry {
    uint32_t entry;  // 1..16
    uint32_t type;   // 0 ends the table; 1..9 conversion types
    uint32_t words;  // controller words the entry occupies
    uint32_t word1;  // method and source address
    uint32_t word2;  // bias, mask, scale or maximum change
    uint32_t word3;  // filter
};
inline constexpr uint32_t MC_ENC_SUM_BIT = 1U << 16;     // first word: SUM
inline constexpr uint32_t MC_ENC_SIGNED_BIT = 1U << 19;  // first word: SIGNED or SHIFT

// A whole configuration file, over its defaults.
struct McConfig {
    McAxisConfig axes[MC_CFG_AXES];  // the axis entries
    uint16_t stepsPerRev[MC_CFG_AXES];  // steps per revolution (STEPS_PER_REV)
    float pitch[MC_CFG_AXES];  // pitch or gear ratio (PITCH_GEARRATIO)
    float encStep[MC_CFG_AXES];  // encoder step (ENC_STEPS), unconverted
    float travelZero[MC_CFG_AXES];  // travel zero (TRAVEL)
    float travelMin[MC_CFG_AXES];  // travel minimum (TRAVEL)
    float travelMax[MC_CFG_AXES];  // travel maximum (TRAVEL)
    uint8_t canClosedLoop[MC_CFG_AXES];  // CAN closed-loop flag (CAN_CLOSED_LOOP)
    float homeLimitPos[MC_CFG_AXES];  // home limit position (HOME_LIMIT_POS)
    int8_t hJoystick[3];  // horizontal joystick assignments (HJOYSTICK)
    int8_t vJoystick[3];  // vertical joystick assignments (VJOYSTICK)
    int8_t lJoystick[2];  // LJOYSTICK assignments
    char configName[MC_CFG_NAME_MAX + 1];  // configuration name, at most MC_CFG_NAME_MAX characters
    uint16_t configMajor;  // configuration version, major
    uint16_t configMinor;  // configuration version, minor
    uint16_t divisors[4];  // divisors (DIVISORS)
    uint16_t zRange;  // Z range (Z_RANGE)
    McMotorConfig motors[MC_CFG_AXES];  // the motor blocks
    uint16_t maxPhaseFreq;  // maximum phase frequency (MAX_PHASE_FREQ)
    uint8_t clockFreq;  // low 4 bits phase clock, high 4 bits servo clock
    uint16_t hwClockCtrl[2];  // hardware clock control words 1-4 and 5-8
    uint32_t dacStrobe[2];  // DAC strobe words 1-4 and 5-8
    PidVals pid[MC_CFG_AXES];  // PID gains of each axis
    int8_t rJoystick[3];  // RJOYSTICK assignments
    uint8_t options[6];  // ZT8_DISABLE, SCLK_TYPE, Z_ENC_TYPE, LCDMI X, LCDMI Y, EIB_DISABLE
    int16_t zStopDir;  // Z stop direction (ZSTOP_DIR)
    std::string axisComp[MC_CFG_AXES];  // empty: none
    EncTableEntry encTable[MC_ENC_TABLE_SIZE];  // the encoder conversion table
    uint16_t inPosCount;  // in-position count (IN_POS_COUNT)
    uint8_t msFlags;  // MC_MS_ENABLED, MC_MS_AUTOSTART
    int32_t afScalar;  // AF scalar (AF_SCALAR)
    uint16_t afAllowableError;  // AF allowable error (AF_ALLOWABLE_ERROR)
    uint8_t parkStageEnabled;  // park stage enabled (PARK_STAGE_ENABLED)
    uint8_t afEnabled;  // AF enabled (AF_ENABLED)
    uint16_t afAverages;  // AF averages (AF_AVERAGES)
    uint16_t afMaxDelta;  // AF maximum delta (AF_MAXDELTA)
};

// Option byte indices: ZT8_DISABLE.
inline constexpr int MC_OPT_ZT8_DISABLE = 0;
inline constexpr int MC_OPT_SCLK_TYPE = 1;    // SCLK_TYPE
inline constexpr int MC_OPT_Z_ENC_TYPE = 2;   // Z_ENC_TYPE
inline constexpr int MC_OPT_LCDMI_X = 3;      // LCDMI X
inline constexpr int MC_OPT_LCDMI_Y = 4;      // LCDMI Y
inline constexpr int MC_OPT_EIB_DISABLE = 5;  // EIB_DISABLE

// Resets `config` to the defaults.
void mc_config_defaults(McConfig* config);
// The default encoder conversion table.
void mc_enc_table_defaults(EncTableEntry table[MC_ENC_TABLE_SIZE]);

// Reads the file at `path` into `config` (which holds the defaults). On a
// bad line prints the reason and "-***- <error> in Line <n> of
// configuration file -***-" and returns the error.
int32_t mc_parse_config(const char* path, McConfig* config);

// Fills `entry` (whose entry number is set) from the text after
// "ENC_TABLE": the conversion type, X or Y for the parallel types, then
// option pairs.
int32_t mc_parse_enc_entry(EncTableEntry* entry, const char* text);

// True for A, B, P, R, T, X, Y, Z in either case and a, b, r; upper-cases
// the character in place unless it is a, b or r.
bool mc_valid_axis_letter(char* letter);

// --- the keyword table ---

// The keywords' tokens, in the table's order.
enum McKeyword : int32_t {
    MC_KW_NONE = -1,
// One token per line of mc_config_keywords.inc.
#define MC_KEYWORD(id, text) MC_KW_##id,
#include "kelm/motionconfig/mc_config_keywords.inc"
#undef MC_KEYWORD
    MC_KW_COUNT
};

// The token of a keyword (any case), or MC_KW_NONE.
McKeyword mc_config_keyword(const char* word);
// The text of a token, or null.
const char* mc_config_keyword_name(int32_t token);
