// Conversions between controller counts and user units.
#include <cfloat>
#include <cmath>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"

namespace {

// MC_ALL_AXES (8) is not a valid single axis here.
bool valid_axis(int32_t axis) { return axis >= 0 && axis < MC_MAX_AXES; }

bool is_rotary(const McInfo& info, int32_t axis) {
    const auto a = static_cast<uint16_t>(axis);
    // The indices are uint16_t and MC_AXIS_NOT_FOUND is 0xFFFF, so a missing axis never matches an
    // index of 0..7.
    return a == info.roll_axis || a == info.pitch_axis || a == info.t_axis;
}

// The T axis reads in one turn: (-180, 180] beside an active Y axis, else
// [0, 360) when there is an inactive one.
double wrap_t(const McInfo& info, double pos) {
    // fmod keeps the sign of pos: -370 gives -10 and 370 gives 10.
    pos = std::fmod(pos, 360.0);
    // Without a Y axis the result stays in (-360, 360).
    if (info.y_axis == MC_AXIS_NOT_FOUND || info.y_axis >= MC_MAX_AXES) return pos;
    if (info.axes[info.y_axis].active != 0) {
        // With an active Y axis, 270 becomes -90. With an inactive Y axis, -90 becomes 270.
        if (pos > 180.0) pos -= 360.0;
        else if (pos <= -180.0) pos += 360.0;
    } else if (pos < 0.0) {
        pos += 360.0;
    }
    return pos;
}

// The position of `raw` counts, reading them with get_ipos when they are
// not known; FLT_MAX when still not available.
int32_t read_raw(McInfo* info, int32_t axis, int32_t* raw) {
    McAxis& a = info->axes[axis];
    *raw = a.rawPos;
    // A cached count is used as it is, without a controller read.
    if (*raw != MC_RAW_POS_NA) return NO_ERROR;
    const int32_t err = gl_mc_ops.get_ipos(info, axis, raw);
    if (err != NO_ERROR) return err;
    // The count is cached only while the joystick is off, so a joystick-driven axis is read again
    // on every call.
    if (a.joyOn == 0) a.rawPos = *raw;
    return NO_ERROR;
}

int32_t get_one(McInfo* info, int32_t axis, float* pos) {
    const McAxis& a = info->axes[axis];
    if (a.active == 0) return ERR_MC_AXIS_INACTIVE;
    if (a.homeFound == 0) return ERR_MC_NO_HOME;
    int32_t raw = MC_RAW_POS_NA;
    const int32_t err = read_raw(info, axis, &raw);
    if (err != NO_ERROR) return err;
    // get_ipos can succeed yet still leave the position unavailable; that case becomes
    // ERR_MC_GET_POS.
    if (raw == MC_RAW_POS_NA) return ERR_MC_GET_POS;
    *pos = mc_counts_to_pos(info, axis, raw);
    return NO_ERROR;
}

int32_t get_all(McInfo* info, float* pos) {
    bool need_read = false;
    // A single all-axes read is made only when some active axis has no cached count.
    for (const McAxis& a : info->axes) need_read = need_read || (a.active != 0 && a.rawPos == MC_RAW_POS_NA);
    int32_t counts[MC_MAX_AXES];
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) counts[i] = info->axes[i].rawPos;
    if (need_read) {
        int32_t read[MC_MAX_AXES];
        // Prefilled with MC_RAW_POS_NA, so an axis that get_ipos leaves untouched stays unknown.
        for (int32_t& c : read) c = MC_RAW_POS_NA;
        const int32_t err = gl_mc_ops.get_ipos(info, MC_ALL_AXES, read);
        if (err != NO_ERROR) return err;
        for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
            McAxis& a = info->axes[i];
            // Axes that already had a cached count keep it instead of taking the fresh value.
            if (a.rawPos != MC_RAW_POS_NA) continue;
            counts[i] = read[i];
            if (a.joyOn == 0) a.rawPos = read[i];
        }
    }
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        // Unlike get_one, there is no home check here. An inactive or unknown axis gets FLT_MAX
        // rather than an error.
        const bool known = info->axes[i].active != 0 && counts[i] != MC_RAW_POS_NA;
        pos[i] = known ? mc_counts_to_pos(info, i, counts[i]) : FLT_MAX;
    }
    return NO_ERROR;
}

}  // namespace

