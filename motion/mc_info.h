// McInfo: the run-time record of the motion controller of one installation
// (SystemInfo::motionCtrlInfo), with its table of eight axes. Set-up
// allocates it zero-filled through the allocator hooks; mc_free_info
// releases it with the stacks and correction tables it owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace plat {
class Event;
}

inline constexpr int32_t MC_MAX_AXES = 8;
// Axis arguments beyond the axis indices.
inline constexpr int32_t MC_ALL_AXES = 8;
inline constexpr int32_t MC_CONTROLLER = 9;
inline constexpr uint16_t MC_AXIS_NOT_FOUND = 0xFFFF;
// A raw position that is not available.
inline constexpr int32_t MC_RAW_POS_NA = 0x0FFFFFFF;
// The connection handle of a closed controller.
inline constexpr intptr_t MC_HANDLE_CLOSED = -1;

// Backend kinds.
inline constexpr int32_t MC_KIND_NONE = 0;
inline constexpr int32_t MC_KIND_NOVA = 1;
inline constexpr int32_t MC_KIND_PMAC = 2;
inline constexpr int32_t MC_KIND_PXX = 3;

// Controller states.
inline constexpr int32_t MC_STATE_READY = 0;
inline constexpr int32_t MC_STATE_RESET = 1;  // reset needed
inline constexpr int32_t MC_STATE_ESTOP = 2;  // kill switch

// Axis modes.
inline constexpr int16_t MC_MODE_RELATIVE = 0;
inline constexpr int16_t MC_MODE_ABSOLUTE = 1;
inline constexpr int16_t MC_MODE_UNSET = -1;

// The home type of axes homed at set-up and exempt from range checks.
inline constexpr int16_t MC_HOME_TYPE_AUTO = 5;

// The configuration name: at most 15 characters and a NUL.
inline constexpr size_t MC_CONFIG_NAME_SIZE = 16;

// A position correction table: maps a position to a corrected one. Made by
// the application (with new), owned and deleted by the motion layer.
class McCorrectionTable {
public:
    virtual ~McCorrectionTable() = default;
    // False when `in` lies outside the table.
    virtual bool map(double in, double* out) const = 0;
};

struct McAxis {
    char label;
    int16_t active;
    int32_t steps;               // motor steps per revolution
    float pitch;                 // user units (degrees for rotary axes) per revolution
    int16_t velScale;            // controller clock factor of velocities and accelerations
    int16_t configWord1;         // axis version of the configuration file
    int16_t limitSwitch;
    int16_t homeType;
    float homeSearchDist;        // FLT_MAX when not configured
    int16_t accel;               // 1..32767
    int16_t velocity;            // 1..16383
    float zero;
    float min;
    float max;                   // min == max: no range check
    int16_t mode;                // MC_MODE_...
    uint8_t homeFound;
    uint8_t joyOn;
    uint8_t moving;
    uint8_t posReportOn;
    int32_t rawPos;              // counts; MC_RAW_POS_NA when not available
    float reportedPos;           // user units; FLT_MAX when not available
    McCorrectionTable* fwdTable; // requested position -> position sent
    McCorrectionTable* invTable; // position read -> user units
    float backlash;              // micrometres
    float userZero;
    int16_t motorNum;
    int16_t configWord2;         // PMAC board of the configuration file
    int16_t microsteps;
    uint8_t userZeroSet;
    uint8_t can_closed_loop;
    uint32_t ampStatusWord;
    uint32_t ampStatusReg;
    int64_t ampStatusTime;       // seconds since 1970
    uint8_t cclHomeOk;
};

struct McInfo {
    intptr_t handle;             // MC_HANDLE_CLOSED when closed
    char configName[MC_CONFIG_NAME_SIZE];
    uint16_t configMajor;
    uint16_t configMinor;
    uint16_t fwMajor;            // firmware version from get_revision
    uint16_t fwMinor;
    McAxis axes[MC_MAX_AXES];
    uint16_t x_axis;
    uint16_t y_axis;
    uint16_t z_axis;
    uint16_t roll_axis;
    uint16_t pitch_axis;
    uint16_t t_axis;
    uint16_t a_axis;
    uint16_t a2_axis;
    uint16_t b_axis;
    uint16_t b2_axis;
    uint16_t pollMs;             // settle pause and poll period of waits
    uint8_t joyMask;             // bit i: joystick on for axis i
    uint8_t* joyStack;
    int32_t joyStackIndex;       // -1: empty
    int32_t joyStackSize;
    uint8_t posReportState;
    uint8_t* posReportStack;
    int32_t posReportStackIndex;
    int32_t posReportStackSize;
    uint8_t options[6];          // ZT8_DISABLE, SCLK_TYPE, Z_ENC_TYPE, LCDMI X, LCDMI Y, EIB_DISABLE
    int32_t kind;                // MC_KIND_...
    int32_t state;               // MC_STATE_...

    // Kept by the backends.
    uint16_t boardMajor;         // pmac board version
    uint16_t boardMinor;
    int64_t posReportOnTime;     // seconds: when position reports were last switched on
    plat::Event* dataEvent;      // pmac: set when the controller has output; owned by the backend
    void* backendData;           // owned by the backend, released by its close_comm
};

static_assert(std::is_trivially_copyable_v<McInfo> && std::is_standard_layout_v<McInfo>);

// A zero-filled record with a closed handle and empty stacks; null when
// there is no memory.
McInfo* mc_alloc_info();
// Releases the record, its stacks and every correction table.
void mc_free_info(McInfo* info);
// Deletes an axis's correction tables.
void mc_release_corrections(McAxis* axis);
// Sets every axis index by label ('X', or 'r' without an 'X'; 'Y', 'Z',
// 'R', 'P', 'T', 'A', 'a', 'B', 'b').
void mc_find_axes(McInfo* info);
