// The serial controller backend: the slot functions that drive a motion
// controller on a serial port with the two-letter line protocol, and its
// operations table, installed for any device word that names neither the
// wrapper library nor a PMAC (the word is then the port's name).
#pragma once

#include <cstdint>

#include "motion/mc_ops.h"

struct McInfo;
struct SystemInfo;

// The backend's operations, for the list of built-in backends.
extern const McOps g_mc_nova_ops;

// --- settings ---
int32_t mc_set_accel_nova(McInfo* info, int32_t axis, int32_t value);
int32_t mc_set_velocity_nova(McInfo* info, int32_t axis, int32_t value);
int32_t mc_set_ss_vel_nova(McInfo* info, int32_t axis, int32_t value);
int32_t mc_set_mode_nova(McInfo* info, int32_t axis, int32_t mode);
int32_t mc_enable_fkey_nova(McInfo* info);
int32_t mc_disable_fkey_nova(McInfo* info);
int32_t mc_fkey_label_nova(McInfo* info, const char* text);
int32_t mc_stop_nova(McInfo* info, int32_t axis);
int32_t mc_axis_pos_report_nova(McInfo* info, int32_t axis, int32_t on);

// --- joysticks ---
int32_t mc_enable_joy_nova(McInfo* info, int32_t axis);
int32_t mc_disable_joy_nova(McInfo* info, int32_t axis);

// --- motion ---
int32_t mc_move_nova(McInfo* info, int32_t axis, float value);

// --- status and reports of the controller ---
int32_t mc_get_status_nova(McInfo* info, int32_t axis, int32_t* status);
int32_t mc_get_error_nova(McInfo* info, int32_t axis, int32_t* error);
int32_t mc_get_ipos_nova(McInfo* info, int32_t axis, int32_t* counts);
int32_t mc_get_revision_nova(McInfo* info, uint16_t* major, uint16_t* minor);
int32_t mc_get_config_nova(McInfo* info, char* name, uint16_t* major, uint16_t* minor);
// The axis's configuration value from the controller ("GC"), or an error.
int32_t mc_get_axis_config_nova(McInfo* info, int32_t axis);
int32_t mc_home_state_nova(McInfo* info, int32_t axis, uint8_t* found);

// --- position reports and events ---
int32_t mc_enable_pos_report_nova(McInfo* info);
int32_t mc_disable_pos_report_nova(McInfo* info);
int32_t mc_get_event_nova(McInfo* info, int32_t* kind, int32_t* key);
int32_t mc_drain_events_nova(McInfo* info);

// --- homing ---
int32_t mc_find_home_nova(McInfo* info, int32_t axis);
// `pzt_id`: the PZT identifier of the installation's focus drive.
int32_t mc_z_home_nova(McInfo* info, int32_t pzt_id);
int32_t mc_home_multiple_axes_nova(McInfo* info, const int32_t* axes, int32_t count, int32_t flag);

// --- connection ---
int32_t mc_open_comm_nova(SystemInfo* sys, McInfo* info, const char* device, int32_t flags);
int32_t mc_close_comm_nova(McInfo* info);
int32_t mc_flush_comm_nova(McInfo* info);
int32_t mc_get_kind_nova(McInfo* info);
int32_t mc_get_axis_count_nova(McInfo* info);
