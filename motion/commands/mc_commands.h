// The stage commands: point moves with range checks and backlash take-up,
// absolute and relative moves, waits for stop, position reads per named
// axis, zeros, status and configuration dumps, smart Z homing and the Z
// axis's external closed loop. They are written once over the operations
// table (gl_mc_ops), so they behave alike on every backend.
//
// Conventions of every command: a target or argument at or above FLT_MAX
// means "no target" and leaves that axis alone; target arrays hold one
// float per axis index; backlash is kept in micrometres and applied as
// backlash / 25400 axis units. Each command runs the readiness check
// (mc_check_ready) first unless its comment says otherwise, logs its own
// failure line with the error name, pops the joystick and position-report
// stacks on every path that pushed them and cancels moves it held with
// delay_motion when it fails.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kelm/motion/mc_info.h"
#include "kelm/motion/mc_zero.h"

struct SystemInfo;

/// Divisor from micrometres of backlash to axis units (inches).
inline constexpr float MC_BACKLASH_PER_UNIT = 25400.0f;
/// Tolerance of the range check of absolute targets, in axis units.
inline constexpr double MC_RANGE_TOLERANCE = 0.000001;

/// @name Point moves
///@{

/// Moves every axis with a target (entries below FLT_MAX) together. Checks
/// in index order: active, joystick off, and for absolute axes home found
/// and the travel range (± MC_RANGE_TOLERANCE; none for home type 5 or
/// minimum = maximum); a target that is not a number is refused with the
/// range message. Absolute targets get the axis zero and user zero added.
/// The moves are held (delay_motion) and started together; axes with
/// backlash overshoot by it and, after their stop, take it up. Works on a
/// copy of `targets`.
/// @return NO_ERROR, ERR_MC_AXIS_INACTIVE, ERR_MC_MISC (joystick),
///         ERR_MC_NO_HOME, ERR_MC_RANGE or the controller's error.
int32_t mc_points(McInfo* info, const float targets[MC_MAX_AXES]);
/// mc_points with one axis set; no readiness check of its own.
/// @return ERR_MC_INVALID_AXIS for an axis outside 0..7, else as mc_points.
int32_t mc_point(McInfo* info, int32_t axis, float value);
/// mc_points with two axes set (the second value wins when both name the
/// same axis); no readiness check of its own.
/// @return ERR_MC_INVALID_AXIS for an axis outside 0..7, else as mc_points.
int32_t mc_coordinate(McInfo* info, int32_t axis1, int32_t axis2, float value1, float value2);
///@}

/// @name Absolute moves
/// A move that waits holds the joysticks and position reports off and puts
/// them back; one that does not switches them off.
///@{

/// Moves `axis` to `value`: user units for `value_kind` 0 or more, counts
/// (converted through the axis's conversion; the axis must have found home)
/// for a negative kind.
/// @return ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE, ERR_MC_NO_HOME,
///         ERR_MC_RANGE (counts not a 32-bit number), or as mc_points and
///         mc_wait_for_stop.
int32_t mc_move_axis_abs(McInfo* info, int32_t axis, int32_t value_kind, float value, bool wait);
/// Moves X and Y (either may be FLT_MAX: not moved) in absolute mode.
/// @return ERR_PARAM_OUT_OF_RANGE when neither is given,
///         ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE, or as mc_coordinate.
int32_t mc_move_xy_abs(McInfo* info, float x, float y, bool wait);
/// Moves roll and pitch (either may be FLT_MAX) to value + zero + user
/// zero, without range check, held and started together.
/// @return ERR_PARAM_OUT_OF_RANGE when neither is given, ERR_MC_RANGE for
///         a value that is not a number, ERR_MC_INVALID_AXIS,
///         ERR_MC_AXIS_INACTIVE, or the controller's error.
int32_t mc_move_rp_abs(McInfo* info, float roll, float pitch, bool wait);
/// Moves the Z axis to `z` in absolute mode (as mc_point).
/// @return ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE, or as mc_point.
int32_t mc_move_z_abs(McInfo* info, float z, bool wait);
/// Moves the T axis to `t` in absolute mode (as mc_point).
/// @return ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE, or as mc_point.
int32_t mc_move_t_abs(McInfo* info, float t, bool wait);
///@}

/// @name Relative moves
///@{

/// Moves Z by `delta` micrometres in relative mode and waits; a zero delta
/// does nothing.
/// @return ERR_PARAM_OUT_OF_RANGE for a delta at or above FLT_MAX or not a
///         number, ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE, or as
///         mc_wait_for_stop.
int32_t mc_adjust_focus(McInfo* info, float delta);
/// Moves roll by `delta`; `backlash` is used only with the sign of `delta`
/// (overshoot, then return). A zero delta does nothing.
/// @return ERR_PARAM_OUT_OF_RANGE for a delta not a number,
///         ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE, or the controller's.
int32_t mc_adjust_roll(McInfo* info, float delta, float backlash, bool wait);
/// As mc_adjust_roll for the pitch axis.
/// @return as mc_adjust_roll.
int32_t mc_adjust_pitch(McInfo* info, float delta, float backlash, bool wait);
/// Moves roll and pitch together by their deltas (FLT_MAX or 0 leaves an
/// axis alone), with the same backlash rule as mc_adjust_roll.
/// @return as mc_adjust_roll.
int32_t mc_adjust_tilt(McInfo* info, float roll_delta, float pitch_delta, float roll_backlash, float pitch_backlash,
                       bool wait);
