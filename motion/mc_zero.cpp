/*
 * Keeps the per-axis user zero in the motion record: it sets it, clears it, makes the current
 * position the zero, and does that for the Z axis as the focus zero. Each entry point first checks
 * the record and the axis. Setting a zero also needs a home type and a found home.
 * mc_zero_at_position wraps its steps in a joystick push and pop, and the pop runs whatever the
 * inner steps return.
 */
#include "motion/mc_zero.h"

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/mc_info.h"
#include "motion/mc_model.h"

namespace {

// The axis is range-checked before it indexes axes, so an out-of-range axis never reads the array.
int32_t check_axis(const McInfo* info, int32_t axis) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    if (axis < 0 || axis >= MC_MAX_AXES) return ERR_MC_INVALID_AXIS;
    if (info->axes[axis].active == 0) return ERR_MC_AXIS_INACTIVE;
    return NO_ERROR;
}

}  // namespace

int32_t mc_set_user_zero(McInfo* info, int32_t axis, float value) {
    int32_t err = check_axis(info, axis);
    if (err != NO_ERROR) return err;
    McAxis& a = info->axes[axis];
    // Clearing needs no home, but setting does: home type 0 fails before the homed flag is looked
    // at.
    if (a.homeType == 0) return ERR_MC_NO_HOME;
    if (a.homeFound == 0) return ERR_MC_AXIS_NOT_HOMED;
    a.userZero = value;
    a.userZeroSet = 1;
    return NO_ERROR;
}

int32_t mc_unset_user_zero(McInfo* info, int32_t axis) {
    const int32_t err = check_axis(info, axis);
    if (err != NO_ERROR) return err;
    info->axes[axis].userZero = 0.0f;
    info->axes[axis].userZeroSet = 0;
    return NO_ERROR;
}

int32_t mc_zero_at_position(McInfo* info, int32_t axis) {
    int32_t err = check_axis(info, axis);
    if (err != NO_ERROR) return err;
    if ((err = mc_push_joystick(info, 0)) != NO_ERROR) return err;
    McAxis& a = info->axes[axis];
    // A failed read must not leave the axis zeroed at 0: every later
    // position would shift by the old user zero.
    const float old_zero = a.userZero;
    const uint8_t old_set = a.userZeroSet;
    float pos = 0.0f;
    // The zero is set to 0 before the read, so the position is taken with no user zero; the value
    // read then becomes the new zero.
    err = mc_set_user_zero(info, axis, 0.0f);
    if (err == NO_ERROR) {
        err = mc_get_pos(info, axis, &pos);
        if (err == NO_ERROR) {
            err = mc_set_user_zero(info, axis, pos);
        } else {
            a.userZero = old_zero;
            a.userZeroSet = old_set;
        }
    }
    // The pop runs after every outcome of the inner steps. Its result counts only when everything
    // before it succeeded.
    const int32_t pop = mc_pop_joystick(info);
    return err != NO_ERROR ? err : pop;
}

int32_t mc_set_focus_zero(McInfo* info) {
    int32_t err = mc_check_ready(info);
    if (err != NO_ERROR) return err;
    const uint16_t z = info->z_axis;
    // z_axis is unsigned, so only the upper bound needs a test.
    if (z >= MC_MAX_AXES) return ERR_MC_INVALID_AXIS;
    const McAxis& a = info->axes[z];
    if (a.active == 0) return ERR_MC_AXIS_INACTIVE;
    if (a.homeType == 0) {
        gl_msg_print("mc_set_focus_zero: Z axis does not have a home\n");
        return ERR_MC_NO_HOME;
    }
    if (a.homeFound == 0) {
        gl_msg_print("mc_set_focus_zero: Z has not found home\n");
        return ERR_MC_AXIS_NOT_HOMED;
    }
    return mc_zero_at_position(info, z);
}
