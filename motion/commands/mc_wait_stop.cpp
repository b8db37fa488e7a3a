// Waiting for axes to stop: the status poll, its error mapping and the
// settle of closed-loop axes on the serial controller.
#include <array>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/commands/mc_cmd_support.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_ccl.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "motion/mc_wait.h"

namespace kelm::mc_cmd {
namespace {

// These are the status values of one axis as get_status reports them; any other value sends
// poll_axes to axis_error.
constexpr int32_t kStatusMoving = 1;
constexpr int32_t kStatusStopped = 2;
// These are the axis error codes that axis_error maps to their own error numbers; most other codes
// end as ERR_MC_MISC.
constexpr int32_t kErrLimit = 18;
constexpr int32_t kErrZStop = 19;
constexpr uint32_t kAmpFault = 0x8;            // statusword bit 3
constexpr uint32_t kAmpTargetReached = 0x400;  // statusword bit 10

// Settle start times of one wait, per axis (0: not started).
using SettleStarts = std::array<int64_t, MC_MAX_AXES>;

// A stopped closed-loop axis of the serial controller: its amplifier says
// whether the move has ended. `*ended` is set when it has.
int32_t closed_loop_stop(McInfo* info, int32_t axis, int64_t* settle_start, bool* ended) {
    uint32_t word = 0;
    // The statusword is read fresh on every poll, and a failed read ends the wait with its error.
    int32_t err = mc_ccl_get_amplifier_status(info, axis, &word, nullptr);
    if (err != NO_ERROR) return err;
    // A fault also clears the axis's home-OK mark, so mc_ccl_get_home_ok reports 0 afterwards.
    if ((word & kAmpFault) != 0) {
        mc_ccl_set_home_ok(info, axis, 0);
        return ERR_MC_CAN_AMPLIFIER_FAULT;
    }
    // A reached target ends the move at once, without the settle check.
    if ((word & kAmpTargetReached) != 0) {
        *ended = true;
        return NO_ERROR;
    }
    uint8_t done = 0;
    // Otherwise the settle check decides. Its first call records the start in the caller's slot
    // and reports not done, so the axis counts as moving until the settle time has passed and the
    // following error has been judged.
    err = mc_ccl_check_in_position(info, axis, settle_start, &done);
    *ended = err == NO_ERROR && done != 0;
    return err;
}

// An axis that reports neither moving nor stopped: its error says why.
int32_t axis_error(McInfo* info, int32_t axis, int32_t status) {
    int32_t error = 0;
    // A failed error query is returned as it is, before any mapping.
    int32_t err = gl_mc_ops.get_error(info, axis, &error);
    if (err != NO_ERROR) return err;
    if (error == kErrLimit) return ERR_MC_AXIS_AT_LIMIT;
    if (error == kErrZStop) return ERR_MC_Z_AXIS_HIT_Z_STOP;
    if (error == MC_ERR_KILL_SWITCH) return ERR_MC_KILL_SWITCH;
    gl_msg_print("mc_wait_for_stop: axis %d  err = %d\n", axis, error);
    gl_msg_print("status = %s\n", mc_status_name(status, error));
    // Only closed-loop axes get the amplifier-fault query; if that query fails or shows no fault,
    // the result stays ERR_MC_MISC.
    if (info->axes[axis].can_closed_loop != 0) {
        uint8_t fault = 0;
        if (gl_mc_ops.get_external_closed_loop_amp_fault(info, axis, &fault) == NO_ERROR && fault != 0) {
            return ERR_MC_CAN_AMPLIFIER_FAULT;
        }
    }
    return ERR_MC_MISC;
}

// One look at the axes: `*moving` when any watched axis still moves.
int32_t poll_axes(McInfo* info, int32_t first, int32_t last, SettleStarts& settle, bool* moving) {
    // Readiness and the controller status are checked on every poll, so a kill switch ends the
    // wait even while axes still move.
    int32_t err = mc_check_ready(info);
    if (err != NO_ERROR) return err;
    int32_t controller = 0;
    if ((err = gl_mc_ops.get_status(info, MC_CONTROLLER, &controller)) != NO_ERROR) return err;
    if (controller == MC_ERR_KILL_SWITCH) return ERR_MC_KILL_SWITCH;
    std::array<int32_t, MC_MAX_AXES> status{};
    // One call fetches the status of all axes, and the array is indexed by axis number.
    if ((err = gl_mc_ops.get_status(info, MC_ALL_AXES, status.data())) != NO_ERROR) return err;
    *moving = false;
    for (int32_t i = first; i <= last; ++i) {
        McAxis& a = info->axes[i];
        // An axis is skipped when it is inactive, under joystick control, or already marked
        // stopped. An axis whose a.moving was cleared earlier in this wait is not asked again, so
        // its settle check runs only until it ends.
        if (a.active == 0 || a.joyOn != 0 || a.moving == 0) continue;
        const int32_t s = status[static_cast<size_t>(i)];
        if (s == kStatusMoving) {
            *moving = true;
        } else if (s == kStatusStopped) {
            bool ended = true;
            // Only closed-loop axes of the serial controller wait for the amplifier; every other
            // stopped axis ends at once.
            if (info->kind == MC_KIND_NOVA && a.can_closed_loop != 0) {
                if ((err = closed_loop_stop(info, i, &settle[static_cast<size_t>(i)], &ended)) != NO_ERROR) return err;
            }
            // Clearing a.moving is what keeps later polls from looking at this axis, while an axis
            // still settling keeps the whole wait going.
            if (ended) a.moving = 0;
            else *moving = true;
        } else {
            // The first axis in neither state ends the poll, even if axes later in the range still
            // move.
            return axis_error(info, i, s);
        }
    }
    return NO_ERROR;
}

// Runs the same checks as mc_wait_rp for one named axis; `format` takes the error name as its only
// argument.
int32_t wait_named(McInfo* info, uint16_t index, const char* format) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = check_present_active(info, index);
    if (err == NO_ERROR) err = mc_wait_for_stop(info, index);
    if (err != NO_ERROR) gl_msg_print(format, err_name(err));
    return err;
}

}  // namespace
}  // namespace kelm::mc_cmd

