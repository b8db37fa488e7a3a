// Point moves: the checks, the held start of every axis, and the backlash
// take-up.
#include <array>
#include <cmath>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/commands/mc_cmd_support.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"

namespace kelm::mc_cmd {
namespace {

using Targets = std::array<float, MC_MAX_AXES>;

// NaN is refused on every axis. A range applies only to an absolute axis that is not auto-homed
// and has min != max, widened by MC_RANGE_TOLERANCE at both ends. The target is widened to double
// before that sum.
bool out_of_range(const McAxis& a, float t) {
    if (std::isnan(t)) return true;
    // Relative axes, auto-homed axes and axes whose min equals max get no bounds check, so equal
    // bounds behave as unlimited.
    if (a.mode != MC_MODE_ABSOLUTE || a.homeType == MC_HOME_TYPE_AUTO || a.min == a.max) return false;
    const double v = t;
    return v < a.min - MC_RANGE_TOLERANCE || v > a.max + MC_RANGE_TOLERANCE;
}

// Step 1: the checks in index order; absolute targets become raw targets.
int32_t check_targets(McInfo* info, Targets& t) {
    // The first failing axis in index order ends the call before any move is held or issued. Later
    // axes are not checked.
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        if (no_target(t[i])) continue;
        McAxis& a = info->axes[i];
        if (a.active == 0) {
            gl_msg_print("mc_points: axis %d (%c) is inactive\n", i, a.label);
            return ERR_MC_AXIS_INACTIVE;
        }
        if (a.joyOn != 0) {
            gl_msg_print("mc_points: joystick is ON on axis %d (%c)\n", i, a.label);
            return ERR_MC_MISC;
        }
        const bool absolute = a.mode == MC_MODE_ABSOLUTE;
        if (absolute && a.homeFound == 0) {
            gl_msg_print("mc_points: no home on axis %d (%c)\n", i, a.label);
            return ERR_MC_NO_HOME;
        }
        // Not a number passes every comparison and would reach the
        // backend's count conversion: refused here on every axis.
        if (out_of_range(a, t[i])) {
            gl_msg_print("mc_points: axis %d (%c) coord=%g out of range [%g,%g]\n", i, a.label,
                         static_cast<double>(t[i]), static_cast<double>(a.min), static_cast<double>(a.max));
            return ERR_MC_RANGE;
        }
        // The user's absolute target becomes a raw target: target 5 with zero 2 and userZero 1
        // becomes 8. Relative targets stay as deltas.
        if (absolute) t[i] += a.zero + a.userZero;
    }
    return NO_ERROR;
}

// Any error after hold() returns at once without release(). The caller's held.finish(err) receives
// that error.
int32_t points_steps(McInfo* info, Targets& t, HeldMoves& held) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = check_targets(info, t);
    if (err != NO_ERROR) return err;

    // Step 2: every move held, then started together.
    if ((err = held.hold()) != NO_ERROR) return err;
    bool backlash = false;
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        if (no_target(t[i])) continue;
        const McAxis& a = info->axes[i];
        // This records whether any targeted axis needs the step 3 return move.
        backlash = backlash || a.backlash != 0.0f;
        // An axis with backlash first overshoots by backlash_units. An absolute raw target of 8
        // with 0.5 units goes to 8.5, and a relative delta grows by the same 0.5.
        const float value = a.backlash != 0.0f ? t[i] + backlash_units(a) : t[i];
        if ((err = gl_mc_ops.move(info, i, value)) != NO_ERROR) return err;
    }
    if ((err = held.release()) != NO_ERROR) return err;
    pause_poll(info);
    // With no backlash on any targeted axis, the moves are left running and nothing waits for
    // them.
    if (!backlash) return NO_ERROR;

    // Step 3: each overshooting axis comes back once it has stopped.
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        const McAxis& a = info->axes[i];
        if (no_target(t[i]) || a.backlash == 0.0f) continue;
        // Only backlash axes are waited on, each in index order before its own return move.
        if ((err = mc_wait_for_stop(info, i)) != NO_ERROR) return err;
        // An absolute axis goes back to its raw target. A relative axis moves back by the
        // overshoot, so +0.5 is followed by -0.5.
        const float value = a.mode == MC_MODE_ABSOLUTE ? t[i] : -backlash_units(a);
        if ((err = gl_mc_ops.move(info, i, value)) != NO_ERROR) return err;
    }
    pause_poll(info);
    return NO_ERROR;
}

}  // namespace
}  // namespace kelm::mc_cmd

using namespace kelm::mc_cmd;

// The targets are copied because check_targets rewrites absolute entries in place. The result
// comes from held.finish, not from points_steps directly.
int32_t mc_points(McInfo* info, const float targets[MC_MAX_AXES]) {
    // A null array returns without any message.
    if (targets == nullptr) return ERR_INVALID_PARAM;
    Targets t{};
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) t[static_cast<size_t>(i)] = targets[i];
    HeldMoves held(info);
    const int32_t err = points_steps(info, t, held);
    if (err != NO_ERROR) gl_msg_print("mc_points: %s\n", err_name(err));
    return held.finish(err);
}

int32_t mc_point(McInfo* info, int32_t axis, float value) {
    int32_t err = ERR_MC_INVALID_AXIS;
    // An axis outside 0..MC_MAX_AXES-1 never reaches mc_points.
    if (axis >= 0 && axis < MC_MAX_AXES) {
        Targets t;
        // FLT_MAX is the no-target value in every slot except the one written next.
        t.fill(FLT_MAX);
        t[static_cast<size_t>(axis)] = value;
        err = mc_points(info, t.data());
    }
    if (err != NO_ERROR) gl_msg_print("mc_point() failed - %s\n", err_name(err));
    return err;
}

// If axis1 equals axis2, value2 overwrites value1 and only one target is moved.
int32_t mc_coordinate(McInfo* info, int32_t axis1, int32_t axis2, float value1, float value2) {
    int32_t err = NO_ERROR;
    if (axis1 < 0 || axis1 >= MC_MAX_AXES) {
        gl_msg_print("mc_coordinate: axis1=%d does not exist\n", axis1);
        err = ERR_MC_INVALID_AXIS;
    } else if (axis2 < 0 || axis2 >= MC_MAX_AXES) {
        gl_msg_print("mc_coordinate: axis2=%d does not exist\n", axis2);
        err = ERR_MC_INVALID_AXIS;
    } else {
        Targets t;
        t.fill(FLT_MAX);
        t[static_cast<size_t>(axis1)] = value1;
        t[static_cast<size_t>(axis2)] = value2;
        err = mc_points(info, t.data());
    }
    if (err != NO_ERROR) gl_msg_print("mc_coordinate() failed - %s\n", err_name(err));
    return err;
}
