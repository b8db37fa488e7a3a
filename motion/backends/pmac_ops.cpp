// The PMAC backend's operations table, and the slots that write or read
// one switch of the board: function keys, position reports, the automatic
// clamp and focus.
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/pmac_backend.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_ccl_slots.h"
#include "motion/mc_model.h"
#include "motion/mc_pmac.h"
#include "platform/clock.h"
#include "util/dev_table.h"

namespace {

namespace id = kelm::pmac_id;
using kelm::pmac_failed;

// Feature numbers (mc_feature_supported): position reports, per-axis reports.
constexpr int32_t kFeaturePosReport = 0;
// Passed to mc_feature_supported before any per-axis report write.
constexpr int32_t kFeatureAxisReport = 3;
// Bits of the automatic focus state.
constexpr int32_t kFocusEnabled = 1;
// Both focus constants are masks, not bit positions: test_bits ANDs them with the state word, so 4
// tests the third bit.
constexpr int32_t kFocusZeroSet = 4;

using PutVar = int32_t (*)(McInfo* info, int32_t id, int32_t value);

// The readiness check, then one variable written.
int32_t put_switch(const char* name, McInfo* info, PutVar put, int32_t var, int32_t value) {
    // Nothing is read back; success means only that the write was accepted.
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = put(info, var, value);
    return pmac_failed(name, err);
}

// The readiness check, then bits of general variable `var` tested.
int32_t test_bits(const char* name, McInfo* info, int32_t var, int32_t bits, int32_t* out) {
    // out is written only on success. Any masked bit set gives 1. Example: state 5 with mask 4
    // gives 1, and state 1 with mask 4 gives 0.
    int32_t err = mc_check_ready(info);
    int32_t value = 0;
    if (err == NO_ERROR && out == nullptr) err = ERR_INVALID_PARAM;
    if (err == NO_ERROR) err = mc_pmac_get_general_var_long(info, var, &value);
    if (err == NO_ERROR) *out = (value & bits) != 0 ? 1 : 0;
    return pmac_failed(name, err);
}

// The device-control table's events for the controller, where it is
// registered there.
void device_events(const McInfo* info, int32_t on) {
    // An unregistered handle leaves the device table untouched.
    if (dev_is_registered(info->handle)) dev_set_event_state(info->handle, on);
}

}  // namespace

// The function-key switch goes through the interrupt variables, while clamp and focus below use
// general variables.
int32_t mc_enable_fkey_pmac(McInfo* info) {
    return put_switch("mc_enable_fkey_pmac", info, mc_pmac_put_interrupt_var_long, id::kFkeyEnable, 1);
}
int32_t mc_disable_fkey_pmac(McInfo* info) {
    return put_switch("mc_disable_fkey_pmac", info, mc_pmac_put_interrupt_var_long, id::kFkeyEnable, 0);
}

// Already on returns NO_ERROR without writing to the board, so posReportOnTime keeps the time of
// the first enable. A controller without the feature gets ERR_NOT_IMPLEMENTED.
int32_t mc_enable_pos_report_pmac(McInfo* info) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && info->posReportState != 0) return NO_ERROR;
    if (err == NO_ERROR && !mc_feature_supported(kFeaturePosReport, info, 0)) err = ERR_NOT_IMPLEMENTED;
    if (err == NO_ERROR) err = mc_pmac_put_interrupt_var_long(info, id::kReportEnable, 1);
    if (err == NO_ERROR) {
        info->posReportOnTime = static_cast<int64_t>(plat::clock().wall_time());
        info->posReportState = 1;
        // Device events change only after the board accepted the write.
        device_events(info, 1);
    }
    return pmac_failed("mc_enable_pos_report_pmac", err);
}

// Unlike enabling, disabling always writes to the board, even when reports are already off.
int32_t mc_disable_pos_report_pmac(McInfo* info) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = mc_pmac_put_interrupt_var_long(info, id::kReportEnable, 0);
    if (err == NO_ERROR) {
        info->posReportState = 0;
        device_events(info, 0);
    }
    return pmac_failed("mc_disable_pos_report_pmac", err);
}

int32_t mc_axis_pos_report_pmac(McInfo* info, int32_t axis, int32_t on) {
    int32_t err = mc_check_ready(info);
    // When the feature is unsupported, err is still NO_ERROR here, so the call reports success
    // without changing anything.
    if (err != NO_ERROR || !mc_feature_supported(kFeatureAxisReport, info, 0)) {
        return pmac_failed("mc_axis_pos_report_pmac", err);
    }
    const auto flag = static_cast<uint8_t>(on != 0 ? 1 : 0);
    // Axes without a motor get posReportOn 0 with no write. The loop stops at the first failed
    // write: earlier axes keep the new flag and later ones keep their old one.
    if (axis == MC_ALL_AXES) {
        for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR; ++i) {
            const bool motor = kelm::pmac_has_motor(info, i);
            if (motor) err = mc_pmac_put_motor_var_long(info, id::kPosReport, info->axes[i].motorNum, flag);
            if (err == NO_ERROR) info->axes[i].posReportOn = motor ? flag : 0;
        }
    } else if (axis >= 0 && axis < MC_MAX_AXES && kelm::pmac_has_motor(info, axis)) {
        err = mc_pmac_put_motor_var_long(info, id::kPosReport, info->axes[axis].motorNum, flag);
        if (err == NO_ERROR) info->axes[axis].posReportOn = flag;
    } else if (axis >= 0 && axis < MC_MAX_AXES) {
        err = ERR_MC_AXIS_INACTIVE;
    } else {
        gl_msg_print("axis %d\n", axis);
        err = ERR_MC_INVALID_AXIS;
    }
    return pmac_failed("mc_axis_pos_report_pmac", err);
}

