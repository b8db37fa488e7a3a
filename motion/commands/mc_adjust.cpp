// Relative moves: focus, roll, pitch and both tilt axes, with the
// same-sign backlash rule (overshoot by the backlash, then return).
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

// Focus deltas are divided by this: a delta of 250 becomes a relative move of 0.00025 axis units.
constexpr float kMicrometresPerUnit = 1.0e6f;

// The backlash used with a delta: only with the delta's sign, else 0.
float same_sign(float delta, float backlash) {
    // Examples: delta 2 with backlash 0.5 keeps 0.5; delta -2 with backlash 0.5, or a zero delta,
    // gives 0. A backlash of the other sign is dropped, not reversed.
    const bool same = (delta > 0.0f && backlash > 0.0f) || (delta < 0.0f && backlash < 0.0f);
    return same ? backlash : 0.0f;
}

// One relative axis of a tilt adjustment.
struct Adjust {
    uint16_t index;
    float delta;
    float backlash;  // after the same-sign rule
    // NaN counts as moving, since it is neither at FLT_MAX nor equal to 0, so check_adjust is the
    // one to refuse it.
    bool moves() const { return !no_target(delta) && delta != 0.0f; }
};

int32_t check_adjust(McInfo* info, const Adjust& a) {
    // An axis that will not move is not checked, so a tilt may leave out a missing axis.
    if (!a.moves()) return NO_ERROR;
    const int32_t err = check_present_active(info, a.index);
    if (err != NO_ERROR) return err;
    return std::isnan(a.delta) ? ERR_PARAM_OUT_OF_RANGE : NO_ERROR;
}

// Switches to relative mode only when the cached mode differs, then moves by `by`.
int32_t relative_move(McInfo* info, const Adjust& a, float by) {
    const int32_t err = ensure_mode(info, a.index, MC_MODE_RELATIVE);
    return err != NO_ERROR ? err : gl_mc_ops.move(info, a.index, by);
}

int32_t adjust_one(McInfo* info, Adjust a, bool wait) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = check_present_active(info, a.index);
    if (err == NO_ERROR && std::isnan(a.delta)) err = ERR_PARAM_OUT_OF_RANGE;
    // A zero delta returns NO_ERROR before the bracket is opened, so nothing moves.
    if (err != NO_ERROR || a.delta == 0.0f) return err;
    return bracketed(info, wait, [&] {
        // Example: delta 1.0 with backlash 0.1 moves 1.1, waits for the stop, then moves -0.1, a
        // net 1.0 approached from the delta's side. The first stop is awaited whenever a return
        // move follows, even without wait; with no backlash only when asked.
        int32_t e = relative_move(info, a, a.delta + a.backlash);
        if (e == NO_ERROR && !(a.backlash == 0.0f && !wait)) {
            pause_poll(info);
            e = mc_wait_for_stop(info, a.index);
        }
        if (e == NO_ERROR && a.backlash != 0.0f) {
            // The return move calls move directly, relying on the relative mode the first step
            // set.
            e = gl_mc_ops.move(info, a.index, -a.backlash);
            if (e == NO_ERROR && wait) {
                pause_poll(info);
                e = mc_wait_for_stop(info, a.index);
            }
        }
        return e;
    });
}

// Moves each moving axis of `axes` by `by(axis)`, held and started together.
template <typename By>
int32_t held_moves(McInfo* info, HeldMoves& held, const Adjust (&axes)[2], By by) {
    // If hold fails no move is sent. On a later failure release is skipped, leaving the moves held
    // for finish to cancel.
    int32_t err = held.hold();
    for (const Adjust& a : axes) {
        if (err != NO_ERROR) break;
        if (a.moves() && by(a) != 0.0f) err = relative_move(info, a, by(a));
    }
    return err != NO_ERROR ? err : held.release();
}