using namespace kelm::mc_cmd;

int32_t mc_wait_for_stop(McInfo* info, int32_t axis) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    // MC_ALL_AXES is accepted as well as single indices, and the active and joystick checks apply
    // only to single indices below MC_MAX_AXES.
    if (axis < 0 || axis > MC_ALL_AXES) return ERR_MC_INVALID_AXIS;
    if (axis < MC_MAX_AXES) {
        if (info->axes[axis].active == 0) {
            gl_msg_print("mc_wait_for_stop: axis inactive\n");
            return ERR_MC_AXIS_INACTIVE;
        }
        if (info->axes[axis].joyOn != 0) {
            gl_msg_print("mc_wait_for_stop: joy on\n");
            return ERR_MC_MISC;
        }
    }
    // For example, axis 2 gives first = last = 2, while MC_ALL_AXES gives 0 through MC_MAX_AXES -
    // 1.
    const int32_t first = axis == MC_ALL_AXES ? 0 : axis;
    const int32_t last = axis == MC_ALL_AXES ? MC_MAX_AXES - 1 : axis;
    // The array is zeroed on each call, so every wait starts each axis's settle timing afresh. It
    // lives across polls so that the timing spans them.
    SettleStarts settle{};
    // No overall time-out: only the application's abort query ends a wait
    // for an axis that keeps moving.
    for (;;) {
        bool moving = false;
        int32_t err = poll_axes(info, first, last, settle, &moving);
        // An error, or no watched axis still moving, ends the wait; otherwise the loop sleeps one
        // poll interval through mc_wait_step, whose own error also ends it.
        if (err != NO_ERROR || !moving) return err;
        if ((err = mc_wait_step(info, info->pollMs)) != NO_ERROR) return err;
    }
}

int32_t mc_wait_xy(McInfo* info) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) {
        const McAxis* x = axis_at(info, info->x_axis);
        const McAxis* y = axis_at(info, info->y_axis);
        // Only both axes missing is an error; with one missing, the other is waited on alone.
        if (x == nullptr && y == nullptr) {
            gl_msg_print("mc_wait_xy: X or Y axes do not exist\n");
            err = ERR_MC_INVALID_AXIS;
        } else if (x != nullptr && x->active == 0) {
            gl_msg_print("mc_wait_xy: X axis is inactive\n");
            err = ERR_MC_AXIS_INACTIVE;
        } else if (y != nullptr && y->active == 0) {
            gl_msg_print("mc_wait_xy: Y axis is inactive\n");
            err = ERR_MC_AXIS_INACTIVE;
        }
        // X is waited on before Y, and Y only when X succeeded; any failure prints one line naming
        // the error.
        if (err == NO_ERROR && x != nullptr) err = mc_wait_for_stop(info, info->x_axis);
        if (err == NO_ERROR && y != nullptr) err = mc_wait_for_stop(info, info->y_axis);
    }
    if (err != NO_ERROR) gl_msg_print("mc_wait_xy failed: %s\n", err_name(err));
    return err;
}

int32_t mc_wait_rp(McInfo* info) {
    int32_t err = mc_check_ready(info);
    // Both axes are checked before either is waited on, so an inactive pitch fails before any wait
    // on roll.
    if (err == NO_ERROR) err = check_present_active(info, info->roll_axis);
    if (err == NO_ERROR) err = check_present_active(info, info->pitch_axis);
    if (err == NO_ERROR) err = mc_wait_for_stop(info, info->roll_axis);
    if (err == NO_ERROR) err = mc_wait_for_stop(info, info->pitch_axis);
    if (err != NO_ERROR) gl_msg_print("mc_wait_rp failed: %s\n", err_name(err));
    return err;
}

int32_t mc_wait_z(McInfo* info) {
    return wait_named(info, info != nullptr ? info->z_axis : MC_AXIS_NOT_FOUND, "mc_wait_z failed: %s\n");
}

int32_t mc_wait_t(McInfo* info) {
    return wait_named(info, info != nullptr ? info->t_axis : MC_AXIS_NOT_FOUND, "mc_wait_t failed: %s\n");
}