int32_t mc_enable_auto_clamp_pmac(McInfo* info) {
    return put_switch("mc_enable_auto_clamp", info, mc_pmac_put_general_var_long, id::kAutoClamp, 1);
}
int32_t mc_disable_auto_clamp_pmac(McInfo* info) {
    return put_switch("mc_disable_auto_clamp", info, mc_pmac_put_general_var_long, id::kAutoClamp, 0);
}
int32_t mc_enable_auto_focus_pmac(McInfo* info) {
    return put_switch("mc_enable_auto_focus_pmac", info, mc_pmac_put_general_var_long, id::kAutoFocus, 1);
}
int32_t mc_disable_auto_focus_pmac(McInfo* info) {
    return put_switch("mc_disable_auto_focus_pmac", info, mc_pmac_put_general_var_long, id::kAutoFocus, 0);
}
int32_t mc_auto_focus_zero_set_pmac(McInfo* info) {
    return put_switch("mc_auto_focus_zero_set_pmac", info, mc_pmac_put_general_var_long, id::kFocusZero, 1);
}
int32_t mc_auto_focus_zero_clear_pmac(McInfo* info) {
    // Clearing writes -1 to the same variable that setting writes 1 to.
    return put_switch("mc_auto_focus_zero_clear_pmac", info, mc_pmac_put_general_var_long, id::kFocusZero, -1);
}
int32_t mc_is_auto_focus_enabled_pmac(McInfo* info, int32_t* on) {
    return test_bits("mc_is_auto_focus_enabled_pmac", info, id::kAutoFocusState, kFocusEnabled, on);
}
int32_t mc_is_auto_focus_zero_set_pmac(McInfo* info, int32_t* set) {
    return test_bits("mc_is_auto_focus_zero_set_pmac", info, id::kAutoFocusState, kFocusZeroSet, set);
}

int32_t mc_get_kind_pmac(McInfo*) { return MC_KIND_PMAC; }
// Always MC_MAX_AXES, however many axes have motors.
int32_t mc_get_axis_count_pmac(McInfo*) { return MC_MAX_AXES; }
// Accepts any value and does nothing on this board.
int32_t mc_set_align_view_indicator_pmac(McInfo*, uint8_t) { return NO_ERROR; }

// The backend's dispatch table. C++ designated initializers must follow McOps's declaration order,
// so slots cannot be reordered here independently of the struct; unused13 stays null.
const McOps g_mc_pmac_ops = {
    .get_axis_config = mc_get_axis_config_pmac,
    .set_accel = mc_set_accel_pmac,
    .set_velocity = mc_set_velocity_pmac,
    .set_ss_vel = mc_set_ss_vel_pmac,
    .set_mode = mc_set_mode_pmac,
    .enable_fkey = mc_enable_fkey_pmac,
    .disable_fkey = mc_disable_fkey_pmac,
    .enable_joy = mc_enable_joy_pmac,
    .disable_joy = mc_disable_joy_pmac,
    .enable_pos_report = mc_enable_pos_report_pmac,
    .disable_pos_report = mc_disable_pos_report_pmac,
    .move = mc_move_pmac,
    .unused13 = nullptr,
    .stop = mc_stop_pmac,
    .get_status = mc_get_status_pmac,
    .get_error = mc_get_error_pmac,
    .get_ipos = mc_get_ipos_pmac,
    .get_revision = mc_get_revision_pmac,
    .fkey_label = mc_fkey_label_pmac,
    .z_home = mc_z_home_pmac,
    .find_home = mc_find_home_pmac,
    .get_event = mc_get_event_pmac,
    .drain_events = mc_drain_events_pmac,
    .get_config = mc_get_config_pmac,
    .home_state = mc_home_state_pmac,
    .axis_pos_report = mc_axis_pos_report_pmac,
    .get_kind = mc_get_kind_pmac,
    .vect_motion = mc_vect_motion_pmac,
    .get_vect_motion = mc_get_vect_motion_pmac,
    .queue_joystick = mc_queue_joystick_pmac,
    .delay_motion = mc_delay_motion_pmac,
    .get_delay_motion = mc_get_delay_motion_pmac,
    .home_multiple_axes = mc_home_multiple_axes_pmac,
    .cancel_delayed_motion = mc_cancel_delayed_motion_pmac,
    .clamp_stage = mc_clamp_stage_pmac,
    .unclamp_stage = mc_unclamp_stage_pmac,
    .enable_auto_clamp = mc_enable_auto_clamp_pmac,
    .disable_auto_clamp = mc_disable_auto_clamp_pmac,
    .enable_auto_focus = mc_enable_auto_focus_pmac,
    .disable_auto_focus = mc_disable_auto_focus_pmac,
    .auto_focus_zero_set = mc_auto_focus_zero_set_pmac,
    .auto_focus_zero_clear = mc_auto_focus_zero_clear_pmac,
    .is_auto_focus_enabled = mc_is_auto_focus_enabled_pmac,
    .is_auto_focus_zero_set = mc_is_auto_focus_zero_set_pmac,
    .is_stage_clamped = mc_is_stage_clamped_pmac,
    .get_axis_count = mc_get_axis_count_pmac,
    .get_supports_external_closed_loop = mc_get_supports_external_closed_loop_pmac,
    .get_external_closed_loop_enabled = mc_get_external_closed_loop_enabled_pmac,
    .set_external_closed_loop_enabled = mc_set_external_closed_loop_enabled_pmac,
    .get_external_closed_loop_amp_fault = mc_get_external_closed_loop_amp_fault_pmac,
    .set_align_view_indicator = mc_set_align_view_indicator_pmac,
    .close_comm = mc_close_comm_pmac,
    .open_comm = mc_open_comm_pmac,
    .flush_comm = mc_flush_comm_pmac,
};
