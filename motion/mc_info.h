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
struct SystemInfo;

// Axes of the axis table.
inline constexpr int32_t MC_MAX_AXES = 8;
// Axis arguments beyond the axis indices: every axis.
inline constexpr int32_t MC_ALL_AXES = 8;
inline constexpr int32_t MC_CONTROLLER = 9;  // the controller itself
// An axis index of an axis that does not exist.
inline constexpr uint16_t MC_AXIS_NOT_FOUND = 0xFFFF;
// A raw position that is not available.
inline constexpr int32_t MC_RAW_POS_NA = 0x0FFFFFFF;
// The connection handle of a closed controller.
inline constexpr intptr_t MC_HANDLE_CLOSED = -1;

// Backend kinds: none selected.
inline constexpr int32_t MC_KIND_NONE = 0;
inline constexpr int32_t MC_KIND_NOVA = 1;  // the serial controller
inline constexpr int32_t MC_KIND_PMAC = 2;  // the PMAC controller
inline constexpr int32_t MC_KIND_PXX = 3;   // the wrapper library

// Controller states: ready.
inline constexpr int32_t MC_STATE_READY = 0;
inline constexpr int32_t MC_STATE_RESET = 1;  // reset needed
inline constexpr int32_t MC_STATE_ESTOP = 2;  // kill switch

// Axis modes: relative (moves go by a distance).
inline constexpr int16_t MC_MODE_RELATIVE = 0;
inline constexpr int16_t MC_MODE_ABSOLUTE = 1;  // moves go to a position
inline constexpr int16_t MC_MODE_UNSET = -1;    // not set yet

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

// One entry of the axis table.
struct McAxis {
    char label;  // axis letter
    int16_t active;  // non-zero: the axis is present and usable
    int32_t steps;               // motor steps per revolution
    float pitch;                 // user units (degrees for rotary axes) per revolution
    int16_t velScale;            // controller clock factor of velocities and accelerations
    int16_t configWord1;         // axis version of the configuration file
    int16_t limitSwitch;  // non-zero: the axis has limit switches
    int16_t homeType;  // homing method; MC_HOME_TYPE_AUTO: homed at set-up, no range check
    float homeSearchDist;        // FLT_MAX when not configured
    int16_t accel;               // 1..32767
    int16_t velocity;            // 1..16383
    float zero;  // travel zero, user units
    float min;  // travel minimum, user units
    float max;                   // min == max: no range check
    int16_t mode;                // MC_MODE_...
    uint8_t homeFound;  // non-zero once the axis has found home
    uint8_t joyOn;  // non-zero while the joystick drives the axis
    uint8_t moving;  // set when a move starts, cleared when the axis is seen stopped
    uint8_t posReportOn;  // the axis's position reports switched on
    int32_t rawPos;              // counts; MC_RAW_POS_NA when not available
    float reportedPos;           // user units; FLT_MAX when not available
    McCorrectionTable* fwdTable; // requested position -> position sent
    McCorrectionTable* invTable; // position read -> user units
    float backlash;              // micrometres
    float userZero;  // offset subtracted from positions
    int16_t motorNum;  // the controller's own number of the axis (PMAC motor; wrapper: node ID + 1, or -1)
    int16_t configWord2;         // PMAC board of the configuration file
    int16_t microsteps;  // microsteps per step
    uint8_t userZeroSet;  // non-zero while a user zero is in force
    uint8_t can_closed_loop;  // 1: closed loop through a CAN amplifier
    uint32_t ampStatusWord;  // CAN amplifier status word, last read
    uint32_t ampStatusReg;  // CAN amplifier status register, last read
    int64_t ampStatusTime;       // seconds since 1970
    uint8_t cclHomeOk;  // closed-loop home OK; 1 after configuration
};

// The run-time record of a motion controller.
struct McInfo {
    intptr_t handle;             // MC_HANDLE_CLOSED when closed
    char configName[MC_CONFIG_NAME_SIZE];  // configuration name
    uint16_t configMajor;  // configuration version, major
    uint16_t configMinor;  // configuration version, minor
    uint16_t fwMajor;            // firmware version from get_revision
    uint16_t fwMinor;  // firmware version, minor
    McAxis axes[MC_MAX_AXES];  // the axis table
    uint16_t x_axis;  // index of axis 'X' (or 'r' without an 'X'); MC_AXIS_NOT_FOUND: none
    uint16_t y_axis;  // index of axis 'Y'
    uint16_t z_axis;  // index of axis 'Z'
    uint16_t roll_axis;  // index of axis 'R'
    uint16_t pitch_axis;  // index of axis 'P'
    uint16_t t_axis;  // index of axis 'T'
    uint16_t a_axis;  // index of axis 'A'
    uint16_t a2_axis;  // index of axis 'a'
    uint16_t b_axis;  // index of axis 'B'
    uint16_t b2_axis;  // index of axis 'b'
    uint16_t pollMs;             // settle pause and poll period of waits
    uint8_t joyMask;             // bit i: joystick on for axis i
    uint8_t* joyStack;  // saved joystick masks (grows by 10)
    int32_t joyStackIndex;       // -1: empty
    int32_t joyStackSize;  // entries of joyStack
    uint8_t posReportState;  // current position-report state
    uint8_t* posReportStack;  // saved position-report states (grows by 10)
    int32_t posReportStackIndex;  // -1: empty
    int32_t posReportStackSize;  // entries of posReportStack
    uint8_t options[6];          // ZT8_DISABLE, SCLK_TYPE, Z_ENC_TYPE, LCDMI X, LCDMI Y, EIB_DISABLE
    int32_t kind;                // MC_KIND_...
    int32_t state;               // MC_STATE_...
    // The record that holds this one (set by mc_init): closed-loop axes
    // reach its CAN interferometer through it.
    SystemInfo* sysInfo;

    // Kept by the backends.
    uint16_t boardMajor;         // pmac board version
    uint16_t boardMinor;  // pmac board version, minor
    int64_t posReportOnTime;     // seconds: when position reports were last switched on
    plat::Event* dataEvent;      // pmac: set when the controller has output; owned by the backend
    void* backendData;           // owned by the backend, released by its close_comm; wrapper
                                 // library: the SystemInfo it was opened for (not owned)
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
