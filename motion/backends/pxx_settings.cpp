// Settings and motion through the wrapper library: acceleration, velocity,
// move mode, moves and stops.
#include <cstdint>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/pxx_axis_table.h"
#include "motion/backends/pxx_backend.h"
#include "motion/backends/pxx_common.h"
#include "motion/mc_model.h"
#include "motion/mc_move_target.h"

namespace {

using kelm::pxx_begin;
using kelm::pxx_end;
using kelm::pxx_status;

// One axis's setting sent to the library; stored on success.
using SendSetting = int32_t (*)(const MwiFunctions& lib, McInfo* info, int32_t axis, int32_t value);
using StoreSetting = void (*)(McAxis& axis, int32_t value);

// A setting for one axis (0..7) or, for 6 and 8, each active axis 0..5 in
// turn, stopping at the first failure.
int32_t apply_setting(const MwiFunctions& lib, McInfo* info, int32_t axis, int32_t value, SendSetting send,
                      StoreSetting store) {
    // Any axis code pxx_all_axes does not take is a single axis, checked against MC_MAX_AXES
    // (0..7) rather than kPxxAxes.
    if (!kelm::pxx_all_axes(axis)) {
        if (axis < 0 || axis >= MC_MAX_AXES) return ERR_MC_INVALID_AXIS;
        // An inactive axis has no velocity scale: its conversions divide by 0.
        if (info->axes[axis].active == 0) return ERR_MC_AXIS_INACTIVE;
        // The cached value is stored only after the library accepted it, so McAxis keeps the last
        // value actually sent.
        const int32_t err = send(lib, info, axis, value);
        if (err == NO_ERROR) store(info->axes[axis], value);
        return err;
    }
    // The all form skips inactive axes. On a failure the axes before it keep the new value, sent
    // and stored, and the later ones keep the old.
    for (int32_t i = 0; i < kelm::kPxxAxes; ++i) {
        if (info->axes[i].active == 0) continue;
        const int32_t err = send(lib, info, i, value);
        if (err != NO_ERROR) return err;
        store(info->axes[i], value);
    }
    return NO_ERROR;
}

// The range check runs only after pxx_begin succeeded, and pxx_end is reached with the first
// error. Example: value 0, or 16384 for velocity, gives ERR_PARAM_OUT_OF_RANGE before the library
// is called.
int32_t set_ranged(const char* name, McInfo* info, int32_t axis, int32_t value, int32_t max, SendSetting send,
                   StoreSetting store) {
    const MwiFunctions* lib = nullptr;
    int32_t err = pxx_begin(info, &lib);
    if (err == NO_ERROR && (value < 1 || value > max)) err = ERR_PARAM_OUT_OF_RANGE;
    if (err == NO_ERROR) err = apply_setting(*lib, info, axis, value, send, store);
    return pxx_end(name, info, lib, err);
}

int32_t send_accel(const MwiFunctions& lib, McInfo* info, int32_t axis, int32_t value) {
    // Uses the axis's velScale; apply_setting has already refused an inactive single axis, and the
    // all form sends only to active ones.
    const double a = kelm::pxx_accel_to_library(value, info->axes[axis].velScale);
    return pxx_status(lib.SetAcceleration_MWI(info->handle, axis, a));
}

int32_t send_velocity(const MwiFunctions& lib, McInfo* info, int32_t axis, int32_t value) {
    const double v = kelm::pxx_velocity_to_library(value, info->axes[axis].velScale);
    return pxx_status(lib.SetVelocity_MWI(info->handle, axis, v));
}

int32_t send_mode(const MwiFunctions& lib, McInfo* info, int32_t axis, int32_t mode) {
    return pxx_status(lib.SetMoveMode_MWI(info->handle, axis, mode));
}

}  // namespace

int32_t mc_set_accel_pxx(McInfo* info, int32_t axis, int32_t value) {
    // 32767 is the largest int16_t, so the narrowing store keeps the value unchanged.
    return set_ranged("mc_set_accel_pxx", info, axis, value, 32767, send_accel,
                      [](McAxis& a, int32_t v) { a.accel = static_cast<int16_t>(v); });
}

int32_t mc_set_velocity_pxx(McInfo* info, int32_t axis, int32_t value) {
    return set_ranged("mc_set_velocity_pxx", info, axis, value, 16383, send_velocity,
                      [](McAxis& a, int32_t v) { a.velocity = static_cast<int16_t>(v); });
}

int32_t mc_set_mode_pxx(McInfo* info, int32_t axis, int32_t mode) {
    const MwiFunctions* lib = nullptr;
    int32_t err = pxx_begin(info, &lib);
    if (err == NO_ERROR && mode != MC_MODE_RELATIVE && mode != MC_MODE_ABSOLUTE) err = ERR_PARAM_OUT_OF_RANGE;
    // A single axis already in that mode is left alone.
    const bool single = !kelm::pxx_all_axes(axis) && axis >= 0 && axis < MC_MAX_AXES;
    // A single in-range axis whose cached mode already matches returns without a library call; the
    // all form and out-of-range axes go through apply_setting, which reports a bad axis.
    if (err == NO_ERROR && single && info->axes[axis].mode == mode) return NO_ERROR;
    if (err == NO_ERROR) {
        err = apply_setting(*lib, info, axis, mode, send_mode,
                            [](McAxis& a, int32_t m) { a.mode = static_cast<int16_t>(m); });
    }
    return pxx_end("mc_set_mode_pxx", info, lib, err);
}

int32_t mc_move_pxx(McInfo* info, int32_t axis, float value) {
    const MwiFunctions* lib = nullptr;
    int32_t err = pxx_begin(info, &lib);
    // Only axes 0..kPxxAxes-1 can move, and an axis under its joystick is refused with
    // ERR_MC_MISC.
    if (err == NO_ERROR && (axis < 0 || axis >= kelm::kPxxAxes)) err = ERR_MC_INVALID_AXIS;
    if (err == NO_ERROR && info->axes[axis].joyOn != 0) {
        gl_msg_print("mc_move_pxx failed: joy_on\n");
        return ERR_MC_MISC;
    }
    int32_t counts = 0;
    // The target is turned into whole counts before the library gets it as a double;
    // mc_move_started records the move only after the library accepted it.
    if (err == NO_ERROR) err = mc_move_target_counts(info, axis, value, &counts);
    if (err == NO_ERROR) err = pxx_status(lib->Move_MWI(info->handle, axis, static_cast<double>(counts)));
    if (err == NO_ERROR) mc_move_started(info->axes[axis], counts);
    return pxx_end("mc_move_pxx", info, lib, err);
}

int32_t mc_stop_pxx(McInfo* info, int32_t axis) {
    const MwiFunctions* lib = nullptr;
    int32_t err = pxx_begin(info, &lib);
    if (err == NO_ERROR) {
        // The all form makes one controller-wide stop call instead of stopping each axis.
        if (kelm::pxx_all_axes(axis)) err = pxx_status(lib->Stop_MWI(info->handle));
        else if (axis >= 0 && axis < kelm::kPxxAxes) err = pxx_status(lib->StopAxis_MWI(info->handle, axis));
        else err = ERR_MC_INVALID_AXIS;
    }
    return pxx_end("mc_stop_pxx", info, lib, err);
}