///@}

/// @name Waits
///@{

/// Waits until `axis` (MC_ALL_AXES: every moving axis) has stopped, polling
/// the status every poll interval through mc_wait_step (abortable: all axes
/// stop and ERR_PELLAGOR_ABORTED). No overall time-out. A closed-loop axis
/// of the serial controller ends its move only once its amplifier reports
/// target reached or its settle check passes.
/// @return ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE, ERR_MC_MISC,
///         ERR_MC_KILL_SWITCH, ERR_MC_AXIS_AT_LIMIT, ERR_MC_Z_AXIS_HIT_Z_STOP,
///         ERR_MC_CAN_AMPLIFIER_FAULT, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT,
///         ERR_PELLAGOR_ABORTED, the controller's error or NO_ERROR.
int32_t mc_wait_for_stop(McInfo* info, int32_t axis);
/// Waits for X and Y, where they exist.
/// @return ERR_MC_INVALID_AXIS when neither exists, ERR_MC_AXIS_INACTIVE,
///         or as mc_wait_for_stop.
int32_t mc_wait_xy(McInfo* info);
/// Waits for roll and pitch; both must exist and be active.
/// @return as mc_wait_xy.
int32_t mc_wait_rp(McInfo* info);
/// Waits for the Z axis.
/// @return as mc_wait_xy.
int32_t mc_wait_z(McInfo* info);
/// Waits for the T axis.
/// @return as mc_wait_xy.
int32_t mc_wait_t(McInfo* info);
///@}

/// @name Positions
/// `pos` is FLT_MAX until a position is read.
///@{

/// The X position in user units.
/// @return ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE, ERR_MC_NO_HOME, or
///         as mc_get_pos.
int32_t mc_get_x_pos(McInfo* info, float* pos);
/// The Y position in user units. @return as mc_get_x_pos.
int32_t mc_get_y_pos(McInfo* info, float* pos);
/// The Z position in user units. @return as mc_get_x_pos.
int32_t mc_get_z_pos(McInfo* info, float* pos);
/// The pitch position in degrees. @return as mc_get_x_pos.
int32_t mc_get_pitch_pos(McInfo* info, float* pos);
/// The roll position in degrees. @return as mc_get_x_pos.
int32_t mc_get_roll_pos(McInfo* info, float* pos);
///@}

/// @name Zeros
///@{

/// Makes the current roll and pitch positions their user zeros (roll
/// first). A failing read gives the axis its previous user zero back.
/// @return ERR_MC_INVALID_AXIS when neither exists, ERR_MC_SET_ZERO (home
///         type 0), ERR_MC_AXIS_INACTIVE, ERR_MC_AXIS_NOT_HOMED, or as
///         mc_zero_at_position.
int32_t mc_set_tilt_zero(McInfo* info);
/// Sets the pitch user zero to `first` and the roll user zero to `second`;
/// no readiness check.
/// @return ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE, ERR_MC_NO_HOME,
///         ERR_MC_AXIS_NOT_HOMED (both axes checked first), or NO_ERROR.
int32_t mc_set_tilt_zero_to(McInfo* info, float first, float second);
/// Clears the pitch, then the roll user zero.
/// @return ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE or NO_ERROR.
int32_t mc_unset_tilt_zero(McInfo* info);
///@}

/// @name Reports
///@{

/// Prints one line per active axis to `out`: label, status, its 16-character
/// short name (a status outside 0..7 with the name of 0) and a positive
/// axis error.
/// @return ERR_INVALID_PARAM without `out`, or the controller's error.
int32_t mc_show_status(McInfo* info, FILE* out);
/// Logs the axis table, one block per axis.
/// @return the readiness error or NO_ERROR.
int32_t mc_show_config(McInfo* info);
///@}

/// @name Homing and the external loop
///@{

/// Homes Z as the system type asks (the controller's z_home with the PZT
/// identifier, find_home, or the focus zero of a homed Z), checks readiness
/// again, and for a Z of home type 5 beside a position instrument with the
/// encoded radius scale's flag makes the negated instrument reading (in
/// inches) the Z user zero.
/// @return ERR_INVALID_PARAM without `sys`, or the first failure.
int32_t mc_smart_z_home(SystemInfo* sys, McInfo* info);
/// Switches the Z axis's external closed loop: through the controller with
/// a record, else by writing 2 (on) or 0 to object 0x21D6 of CAN node 20.
/// @return ERR_MC_INVALID_AXIS (no Z axis), ERR_CAN_SDO_CLM_ERROR, the
///         controller's error or NO_ERROR.
int32_t mc_set_z_external_closed_loop_enabled(McInfo* info, uint8_t on);
///@}
