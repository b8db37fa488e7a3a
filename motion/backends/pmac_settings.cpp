// Settings and motion through the board's variables: acceleration,
// velocity, move mode, moves, vector and delayed motion.
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/pmac_backend.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_model.h"
#include "motion/mc_move_target.h"
#include "motion/mc_pmac.h"
#include "util/pause.h"

namespace {

namespace id = kelm::pmac_id;
using kelm::pmac_failed;

// Run after the vector motion flag changes, with its own timeout instead of kPmacActionMs.
constexpr int32_t kActionVector = 4;
constexpr int32_t kActionTimeoutMs = 5000;
// Wait after releasing delayed motion; holding it does not wait.
constexpr int32_t kReleasePauseMs = 100;

// One axis's setting written; stored on success.
using WriteSetting = int32_t (*)(McInfo* info, int32_t axis, int32_t value);

// A setting for one axis, or for MC_ALL_AXES each active axis with a motor
// in turn, stopping at the first failure.
int32_t apply(McInfo* info, int32_t axis, int32_t value, WriteSetting write) {
    // A single axis goes straight to write, so the caller must already have checked it. For all
    // axes, motorless axes are skipped and the first failure stops the loop, leaving earlier axes
    // changed.
    if (axis != MC_ALL_AXES) return write(info, axis, value);
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        if (!kelm::pmac_has_motor(info, i)) continue;
        if (const int32_t err = write(info, i, value); err != NO_ERROR) return err;
    }
    return NO_ERROR;
}

// The range is 1 to max inclusive, checked before the axis. Example: accel 0 gives
// ERR_PARAM_OUT_OF_RANGE, and 32767 passes.
int32_t set_ranged(const char* name, McInfo* info, int32_t axis, int32_t value, int32_t max, WriteSetting write) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && (value < 1 || value > max)) err = ERR_PARAM_OUT_OF_RANGE;
    if (err == NO_ERROR) err = kelm::pmac_axis_check(info, axis, true);
    if (err == NO_ERROR) err = apply(info, axis, value, write);
    return pmac_failed(name, err);
}

int32_t motor_of(const McInfo* info, int32_t axis) { return info->axes[axis].motorNum; }

int32_t write_accel(McInfo* info, int32_t axis, int32_t value) {
    McAxis& a = info->axes[axis];
    // A scale of 0 would write infinity to the board.
    if (a.velScale == 0) return ERR_MC_INVALID_CONFIG;
    // The board value falls as the setting rises. Example: value 10 with velScale 2 gives 977 / 20
    // = 48.85.
    const double accel = 977.0 / (static_cast<double>(value) * a.velScale);
    const int32_t err = mc_pmac_put_motor_var_double(info, id::kMaxAccel, motor_of(info, axis), accel);
    // Both maxima passed to set_ranged fit in int16_t, so these stores never truncate.
    if (err == NO_ERROR) a.accel = static_cast<int16_t>(value);
    return err;
}

int32_t write_velocity(McInfo* info, int32_t axis, int32_t value) {
    McAxis& a = info->axes[axis];
    if (a.velScale == 0) return ERR_MC_INVALID_CONFIG;
    // Example: value 16383 with velScale 1 gives 16383 * 8000 / 32768, about 3999.76.
    const double velocity = static_cast<double>(value) * 8000.0 / (a.velScale * 32768.0);
    const int32_t err = mc_pmac_put_motor_var_double(info, id::kMaxVelocity, motor_of(info, axis), velocity);
    if (err == NO_ERROR) a.velocity = static_cast<int16_t>(value);
    return err;
}

int32_t write_mode(McInfo* info, int32_t axis, int32_t mode) {
    const int32_t err = mc_pmac_put_motor_var_long(info, id::kMoveMode, motor_of(info, axis), mode);
    if (err == NO_ERROR) info->axes[axis].mode = static_cast<int16_t>(mode);
    return err;
}

// Any nonzero board value reads as 1; on is untouched on failure.
int32_t get_flag(const char* name, McInfo* info, int32_t var, int32_t* on) {
    int32_t err = mc_check_ready(info);
    int32_t value = 0;
    if (err == NO_ERROR && on == nullptr) err = ERR_INVALID_PARAM;
    if (err == NO_ERROR) err = mc_pmac_get_general_var_long(info, var, &value);
    if (err == NO_ERROR) *on = value != 0 ? 1 : 0;
    return pmac_failed(name, err);
}

}  // namespace

int32_t mc_set_accel_pmac(McInfo* info, int32_t axis, int32_t value) {
    return set_ranged("mc_set_accel_pmac", info, axis, value, 32767, write_accel);
}

