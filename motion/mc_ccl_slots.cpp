/*
 * Serial and PMAC implementations of the external-closed-loop queries and switch. Each serial slot
 * first runs nova_axis, which checks readiness, an axis index of 0..5 and an active axis. Only an
 * axis whose can_closed_loop is exactly 1 is then passed to the mc_ccl_* calls; any other axis
 * answers "not enabled, no fault" without any transfer. Each PMAC slot checks only the axis index
 * and reports 0. Every result goes through reported, so every failure is printed with the slot's
 * name.
 */
#include "motion/mc_ccl_slots.h"

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/mc_ccl.h"
#include "motion/mc_info.h"
#include "motion/mc_model.h"

namespace {

// The serial backend addresses axes 0..5, although the axis table holds MC_MAX_AXES entries.
constexpr int32_t kNovaAxes = 6;

// Prints "<name>() failed - <error>" for a failure; returns `err`.
int32_t reported(const char* name, int32_t err) {
    if (err != NO_ERROR) gl_msg_print("%s() failed - %s\n", name, err_name(err));
    return err;
}

// The serial backend's common checks: ready, an axis below 6, active.
int32_t nova_axis(McInfo* info, int32_t axis) {
    if (const int32_t err = mc_check_ready(info); err != NO_ERROR) return err;
    if (axis < 0 || axis >= kNovaAxes) return ERR_MC_INVALID_AXIS;
    return info->axes[axis].active != 0 ? NO_ERROR : ERR_MC_AXIS_INACTIVE;
}

// Only the value 1 counts; any other non-zero byte is treated as an axis without closed loop.
bool closed_loop(const McInfo* info, int32_t axis) { return info->axes[axis].can_closed_loop == 1; }

// A null out pointer is allowed; the PMAC set slot relies on this by passing nullptr.
void put(uint8_t* out, uint8_t value) {
    if (out != nullptr) *out = value;
}

// A PMAC slot: an axis below 8 reports 0 (or nothing is done).
int32_t pmac_none(const char* name, int32_t axis, uint8_t* out) {
    // PMAC accepts the whole axis table, 0..MC_MAX_AXES-1, with no readiness or active check.
    if (axis < 0 || axis >= MC_MAX_AXES) return reported(name, ERR_MC_INVALID_AXIS);
    put(out, 0);
    return NO_ERROR;
}

}  // namespace

int32_t mc_get_supports_external_closed_loop_nova(McInfo* info, int32_t axis, uint8_t* flag) {
    const int32_t err = nova_axis(info, axis);
    // This reports the stored can_closed_loop byte as it is, so it is not limited to 0 or 1.
    if (err == NO_ERROR) put(flag, info->axes[axis].can_closed_loop);
    return reported("mc_get_supports_external_closed_loop_nova", err);
}

int32_t mc_get_external_closed_loop_enabled_nova(McInfo* info, int32_t axis, uint8_t* flag) {
    int32_t err = nova_axis(info, axis);
    if (err == NO_ERROR) {
        // Starts at 0, so an active axis without closed loop reports "disabled" and the amplifier
        // is not asked.
        uint8_t on = 0;
        if (closed_loop(info, axis)) err = mc_ccl_get_closed_loop(info, axis, &on);
        if (err == NO_ERROR) put(flag, on);
    }
    return reported("mc_get_external_closed_loop_enabled_nova", err);
}

int32_t mc_set_external_closed_loop_enabled_nova(McInfo* info, int32_t axis, uint8_t on) {
    int32_t err = nova_axis(info, axis);
    // For an axis without closed loop the request is ignored and NO_ERROR is returned.
    if (err == NO_ERROR && closed_loop(info, axis)) err = mc_ccl_set_closed_loop(info, axis, on);
    return reported("mc_set_external_closed_loop_enabled_nova", err);
}

int32_t mc_get_external_closed_loop_amp_fault_nova(McInfo* info, int32_t axis, uint8_t* flag) {
    int32_t err = nova_axis(info, axis);
    if (err == NO_ERROR) {
        // Starts at 1 (amplifier OK), so an axis without closed loop reports no fault. The flag is
        // the inverse of ok: ok 1 gives 0 and ok 0 gives 1.
        uint8_t ok = 1;
        if (closed_loop(info, axis)) err = mc_ccl_check_amplifier(info, axis, 0, &ok);
        if (err == NO_ERROR) put(flag, ok != 0 ? 0 : 1);
    }
    return reported("mc_get_external_closed_loop_amp_fault_nova", err);
}

int32_t mc_get_supports_external_closed_loop_pmac(McInfo*, int32_t axis, uint8_t* flag) {
    return pmac_none("mc_get_supports_external_closed_loop_pmac", axis, flag);
}

int32_t mc_get_external_closed_loop_enabled_pmac(McInfo*, int32_t axis, uint8_t* flag) {
    return pmac_none("mc_get_external_closed_loop_enabled_pmac", axis, flag);
}

int32_t mc_set_external_closed_loop_enabled_pmac(McInfo*, int32_t axis, uint8_t) {
    // No output is passed, so only the axis check remains.
    return pmac_none("mc_set_external_closed_loop_enabled_pmac", axis, nullptr);
}

int32_t mc_get_external_closed_loop_amp_fault_pmac(McInfo*, int32_t axis, uint8_t* flag) {
    return pmac_none("mc_get_external_closed_loop_amp_fault_pmac", axis, flag);
}
