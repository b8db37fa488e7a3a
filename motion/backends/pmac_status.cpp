// Status, errors, positions, versions and states read from the board's
// variables.
#include <cmath>
#include <cstring>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "errors/err_name.h"
#include "motion/backends/pmac_backend.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_model.h"
#include "motion/mc_pmac.h"

namespace {

namespace id = kelm::pmac_id;
using kelm::pmac_failed;
using kelm::pmac_has_motor;

// What an axis without a motor and an inactive axis report.
constexpr int32_t kStatusNoMotor = 4;
// An inactive axis reports 254 for both status and error. An active axis without a motor reports 4
// as status and 255 as error.
constexpr int32_t kStatusInactive = 254;
constexpr int32_t kErrorNoMotor = 255;
// The position default that marks a position the board did not deliver.
constexpr double kPositionUnset = -2147483648.0;
// Bit of the park state set while the axis is not clamped.
constexpr int32_t kNotClamped = 2;

int32_t motor_of(const McInfo* info, int32_t axis) { return info->axes[axis].motorNum; }

// Status (motor 59, read once more when 0) or error (motor 58) of one axis.
int32_t axis_value(McInfo* info, int32_t axis, bool status, int32_t* out) {
    // Activity is tested before the motor, so an inactive axis never reaches the board.
    const McAxis& a = info->axes[axis];
    if (a.active == 0) {
        *out = kStatusInactive;
        return NO_ERROR;
    }
    if (!pmac_has_motor(info, axis)) {
        *out = status ? kStatusNoMotor : kErrorNoMotor;
        return NO_ERROR;
    }
    *out = 0;
    const int32_t var = status ? id::kAxisStatus : id::kAxisError;
    int32_t err = mc_pmac_get_motor_var_long(info, var, motor_of(info, axis), out);
    // A status of 0 is read once more, and the second result stands whatever it is.
    if (err == NO_ERROR && status && *out == 0) err = mc_pmac_get_motor_var_long(info, var, motor_of(info, axis), out);
    return err;
}

// get_status and get_error: an axis, the eight axes (8), or the
// controller's result word (9).
int32_t read_axes(McInfo* info, int32_t axis, bool status, int32_t* out) {
    // For MC_ALL_AXES, out receives MC_MAX_AXES values, so the caller's buffer must hold that
    // many. Filling stops at the first failed read.
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && out == nullptr) err = ERR_INVALID_PARAM;
    if (err != NO_ERROR) return err;
    if (axis == MC_CONTROLLER) {
        *out = 0;
        return mc_pmac_get_general_var_long(info, id::kResult, out);
    }
    if (axis == MC_ALL_AXES) {
        for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR; ++i) err = axis_value(info, i, status, &out[i]);
        return err;
    }
    if (axis < 0 || axis > MC_CONTROLLER) return ERR_MC_INVALID_AXIS;
    return axis_value(info, axis, status, out);
}

// A position read with the "not delivered" default as counts: not
// available when still the default, not finite or beyond 32 bits.
int32_t counts_of(double position) {
    // Truncation is toward zero. Examples: 1234.9 gives 1234, -7.9 gives -7, 3e9 gives
    // MC_RAW_POS_NA, and NaN gives MC_RAW_POS_NA. A real reading of exactly -2147483648 is also
    // reported as not available, because it equals the default.
    if (position == kPositionUnset || !std::isfinite(position)) return MC_RAW_POS_NA;
    const double whole = std::trunc(position);
    if (whole < -2147483648.0 || whole > 2147483647.0) return MC_RAW_POS_NA;
    return static_cast<int32_t>(whole);
}

int32_t read_position(McInfo* info, int32_t axis, int32_t* counts) {
    // If a read succeeds without storing a value, the preset makes counts_of return MC_RAW_POS_NA.
    double position = kPositionUnset;
    const int32_t err = mc_pmac_get_motor_var_double(info, id::kPosition, motor_of(info, axis), &position);
    if (err == NO_ERROR) *counts = counts_of(position);
    return err;
}

}  // namespace

// One int32 carries either the error from pmac_failed or, on success, the value cut to its low 16
// bits (0 to 65535).
int32_t mc_get_axis_config_pmac(McInfo* info, int32_t axis) {
    int32_t err = kelm::pmac_axis_check(info, axis, false);
    int32_t value = 0;
    if (err == NO_ERROR) err = mc_pmac_get_motor_config_var_long(info, id::kAxisConfig, motor_of(info, axis), &value);
    if (err != NO_ERROR) return pmac_failed("mc_get_axis_config_pmac", err);
    return static_cast<uint16_t>(value);
}

int32_t mc_get_status_pmac(McInfo* info, int32_t axis, int32_t* status) {
    const int32_t err = read_axes(info, axis, true, status);
    if (err != NO_ERROR) gl_msg_print("mc_get_status_pmac failed: %s\n", err_name(err));
    return err;
}

int32_t mc_get_error_pmac(McInfo* info, int32_t axis, int32_t* error) {
    return pmac_failed("mc_get_error_pmac", read_axes(info, axis, false, error));
}