int32_t mc_set_velocity_pmac(McInfo* info, int32_t axis, int32_t value) {
    return set_ranged("mc_set_velocity_pmac", info, axis, value, 16383, write_velocity);
}

// Only the readiness check runs; axis and value are ignored.
int32_t mc_set_ss_vel_pmac(McInfo* info, int32_t, int32_t) { return mc_check_ready(info); }

int32_t mc_set_mode_pmac(McInfo* info, int32_t axis, int32_t mode) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && mode != MC_MODE_RELATIVE && mode != MC_MODE_ABSOLUTE) err = ERR_PARAM_OUT_OF_RANGE;
    if (err == NO_ERROR) err = kelm::pmac_axis_check(info, axis, true);
    // A single axis already in that mode is left alone.
    if (err == NO_ERROR && axis != MC_ALL_AXES && info->axes[axis].mode == mode) return NO_ERROR;
    // For all axes, every axis with a motor is written, even those already in the mode.
    if (err == NO_ERROR) err = apply(info, axis, mode, write_mode);
    return pmac_failed("mc_set_mode_pmac", err);
}

int32_t mc_move_pmac(McInfo* info, int32_t axis, float value) {
    int32_t err = kelm::pmac_axis_check(info, axis, false);
    // This failure returns directly, bypassing pmac_failed.
    if (err == NO_ERROR && info->axes[axis].joyOn != 0) {
        gl_msg_print("mc_move_pmac failed: joy_on\n");
        return ERR_MC_MISC;
    }
    int32_t counts = 0;
    if (err == NO_ERROR) err = mc_move_target_counts(info, axis, value, &counts);
    const int32_t motor = err == NO_ERROR ? motor_of(info, axis) : 0;
    // The target is written before the request is set to 1. mc_move_started records counts only
    // after both writes succeed.
    if (err == NO_ERROR) err = mc_pmac_put_motor_var_double(info, id::kMoveTarget, motor, static_cast<double>(counts));
    if (err == NO_ERROR) err = mc_pmac_put_motor_var_long(info, id::kMoveRequest, motor, 1);
    if (err == NO_ERROR) mc_move_started(info->axes[axis], counts);
    return pmac_failed("mc_move_pmac", err);
}

int32_t mc_vect_motion_pmac(McInfo* info, int32_t on) {
    int32_t err = mc_check_ready(info);
    int32_t current = 0;
    const int32_t wanted = on != 0 ? 1 : 0;
    // A call that matches the current state costs one read and neither writes nor runs action 4.
    if (err == NO_ERROR) err = mc_pmac_get_general_var_long(info, id::kVectorMotion, &current);
    if (err == NO_ERROR && current != wanted) {
        err = mc_pmac_put_general_var_long(info, id::kVectorMotion, wanted);
        if (err == NO_ERROR) err = mc_pmac_run_action(info, kActionVector, 0, 1, kActionTimeoutMs);
    }
    return pmac_failed("mc_vect_motion_pmac", err);
}

int32_t mc_get_vect_motion_pmac(McInfo* info, int32_t* on) {
    return get_flag("mc_get_vect_motion_pmac", info, id::kVectorMotion, on);
}

int32_t mc_delay_motion_pmac(McInfo* info, int32_t hold) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = mc_pmac_put_general_var_long(info, id::kDelayedMotion, hold != 0 ? 1 : 0);
    // The board needs a moment to start what was held.
    if (err == NO_ERROR && hold == 0) u_pause_ms(kReleasePauseMs);
    return pmac_failed("mc_delay_motion_pmac", err);
}

int32_t mc_get_delay_motion_pmac(McInfo* info, int32_t* hold) {
    return get_flag("mc_get_delay_motion_pmac", info, id::kDelayedMotion, hold);
}

// Each motor's move request is cleared before delayed motion is released. Unlike
// mc_delay_motion_pmac there is no pause, and a failed clear leaves the delayed-motion flag as it
// was.
int32_t mc_cancel_delayed_motion_pmac(McInfo* info) {
    int32_t err = mc_check_ready(info);
    for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR; ++i) {
        if (kelm::pmac_has_motor(info, i)) err = mc_pmac_put_motor_var_long(info, id::kMoveRequest, motor_of(info, i), 0);
    }
    if (err == NO_ERROR) err = mc_pmac_put_general_var_long(info, id::kDelayedMotion, 0);
    return pmac_failed("mc_cancel_delayed_motion_pmac", err);
}
