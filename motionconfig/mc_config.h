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

inline constexpr int32_t MC_CFG_AXES = 8;
inline constexpr int32_t MC_ENC_TABLE_SIZE = 17;  // 16 usable, the 17th ends the table
inline constexpr int32_t MC_CFG_NAME_MAX = 15;

// Flag byte A of an axis.
inline constexpr uint8_t MC_GOT_AXIS = 0x01;
inline constexpr uint8_t MC_GOT_ENCODER = 0x02;
inline constexpr uint8_t MC_GOT_LIMITS = 0x04;
inline constexpr int MC_LIMIT_DELAY_SHIFT = 3;  // bits 3..5
inline constexpr uint8_t MC_LIMIT_POL = 0x40;
inline constexpr uint8_t MC_HOME_DIR = 0x80;
// Flag byte B.
inline constexpr uint8_t MC_DRIVE_VCC = 0x01;
inline constexpr uint8_t MC_DRIVE_REV = 0x02;
inline constexpr uint8_t MC_PROG_REV = 0x04;
inline constexpr uint8_t MC_MAN_REV = 0x08;
inline constexpr uint8_t MC_ENC_REV = 0x10;
// Motor and stage flags.
inline constexpr uint8_t MC_MOTOR_MODE = 0x01;
inline constexpr uint8_t MC_MOTOR_TYPE = 0x02;
inline constexpr uint8_t MC_ROTARY_STAGE = 0x01;
inline constexpr uint8_t MC_ANGLE_STAGE = 0x02;
// Output control word.
inline constexpr int MC_ENC_GATED_INDEX_SELECT_SHIFT = 0;
inline constexpr int MC_ENC_INDEX_GATE_STATE_SHIFT = 1;
inline constexpr int MC_OUTPUT_MODE_SELECT_SHIFT = 2;  // bits 2..4
inline constexpr int MC_OUTPUT_INVERT_CTRL_SHIFT = 5;  // bits 5..7
inline constexpr int MC_COMMUTATION_ENABLE_SHIFT = 8;
inline constexpr int MC_POWER_UP_MODE_SHIFT = 9;       // bits 9..11
// MS flags.
inline constexpr uint8_t MC_MS_ENABLED = 0x01;
inline constexpr uint8_t MC_MS_AUTOSTART = 0x02;

inline constexpr uint16_t MC_NO_AXIS_GROUP = 65535;
inline constexpr uint8_t MC_NO_ENC_AXIS = 255;
inline constexpr uint8_t MC_NO_JOYSTICK = 255;
inline constexpr int32_t MC_CMD_OUTPUT_ADDR_UNSET = 16777216;
inline constexpr int32_t MC_COMM_POS_ADDR_UNSET = 65536;

struct McAxisConfig {
    uint8_t flagsA;
    uint8_t flagsB;
    uint8_t homeType;
    uint8_t driveOn;
    uint8_t driveLow;
    uint8_t driveOff;
    uint8_t stickDead;
    uint8_t stickCross;
    uint8_t stickK;
    uint16_t manSsRate;
    uint16_t manAccel;     // short form
    uint16_t avoidLo;
    uint16_t avoidHi;
    uint16_t progSsRate;
    uint16_t progRate;     // short form
    uint16_t progAccel;    // short form
    uint16_t fineRate;
    uint16_t stopAccel;    // short form
    uint16_t mult;
    uint32_t homeLoc;
    uint32_t backlash;
    uint8_t pdTime;
    char label;
    int16_t version;
    uint8_t joystick;      // MC_NO_JOYSTICK: none
    uint32_t limitLoc;
};