// For all axes, every slot starts as MC_RAW_POS_NA. Axes without a motor or a found home stay that
// way, as do axes after a failed read. For a single axis, MC_RAW_POS_NA is written before the
// checks, so any failure leaves it.
int32_t mc_get_ipos_pmac(McInfo* info, int32_t axis, int32_t* counts) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && counts == nullptr) err = ERR_INVALID_PARAM;
    if (err == NO_ERROR && axis == MC_ALL_AXES) {
        for (int32_t i = 0; i < MC_MAX_AXES; ++i) counts[i] = MC_RAW_POS_NA;
        for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR; ++i) {
            if (pmac_has_motor(info, i) && info->axes[i].homeFound != 0) err = read_position(info, i, &counts[i]);
        }
    } else if (err == NO_ERROR) {
        *counts = MC_RAW_POS_NA;
        err = kelm::pmac_axis_check(info, axis, false);
        if (err == NO_ERROR && info->axes[axis].homeFound == 0) err = ERR_MC_NO_HOME;
        if (err == NO_ERROR) err = read_position(info, axis, counts);
    }
    if (err != NO_ERROR) gl_msg_print("mc_get_ipos_pmac() failed: %s\n", err_name(err));
    return err;
}

int32_t mc_get_revision_pmac(McInfo* info, uint16_t* major, uint16_t* minor) {
    int32_t err = mc_check_ready(info);
    int32_t high = 0;
    int32_t low = 0;
    if (err == NO_ERROR) err = mc_pmac_get_general_var_long(info, id::kVersionMajor, &high);
    if (err == NO_ERROR) err = mc_pmac_get_general_var_long(info, id::kVersionMinor, &low);
    if (err == NO_ERROR) {
        // The firmware and board fields receive the same pair. The output pointers are optional.
        info->fwMajor = info->boardMajor = static_cast<uint16_t>(high);
        info->fwMinor = info->boardMinor = static_cast<uint16_t>(low);
        if (major != nullptr) *major = info->fwMajor;
        if (minor != nullptr) *minor = info->fwMinor;
        gl_msg_print("Motion Controller Firmware version: major = %hu\tminor = %hu\n", info->fwMajor, info->fwMinor);
    }
    return pmac_failed("mc_get_revision_pmac", err);
}

int32_t mc_get_config_pmac(McInfo* info, char* name, uint16_t* major, uint16_t* minor) {
    int32_t err = mc_check_ready(info);
    char text[MC_CONFIG_NAME_SIZE] = {};
    // The four reads fill 4-byte slices of text in order. name receives all MC_CONFIG_NAME_SIZE
    // bytes, and only when every read succeeded.
    for (int32_t part = 0; part < 4 && err == NO_ERROR; ++part) {
        err = mc_pmac_get_config_var_string(info, id::kConfigName + part, &text[4 * part]);
    }
    int32_t high = 0;
    int32_t low = 0;
    if (err == NO_ERROR) err = mc_pmac_get_config_var_long(info, id::kConfigMajor, &high);
    if (err == NO_ERROR) err = mc_pmac_get_config_var_long(info, id::kConfigMinor, &low);
    if (err == NO_ERROR) {
        if (name != nullptr) std::memcpy(name, text, sizeof text);
        if (major != nullptr) *major = static_cast<uint16_t>(high);
        if (minor != nullptr) *minor = static_cast<uint16_t>(low);
    }
    return pmac_failed("mc_get_config_pmac", err);
}

int32_t mc_home_state_pmac(McInfo* info, int32_t axis, uint8_t* found) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && (axis < 0 || axis >= MC_MAX_AXES)) err = ERR_MC_INVALID_AXIS;
    if (err == NO_ERROR && info->axes[axis].active == 0) err = ERR_MC_AXIS_INACTIVE;
    int32_t value = 0;
    // An active axis without a motor keeps value 0, so it reports no home found and succeeds.
    if (err == NO_ERROR && pmac_has_motor(info, axis)) {
        err = mc_pmac_get_motor_var_long(info, id::kHomeFound, motor_of(info, axis), &value);
    }
    if (err == NO_ERROR) {
        info->axes[axis].homeFound = value != 0 ? 1 : 0;
        if (found != nullptr) *found = info->axes[axis].homeFound;
    }
    return pmac_failed("mc_home_state_pmac", err);
}

// Unlike the home state, there is no activity check here. An axis without a motor keeps
// kNotClamped and reads 0. Example: park 3 has bit 2 set and gives 0, while park 1 gives 1.
int32_t mc_is_stage_clamped_pmac(McInfo* info, int32_t axis, int32_t* clamped) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && (axis < 0 || axis >= MC_MAX_AXES)) err = ERR_MC_INVALID_AXIS;
    int32_t park = kNotClamped;
    if (err == NO_ERROR && pmac_has_motor(info, axis)) {
        err = mc_pmac_get_motor_var_long(info, id::kParkState, motor_of(info, axis), &park);
    }
    if (err == NO_ERROR && clamped != nullptr) *clamped = (park & kNotClamped) == 0 ? 1 : 0;
    return pmac_failed("mc_is_stage_clamped_pmac", err);
}
