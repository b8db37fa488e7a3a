// Absolute moves of one axis, of X and Y, and of roll and pitch.
#include <cmath>
#include <limits>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/commands/mc_cmd_support.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"

namespace kelm::mc_cmd {
namespace {

// A pair of axes moved by one command: X and Y, or roll and pitch.
struct Pair {
    uint16_t index[2];
    float value[2];
    bool given(int k) const { return !no_target(value[k]); }
};

// At least one value given (else `none` and ERR_PARAM_OUT_OF_RANGE); each
// given axis present and active.
int32_t check_pair(McInfo* info, const Pair& p, const char* none) {
    if (!p.given(0) && !p.given(1)) {
        gl_msg_print("%s", none);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    for (int k = 0; k < 2; ++k) {
        if (!p.given(k)) continue;
        if (const int32_t err = check_present_active(info, p.index[k]); err != NO_ERROR) return err;
    }
    return NO_ERROR;
}

// Puts every given axis into absolute mode.
int32_t pair_absolute(McInfo* info, const Pair& p) {
    for (int k = 0; k < 2; ++k) {
        if (!p.given(k)) continue;
        if (const int32_t err = ensure_mode(info, p.index[k], MC_MODE_ABSOLUTE); err != NO_ERROR) return err;
    }
    return NO_ERROR;
}

// With wait: the poll pause, then a wait for each given axis in turn.
int32_t pair_wait(McInfo* info, const Pair& p, bool wait) {
    if (!wait) return NO_ERROR;
    pause_poll(info);
    for (int k = 0; k < 2; ++k) {
        if (!p.given(k)) continue;
        if (const int32_t err = mc_wait_for_stop(info, p.index[k]); err != NO_ERROR) return err;
    }
    return NO_ERROR;
}

int32_t xy_steps(McInfo* info, const Pair& p, bool wait) {
    return bracketed(info, wait, [&] {
        int32_t err = pair_absolute(info, p);
        if (err != NO_ERROR) return err;
        // A missing axis that is not given cannot be named to mc_coordinate.
        if (p.given(0) && p.given(1)) err = mc_coordinate(info, p.index[0], p.index[1], p.value[0], p.value[1]);
        else err = p.given(0) ? mc_point(info, p.index[0], p.value[0]) : mc_point(info, p.index[1], p.value[1]);
        return err != NO_ERROR ? err : pair_wait(info, p, wait);
    });
}

int32_t rp_steps(McInfo* info, const Pair& p, bool wait) {
    HeldMoves held(info);
    const int32_t err = bracketed(info, wait, [&] {
        int32_t e = held.hold();
        for (int k = 0; k < 2 && e == NO_ERROR; ++k) {
            if (!p.given(k)) continue;
            const McAxis& a = info->axes[p.index[k]];
            e = ensure_mode(info, p.index[k], MC_MODE_ABSOLUTE);
            if (e == NO_ERROR) e = gl_mc_ops.move(info, p.index[k], p.value[k] + a.zero + a.userZero);
        }
        if (e == NO_ERROR) e = held.release();
        if (e == NO_ERROR) e = pair_wait(info, p, wait);
        // Cancelled before the stacks are popped, so nothing starts under a joystick.
        return held.finish(e);
    });
    return err;
}

// mc_move_z_abs and its kin: one axis in absolute mode through mc_point.
int32_t one_axis_steps(McInfo* info, uint16_t index, float value, bool wait) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = check_present_active(info, index);
    if (err != NO_ERROR) return err;
    return bracketed(info, wait, [&] {
        int32_t e = ensure_mode(info, index, MC_MODE_ABSOLUTE);
        if (e == NO_ERROR) e = mc_point(info, index, value);
        if (e == NO_ERROR && wait) {
            pause_poll(info);
            e = mc_wait_for_stop(info, index);
        }
        return e;
    });
}

int32_t logged(int32_t err, const char* format) {
    if (err != NO_ERROR) gl_msg_print(format, err_name(err));
    return err;
}

}  // namespace
}  // namespace kelm::mc_cmd

using namespace kelm::mc_cmd;

int32_t mc_move_xy_abs(McInfo* info, float x, float y, bool wait) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) {
        const Pair p{{info->x_axis, info->y_axis}, {x, y}};
        err = check_pair(info, p, "mc_move_xy_abs: X and Y position values are invalid\n");
        if (err == NO_ERROR) err = xy_steps(info, p, wait);
    }
    return logged(err, "mc_move_xy_abs failed: %s\n");
}

int32_t mc_move_rp_abs(McInfo* info, float roll, float pitch, bool wait) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) {
        const Pair p{{info->roll_axis, info->pitch_axis}, {roll, pitch}};
        err = check_pair(info, p, "mc_move_rp_abs: Roll and Pitch position values are invalid\n");
        // No range check here, but a value that is not a number never moves.
        if (err == NO_ERROR && (std::isnan(roll) || std::isnan(pitch))) err = ERR_MC_RANGE;
        if (err == NO_ERROR) err = rp_steps(info, p, wait);
    }
    return logged(err, "mc_move_rp_abs failed: %s\n");
}

int32_t mc_move_z_abs(McInfo* info, float z, bool wait) {
    const uint16_t index = info != nullptr ? info->z_axis : MC_AXIS_NOT_FOUND;
    return logged(one_axis_steps(info, index, z, wait), "mc_move_z_abs failed: %s\n");
}

int32_t mc_move_t_abs(McInfo* info, float t, bool wait) {
    const uint16_t index = info != nullptr ? info->t_axis : MC_AXIS_NOT_FOUND;
    return logged(one_axis_steps(info, index, t, wait), "mc_move_t_abs failed: %s\n");
}

int32_t mc_move_axis_abs(McInfo* info, int32_t axis, int32_t value_kind, float value, bool wait) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && (axis < 0 || axis >= MC_MAX_AXES)) err = ERR_MC_INVALID_AXIS;
    if (err == NO_ERROR && value_kind < 0) {
        // Counts: converted through the axis, which needs its home.
        constexpr double kMaxCounts = std::numeric_limits<int32_t>::max();
        constexpr double kMinCounts = std::numeric_limits<int32_t>::min();
        if (info->axes[axis].homeFound == 0) err = ERR_MC_NO_HOME;
        else if (!(value >= kMinCounts && value <= kMaxCounts)) err = ERR_MC_RANGE;
        else value = mc_counts_to_pos(info, axis, static_cast<int32_t>(value));
    }
    if (err == NO_ERROR) err = one_axis_steps(info, static_cast<uint16_t>(axis), value, wait);
    return logged(err, "mc_move_axis_abs failed: %s\n");
}