struct McMotorConfig {
    float avgCurr;
    float peakCurr;
    uint16_t microstep;
    uint16_t manRate;      // short form
    uint8_t motorFlags;
    uint16_t axisGroup;    // MC_NO_AXIS_GROUP: none
    int32_t homeZero;
    uint16_t motorNum;
    uint16_t pmacBoard;
    uint8_t stageFlags;
    uint32_t followWarn;
    uint32_t followError;
    uint8_t encDecode;
    uint8_t encAxisNum;    // MC_NO_ENC_AXIS: none
    uint8_t gotDriver;
    uint16_t homeRate;     // short form
    uint16_t homeAccel;    // short form
    uint8_t pdPercent;
    uint16_t outputCtrl;
    int16_t deadbandGain;
    int16_t deadbandSize;  // sixteenths of a count
    int32_t cmdOutputAddr;
    int16_t phaseOffset1;
    int16_t phaseOffset2;
    uint8_t commCycles;
    uint32_t encCtsPerCommCycle;
    uint16_t commPhaseAngle;
    int32_t powerOnPhasePosAddr;
    int32_t commPosAddr;
    uint8_t parkAirStage;
    float parkDelay;
    uint32_t homeAccelFull;
    uint32_t homeRateFull;
    uint32_t manAccelFull;
    uint32_t manRateFull;
    uint32_t progAccelFull;
    uint32_t progRateFull;
    uint32_t stopAccelFull;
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
inline constexpr uint32_t MC_ENC_SUM_BIT = 1U << 16;
inline constexpr uint32_t MC_ENC_SIGNED_BIT = 1U << 19;

struct McConfig {
    McAxisConfig axes[MC_CFG_AXES];
    uint16_t stepsPerRev[MC_CFG_AXES];
    float pitch[MC_CFG_AXES];
    float encStep[MC_CFG_AXES];
    float travelZero[MC_CFG_AXES];
    float travelMin[MC_CFG_AXES];
    float travelMax[MC_CFG_AXES];
    uint8_t canClosedLoop[MC_CFG_AXES];
    float homeLimitPos[MC_CFG_AXES];
    int8_t hJoystick[3];
    int8_t vJoystick[3];
    int8_t lJoystick[2];
    char configName[MC_CFG_NAME_MAX + 1];
    uint16_t configMajor;
    uint16_t configMinor;
    uint16_t divisors[4];
    uint16_t zRange;
    McMotorConfig motors[MC_CFG_AXES];
    uint16_t maxPhaseFreq;
    uint8_t clockFreq;  // low 4 bits phase clock, high 4 bits servo clock
    uint16_t hwClockCtrl[2];
    uint32_t dacStrobe[2];
    PidVals pid[MC_CFG_AXES];
    int8_t rJoystick[3];
    uint8_t options[6];  // ZT8_DISABLE, SCLK_TYPE, Z_ENC_TYPE, LCDMI X, LCDMI Y, EIB_DISABLE
    int16_t zStopDir;
    std::string axisComp[MC_CFG_AXES];  // empty: none
    EncTableEntry encTable[MC_ENC_TABLE_SIZE];
    uint16_t inPosCount;
    uint8_t msFlags;
    int32_t afScalar;
    uint16_t afAllowableError;
    uint8_t parkStageEnabled;
    uint8_t afEnabled;
    uint16_t afAverages;
    uint16_t afMaxDelta;
};

// Option byte indices.
inline constexpr int MC_OPT_ZT8_DISABLE = 0;
inline constexpr int MC_OPT_SCLK_TYPE = 1;
inline constexpr int MC_OPT_Z_ENC_TYPE = 2;
inline constexpr int MC_OPT_LCDMI_X = 3;
inline constexpr int MC_OPT_LCDMI_Y = 4;
inline constexpr int MC_OPT_EIB_DISABLE = 5;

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

enum McKeyword : int32_t {
    MC_KW_NONE = -1,
#define MC_KEYWORD(id, text) MC_KW_##id,
#include "kelm/motionconfig/mc_config_keywords.inc"
#undef MC_KEYWORD
    MC_KW_COUNT
};

// The token of a keyword (any case), or MC_KW_NONE.
McKeyword mc_config_keyword(const char* word);
// The text of a token, or null.
const char* mc_config_keyword_name(int32_t token);
