// The board's variables by map and identifier: which variable (letter and
// number) an identifier names, its value type and the board version it
// needs. Pure data and one lookup, so every identifier, motor and version
// can be tried without a board.
#pragma once

#include <cstdint>

namespace kelm {

// The maps of the board's variables.
enum class PmacMap : uint8_t { action, general, interrupt, joystick, configuration, motor, motor_config };

// The value types: 32-bit long, double, or a 4-character text held in a long.
enum class PmacType : uint8_t { long_value, double_value, text };

// A board version, major.minor.
struct PmacVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
};

// A mapped variable.
struct PmacVariable {
    char letter = 0;      // 'P', 'Q', 'I' or 'M'
    uint32_t number = 0;
    PmacType type = PmacType::long_value;
};

// Maps `id` of `map` for a board of `version`; `motor` (1..8) is used by
// the motor maps only. ERR_MC_VAR_NOT_DEFINED for an unknown identifier,
// ERR_MC_WRONG_VERSION for one the version lacks, ERR_PARAM_OUT_OF_RANGE
// for a motor outside 1..8.
int32_t pmac_map_variable(PmacMap map, int32_t id, int32_t motor, PmacVersion version, PmacVariable* out);

// Whether `id` of `map` exists for `version` (motor 1 for the motor maps).
bool pmac_variable_exists(PmacMap map, int32_t id, PmacVersion version);

// Identifiers the backend uses.
namespace pmac_id {
inline constexpr int32_t kActionNumber = 0;   // P30 current action
inline constexpr int32_t kActionBusy = 1;     // P31 busy word
inline constexpr int32_t kActionToRun = 3;    // P950
inline constexpr int32_t kActionFlag = 4;     // P951
inline constexpr int32_t kActionArm = 5;      // P952
inline constexpr int32_t kActionToggle = 6;   // P953
inline constexpr int32_t kResult = 1;         // P27
inline constexpr int32_t kStandAlone = 2;     // P12
inline constexpr int32_t kHomeBits = 19;      // P21
inline constexpr int32_t kHomeEndedBits = 20; // P22
inline constexpr int32_t kHomedBits = 21;     // P23
inline constexpr int32_t kDelayedMotion = 25; // P28
inline constexpr int32_t kVectorMotion = 26;  // P29
inline constexpr int32_t kVersionMajor = 33;  // P1
inline constexpr int32_t kVersionMinor = 34;  // P2
inline constexpr int32_t kI64 = 48;           // I64
inline constexpr int32_t kClampBits = 56;     // P73
inline constexpr int32_t kClampConcerned = 57;  // P74
inline constexpr int32_t kAutoFocus = 58;     // P87
inline constexpr int32_t kAutoClamp = 59;     // P93
inline constexpr int32_t kAutoFocusState = 60;  // P86
inline constexpr int32_t kFocusZero = 63;     // M987
inline constexpr int32_t kEventCode = 2;      // interrupt: P995
inline constexpr int32_t kFunctionKey = 3;    // P996
inline constexpr int32_t kFkeyEnable = 6;     // P975
inline constexpr int32_t kReportEnable = 7;   // P976
inline constexpr int32_t kEventAck = 8;       // M113, M513, M813
inline constexpr int32_t kInterruptsOn = 9;   // M1002
inline constexpr int32_t kJoyBits = 0;        // joystick: P71
inline constexpr int32_t kJoyConcerned = 1;   // P72
inline constexpr int32_t kConfigName = 0;     // configuration: P3..P6
inline constexpr int32_t kConfigMajor = 4;    // P7
inline constexpr int32_t kConfigMinor = 5;    // P8
inline constexpr int32_t kSavedEnables = 15;  // M1008
inline constexpr int32_t kHomeFound = 14;     // motor: M(100m+45)
inline constexpr int32_t kFlagWord = 25;      // I(100m+25)
inline constexpr int32_t kMaxVelocity = 42;   // I(100m+16)
inline constexpr int32_t kMaxAccel = 43;      // I(100m+17)
inline constexpr int32_t kMoveTarget = 50;    // P(100m+50)
inline constexpr int32_t kJoyState = 51;      // P(100m+51)
inline constexpr int32_t kMoveMode = 52;      // P(100m+52)
inline constexpr int32_t kAxisError = 58;     // P(100m+58)
inline constexpr int32_t kAxisStatus = 59;    // P(100m+59)
inline constexpr int32_t kCoordSystem = 62;   // P(100m+62)
inline constexpr int32_t kMoveRequest = 63;   // P(100m+63)
inline constexpr int32_t kPosition = 67;      // P(100m+67)
inline constexpr int32_t kPosReport = 68;     // P(100m+68)
inline constexpr int32_t kParkState = 118;    // M(100m+97)
inline constexpr int32_t kAxisConfig = 1;     // motor configuration: P(100m+1)
inline constexpr int32_t kParkOptions = 49;   // P(100m+82)
}  // namespace pmac_id

}  // namespace kelm
