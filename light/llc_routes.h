// The routes of the light level, one row per board type (and, where it
// matters, the kind of system): how a level is set and read back, which
// levels the board takes, and how the light settles after a change. The
// first row that fits the instrument is its route.
#pragma once

#include <cstdint>

#include "light/llc_channel.h"

struct SystemInfo;

// Which systems of a board type a row covers.
enum class LlcSystems : uint8_t {
    any,
    ndWheel,     // the systems with an ND wheel (calibration/system_traits.h)
    byExposure,  // the systems whose light is the camera exposure
};

// How the light settles after a change.
enum class LlcSettle : uint8_t {
    pause,         // a fixed pause; mode 1 may be refused
    exposure,      // mode 1 refused; the exposure systems pause by camera, others 50 ms
    ndWheelEvent,  // the ND wheel's stopped event
    boardPolls,    // readings (automatic modes) or the board's settled flag (manual)
};

// The highest level of a row whose device checks the level itself.
inline constexpr uint32_t kLlcDeviceChecks = 0xFFFF;

struct LlcRoute {
    int32_t board;       // instrBdType (CAL_BOARD_...)
    LlcSystems systems;  // the systems of that board the row covers
    int32_t refusal;     // non-zero: every access gives this error
    // Sends `level` (already clamped and checked) for channel `c`.
    int32_t (*set)(SystemInfo& si, const LlcChannelView& c, uint16_t level);
    // Reads the level back.
    int32_t (*read)(SystemInfo& si, uint16_t* level);
    uint32_t maxLevel;   // levels 0..maxLevel are accepted
    LlcSettle settle;    // how the light settles
    int32_t pauseMs;     // LlcSettle::pause: the pause
    bool mode1Refused;   // LlcSettle::pause: a wait in mode 1 gives ERR_INVALID_PARAM
};

// The instrument's route; null for a board type without one (its access
// gives ERR_WRONG_INSTR_BOARD, its wait polls the board).
const LlcRoute* llc_route(const SystemInfo& si);

// Whether the instrument drives its light with the ND wheel of a CAN node.
bool llc_nd_wheel(const SystemInfo& si);