double mc_counts_per_unit(const McInfo* info, int32_t axis) {
    if (info == nullptr || !valid_axis(axis)) return 0.0;
    const McAxis& a = info->axes[axis];
    // Example: steps 200, pitch 1 and microsteps 10 give 2000 counts per unit. A rotary axis
    // divides this by 360.
    const double c = static_cast<double>(a.steps) * a.pitch * a.microsteps;
    return is_rotary(*info, axis) ? c / 360.0 : c;
}

float mc_counts_to_pos(const McInfo* info, int32_t axis, int32_t counts) {
    const double c = mc_counts_per_unit(info, axis);
    // A null record, an invalid axis or a zero configuration gives 0 from mc_counts_per_unit, and
    // so FLT_MAX here.
    if (c == 0.0) return FLT_MAX;
    const McAxis& a = info->axes[axis];
    double pos = counts / c;
    // The inverse table is applied to the uncorrected units before any zero is subtracted. A
    // position outside the table gives FLT_MAX.
    if (a.invTable != nullptr && !a.invTable->map(pos, &pos)) return FLT_MAX;
    pos = pos - a.zero - a.userZero;
    if (static_cast<uint16_t>(axis) == info->t_axis) pos = wrap_t(*info, pos);
    return static_cast<float>(pos);
}

int32_t mc_set_lin_velocity(McInfo* info, int32_t axis, float velocity, float* actual) {
    int32_t err = NO_ERROR;
    if (info == nullptr) {
        err = ERR_MC_NOT_AVAIL;
    } else if (!valid_axis(axis)) {
        err = ERR_MC_INVALID_AXIS;
    } else {
        const McAxis& a = info->axes[axis];
        // f is the controller value per user unit per second. Example: pitch 1, steps 200,
        // microsteps 10 and velScale 1 give f = 2000 × 32768 / 8000000 = 8.192.
        const double f = static_cast<double>(a.pitch) * a.steps * a.microsteps * a.velScale * 32768.0 / 8000000.0;
        const double value = f * velocity + 0.5;
        // The controller takes 1..16383; check before the value is cut to
        // 16 bits, so a large request is refused rather than wrapped.
        if (f == 0.0 || !std::isfinite(f)) {
            err = ERR_MC_INVALID_CONFIG;
        } else if (!(value >= 1.0 && value < 16384.0)) {
            err = ERR_PARAM_OUT_OF_RANGE;
        } else {
            const auto v = static_cast<int16_t>(value);
            err = gl_mc_ops.set_velocity(info, axis, v);
            if (err == NO_ERROR && actual != nullptr) *actual = static_cast<float>(v / f);
        }
    }
    if (err != NO_ERROR) gl_msg_print("mc_set_lin_velocity() failed - %s\n", err_name(err));
    return err;
}

int32_t mc_get_pos(McInfo* info, int32_t axis, float* pos) {
    int32_t err = mc_check_ready(info);
    // Accepts 0..7 for one axis and 8 (MC_ALL_AXES) for all; MC_CONTROLLER (9) is refused.
    if (err == NO_ERROR && (axis < 0 || axis > MC_ALL_AXES)) err = ERR_MC_INVALID_AXIS;
    if (err == NO_ERROR && pos == nullptr) err = ERR_INVALID_PARAM;
    // The single-axis path fails on an inactive or unhomed axis. The all-axes path instead fills
    // FLT_MAX for an unavailable axis.
    if (err == NO_ERROR) err = axis == MC_ALL_AXES ? get_all(info, pos) : get_one(info, axis, pos);
    if (err != NO_ERROR) gl_msg_print("mc_get_pos() failed: %s\n", err_name(err));
    return err;
}
