// Zeros and status names that the model and the backends need: the user
// zero of an axis, the focus zero set at set-up, and the long names of axis
// statuses used in homing reports.
#pragma once

#include <cstdint>

struct McInfo;

/// Sets the user zero of `axis` to `value` and marks it in force. No
/// readiness check.
/// @return ERR_MC_NOT_AVAIL without a record, ERR_MC_INVALID_AXIS for an
///         axis outside 0..7, ERR_MC_AXIS_INACTIVE, ERR_MC_NO_HOME for home
///         type 0, ERR_MC_AXIS_NOT_HOMED before the axis found home, or
///         NO_ERROR.
int32_t mc_set_user_zero(McInfo* info, int32_t axis, float value);

/// Clears the user zero of `axis` and its in-force mark. No readiness check.
/// @return ERR_MC_NOT_AVAIL, ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE or
///         NO_ERROR.
int32_t mc_unset_user_zero(McInfo* info, int32_t axis);

/// Makes the current position of `axis` its user zero: with the joysticks
/// held off, the user zero is set to 0, the position read and the user zero
/// set to it. When the read fails the axis gets its previous user zero and
/// in-force mark back. The caller has checked the axis.
/// @return the first failure of the joystick push, the read, the zero or the
///         pop, or NO_ERROR.
int32_t mc_zero_at_position(McInfo* info, int32_t axis);

/// Sets the focus zero: the Z axis's user zero becomes its current position
/// (mc_zero_at_position), after the readiness check and the Z axis checks.
/// @return the readiness error, ERR_MC_INVALID_AXIS (no Z axis),
///         ERR_MC_AXIS_INACTIVE, ERR_MC_NO_HOME ("mc_set_focus_zero: Z axis
///         does not have a home"), ERR_MC_AXIS_NOT_HOMED ("mc_set_focus_zero:
///         Z has not found home"), or the result of mc_zero_at_position.
int32_t mc_set_focus_zero(McInfo* info);

/// The long name of an axis status (get_status) for reports; status 5 is
/// named by the axis error (12, 17, 22, 23). 0 and unlisted statuses give
/// "bad status value", 255 "unknown status value".
const char* mc_status_name(int32_t status, int32_t error);
