// The wrapper-library backend: the slot functions that forward the
// operations of the motion layer to "MotionWrapperInterface.dll", and its
// operations table, installed when the device word is "PhasorixX".
#pragma once

#include <cstdint>

#include "motion/mc_ops.h"

struct McInfo;
struct SystemInfo;

// The backend's operations, for the list of built-in backends.
extern const McOps g_mc_pxx_ops;

// Reads the axis table from the library in place of a configuration file.
int32_t mc_get_axis_config_pxx(McInfo* info);

// --- slots answered by the backend itself ---
int32_t mc_get_axis_config_pxx(McInfo* info, int32_t axis);  // 1 for an active axis
int32_t mc_get_revision_pxx(McInfo* info, uint16_t* major, uint16_t* minor);
int32_t mc_get_config_pxx(McInfo* info, char* name, uint16_t* major, uint16_t* minor);
int32_t mc_get_kind_pxx(McInfo* info);
int32_t mc_get_axis_count_pxx(McInfo* info);

// --- settings and motion ---
int32_t mc_set_accel_pxx(McInfo* info, int32_t axis, int32_t value);
int32_t mc_set_velocity_pxx(McInfo* info, int32_t axis, int32_t value);
int32_t mc_set_mode_pxx(McInfo* info, int32_t axis, int32_t mode);
int32_t mc_move_pxx(McInfo* info, int32_t axis, float value);
int32_t mc_stop_pxx(McInfo* info, int32_t axis);

// --- joysticks ---
int32_t mc_enable_joystick_pxx(McInfo* info, int32_t axis);
int32_t mc_disable_joystick_pxx(McInfo* info, int32_t axis);
int32_t mc_queue_joystick_pxx(McInfo* info, int32_t axis, int32_t code);

// --- status and positions ---
int32_t mc_get_status_pxx(McInfo* info, int32_t axis, int32_t* status);
int32_t mc_get_error_pxx(McInfo* info, int32_t axis, int32_t* error);
int32_t mc_get_ipos_pxx(McInfo* info, int32_t axis, int32_t* counts);

// --- position reports and events ---
int32_t mc_enable_pos_report_pxx(McInfo* info);
int32_t mc_disable_pos_report_pxx(McInfo* info);
int32_t mc_axis_pos_report_pxx(McInfo* info, int32_t axis, int32_t on);
int32_t mc_get_event_pxx(McInfo* info, int32_t* kind, int32_t* key);
int32_t mc_drain_events_pxx(McInfo* info);

// --- homing ---
int32_t mc_home_multiple_axes_pxx(McInfo* info, const int32_t* axes, int32_t count, int32_t flag);
int32_t mc_find_home_pxx(McInfo* info, int32_t axis);
int32_t mc_z_home_pxx(McInfo* info, int32_t option);
int32_t mc_home_state_pxx(McInfo* info, int32_t axis, uint8_t* found);

// --- external closed loop and the pendant ---
int32_t mc_get_supports_external_closed_loop_pxx(McInfo* info, int32_t axis, uint8_t* flag);
int32_t mc_get_external_closed_loop_enabled_pxx(McInfo* info, int32_t axis, uint8_t* flag);
int32_t mc_set_external_closed_loop_enabled_pxx(McInfo* info, int32_t axis, uint8_t on);
int32_t mc_get_external_closed_loop_amp_fault_pxx(McInfo* info, int32_t axis, uint8_t* flag);
int32_t mc_set_align_view_indicator_pxx(McInfo* info, uint8_t value);

// --- connection: the slots' forms of mc_open_comm_pxx and mc_close_comm_pxx ---
int32_t mc_open_comm_slot_pxx(SystemInfo* sys, McInfo* info, const char* config_file, int32_t flag);
int32_t mc_close_comm_slot_pxx(McInfo* info);
