// The PMAC backend: its operations table and the slot functions the
// motion layer reaches through it.
#pragma once

#include <cstdint>

#include "motion/mc_ops.h"

// Declared only, since every slot below takes these records by pointer.
struct McInfo;
struct SystemInfo;

// The backend's operations, for the list of built-in backends.
extern const McOps g_mc_pmac_ops;

// --- settings and motion ---
int32_t mc_get_axis_config_pmac(McInfo* info, int32_t axis);
int32_t mc_set_accel_pmac(McInfo* info, int32_t axis, int32_t value);
int32_t mc_set_velocity_pmac(McInfo* info, int32_t axis, int32_t value);
int32_t mc_set_ss_vel_pmac(McInfo* info, int32_t axis, int32_t value);
int32_t mc_set_mode_pmac(McInfo* info, int32_t axis, int32_t mode);
int32_t mc_move_pmac(McInfo* info, int32_t axis, float value);
int32_t mc_vect_motion_pmac(McInfo* info, int32_t on);
int32_t mc_get_vect_motion_pmac(McInfo* info, int32_t* on);
int32_t mc_delay_motion_pmac(McInfo* info, int32_t hold);
int32_t mc_get_delay_motion_pmac(McInfo* info, int32_t* hold);
int32_t mc_cancel_delayed_motion_pmac(McInfo* info);

// --- function keys and position reports ---
int32_t mc_enable_fkey_pmac(McInfo* info);
int32_t mc_disable_fkey_pmac(McInfo* info);
int32_t mc_enable_pos_report_pmac(McInfo* info);
int32_t mc_disable_pos_report_pmac(McInfo* info);
int32_t mc_axis_pos_report_pmac(McInfo* info, int32_t axis, int32_t on);

// --- joysticks, stops, homing, clamping, events ---
int32_t mc_enable_joy_pmac(McInfo* info, int32_t axis);
int32_t mc_disable_joy_pmac(McInfo* info, int32_t axis);
// The homing code calls this per axis with MC_JOY_QUEUE_OFF or MC_JOY_QUEUE_ON, then with axis 0
// and MC_JOY_QUEUE_EXECUTE to apply the queue, or MC_JOY_QUEUE_CLEAR to drop it.
int32_t mc_queue_joystick_pmac(McInfo* info, int32_t axis, int32_t code);
int32_t mc_fkey_label_pmac(McInfo* info, const char* text);
// Accepts MC_ALL_AXES; homing calls it that way when its polls run out.
int32_t mc_stop_pmac(McInfo* info, int32_t axis);
// The definition ignores `flag` and skips entries outside 0..7. An axis without a motor fails the
// whole call with ERR_MC_AXIS_INACTIVE before anything moves.
int32_t mc_home_multiple_axes_pmac(McInfo* info, const int32_t* axes, int32_t count, int32_t flag);
// Both single-axis homes go through mc_home_multiple_axes_pmac; the z variant uses the record's
// z_axis and ignores `option`.
int32_t mc_find_home_pmac(McInfo* info, int32_t axis);
int32_t mc_z_home_pmac(McInfo* info, int32_t option);
// Clamp and unclamp run one board action; each returns ERR_MC_CLAMP_STAGE when the board refuses
// it or a clampable motor's park state disagrees.
int32_t mc_clamp_stage_pmac(McInfo* info, int32_t axis);
int32_t mc_unclamp_stage_pmac(McInfo* info, int32_t axis);
// `event` and `key` must both be non-null; `key` is written only for a function-key event.
int32_t mc_get_event_pmac(McInfo* info, int32_t* event, int32_t* key);
// Reads one event and discards it, with the same effects on the controller state and reported
// positions as mc_get_event_pmac.
int32_t mc_drain_events_pmac(McInfo* info);

// --- status ---
int32_t mc_get_status_pmac(McInfo* info, int32_t axis, int32_t* status);
int32_t mc_get_error_pmac(McInfo* info, int32_t axis, int32_t* error);
int32_t mc_get_ipos_pmac(McInfo* info, int32_t axis, int32_t* counts);
int32_t mc_get_revision_pmac(McInfo* info, uint16_t* major, uint16_t* minor);
int32_t mc_get_config_pmac(McInfo* info, char* name, uint16_t* major, uint16_t* minor);
int32_t mc_home_state_pmac(McInfo* info, int32_t axis, uint8_t* found);
int32_t mc_get_kind_pmac(McInfo* info);
int32_t mc_get_axis_count_pmac(McInfo* info);

// --- automatic clamp and focus, the pendant ---
int32_t mc_enable_auto_clamp_pmac(McInfo* info);
int32_t mc_disable_auto_clamp_pmac(McInfo* info);
int32_t mc_enable_auto_focus_pmac(McInfo* info);
int32_t mc_disable_auto_focus_pmac(McInfo* info);
int32_t mc_auto_focus_zero_set_pmac(McInfo* info);
int32_t mc_auto_focus_zero_clear_pmac(McInfo* info);
int32_t mc_is_auto_focus_enabled_pmac(McInfo* info, int32_t* on);
int32_t mc_is_auto_focus_zero_set_pmac(McInfo* info, int32_t* set);
int32_t mc_is_stage_clamped_pmac(McInfo* info, int32_t axis, int32_t* clamped);
int32_t mc_set_align_view_indicator_pmac(McInfo* info, uint8_t value);