int32_t tilt_steps(McInfo* info, const Adjust (&axes)[2], bool wait) {
    HeldMoves held(info);
    return bracketed(info, wait, [&] {
        // First step: each moving axis by delta plus backlash, released together.
        int32_t err = held_moves(info, held, axes, [](const Adjust& a) { return a.delta + a.backlash; });
        if (err == NO_ERROR) pause_poll(info);
        bool returns = false;
        for (const Adjust& a : axes) {
            if (err != NO_ERROR || !a.moves()) continue;
            // returns records whether any axis needs the second, backlash-only step; each such
            // axis is awaited before that step, even without wait.
            returns = returns || a.backlash != 0.0f;
            if (!(a.backlash == 0.0f && !wait)) err = mc_wait_for_stop(info, a.index);
        }
        if (err == NO_ERROR && returns) {
            err = held_moves(info, held, axes, [](const Adjust& a) { return -a.backlash; });
            if (err == NO_ERROR) pause_poll(info);
            for (const Adjust& a : axes) {
                if (err == NO_ERROR && wait && a.moves() && a.backlash != 0.0f) err = mc_wait_for_stop(info, a.index);
            }
        }
        // finish runs inside the bracket, so held moves are cancelled before mc_move_bracket_end.
        return held.finish(err);
    });
}

}  // namespace
}  // namespace kelm::mc_cmd

using namespace kelm::mc_cmd;

int32_t mc_adjust_focus(McInfo* info, float delta) {
    int32_t err = mc_check_ready(info);
    // Not a number is no delta either: it would reach the count conversion.
    if (err == NO_ERROR && (no_target(delta) || std::isnan(delta))) {
        gl_msg_print("mc_adjust_focus: Z delta value is invalid\n");
        err = ERR_PARAM_OUT_OF_RANGE;
    }
    if (err == NO_ERROR) err = check_present_active(info, info->z_axis);
    // A zero delta skips the move and returns NO_ERROR; a focus move always waits, whatever the
    // caller.
    if (err == NO_ERROR && delta != 0.0f) {
        const Adjust z{info->z_axis, delta, 0.0f};
        err = bracketed(info, true, [&] {
            int32_t e = relative_move(info, z, delta / kMicrometresPerUnit);
            if (e == NO_ERROR) {
                pause_poll(info);
                e = mc_wait_for_stop(info, z.index);
            }
            return e;
        });
    }
    if (err != NO_ERROR) gl_msg_print("mc_adjust_focus failed: %s\n", err_name(err));
    return err;
}

int32_t mc_adjust_roll(McInfo* info, float delta, float backlash, bool wait) {
    // info is dereferenced only when non-null; a null info reaches adjust_one with
    // MC_AXIS_NOT_FOUND and leaves the answer to its readiness check.
    const uint16_t index = info != nullptr ? info->roll_axis : MC_AXIS_NOT_FOUND;
    const int32_t err = adjust_one(info, Adjust{index, delta, same_sign(delta, backlash)}, wait);
    if (err != NO_ERROR) gl_msg_print("mc_adjust_roll failed: %s\n", err_name(err));
    return err;
}

int32_t mc_adjust_pitch(McInfo* info, float delta, float backlash, bool wait) {
    const uint16_t index = info != nullptr ? info->pitch_axis : MC_AXIS_NOT_FOUND;
    const int32_t err = adjust_one(info, Adjust{index, delta, same_sign(delta, backlash)}, wait);
    if (err != NO_ERROR) gl_msg_print("mc_adjust_pitch failed: %s\n", err_name(err));
    return err;
}

int32_t mc_adjust_tilt(McInfo* info, float roll_delta, float pitch_delta, float roll_backlash, float pitch_backlash,
                       bool wait) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) {
        const Adjust axes[2] = {{info->roll_axis, roll_delta, same_sign(roll_delta, roll_backlash)},
                                {info->pitch_axis, pitch_delta, same_sign(pitch_delta, pitch_backlash)}};
        // Both axes are checked before anything moves, so one bad axis keeps the other still.
        for (const Adjust& a : axes) {
            if (err == NO_ERROR) err = check_adjust(info, a);
        }
        // With neither axis moving no bracket is opened and the result is NO_ERROR.
        if (err == NO_ERROR && (axes[0].moves() || axes[1].moves())) err = tilt_steps(info, axes, wait);
    }
    if (err != NO_ERROR) gl_msg_print("mc_adjust_tilt failed: %s\n", err_name(err));
    return err;
}
