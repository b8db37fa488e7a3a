// The wrapper-library backend's operations table, the slots it answers
// itself, and the connection slots.
#include <cstdio>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/absent_slots.h"
#include "motion/backends/pxx_backend.h"
#include "motion/backends/pxx_common.h"
#include "motion/mc_info.h"
#include "motion/mc_pxx.h"

// Returns 1, not NO_ERROR, for an active axis, and ERR_MC_AXIS_INACTIVE for an inactive one in
// range. The null check comes first, so a missing info answers ERR_MC_NOT_AVAIL before the axis is
// looked at.
int32_t mc_get_axis_config_pxx(McInfo* info, int32_t axis) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    if (axis < 0 || axis >= kelm::kPxxAxes) return ERR_MC_INVALID_AXIS;
    return info->axes[axis].active != 0 ? 1 : ERR_MC_AXIS_INACTIVE;
}

// The library is not asked: version 1.0 is reported on every call and also printed, and either out
// pointer may be null.
int32_t mc_get_revision_pxx(McInfo*, uint16_t* major, uint16_t* minor) {
    const uint16_t fw_major = 1;
    const uint16_t fw_minor = 0;
    if (major != nullptr) *major = fw_major;
    if (minor != nullptr) *minor = fw_minor;
    gl_msg_print("Motion Controller Firmware version: major = %hu\tminor = %hu\n", fw_major, fw_minor);
    return NO_ERROR;
}

// Fixed answers, not read from the library; snprintf cuts the name to MC_CONFIG_NAME_SIZE
// including its terminator, and the version is 1.0.
int32_t mc_get_config_pxx(McInfo*, char* name, uint16_t* major, uint16_t* minor) {
    if (name != nullptr) std::snprintf(name, MC_CONFIG_NAME_SIZE, "%s", "file.cfg");
    if (major != nullptr) *major = 1;
    if (minor != nullptr) *minor = 0;
    return NO_ERROR;
}

int32_t mc_get_kind_pxx(McInfo*) { return MC_KIND_PXX; }
int32_t mc_get_axis_count_pxx(McInfo*) { return kelm::kPxxAxes; }

// backendData holds the SystemInfo only after a successful open; a failed open sets it to null, so
// a later close finds no stale pointer.
int32_t mc_open_comm_slot_pxx(SystemInfo* sys, McInfo* info, const char* config_file, int32_t flag) {
    const int32_t err = mc_open_comm_pxx(sys, info, config_file, flag);
    // The close slot gets no SystemInfo: it needs the installation to hand
    // a CAN bridge's events back.
    if (info != nullptr) info->backendData = err == NO_ERROR ? sys : nullptr;
    return err;
}

// The SystemInfo saved by the open slot is passed on. It is dropped only when the close succeeded
// and left the handle closed, so after a failed close the next attempt gets the same SystemInfo.
int32_t mc_close_comm_slot_pxx(McInfo* info) {
    auto* sys = info != nullptr ? static_cast<SystemInfo*>(info->backendData) : nullptr;
    const int32_t err = mc_close_comm_pxx(sys, info);
    if (err == NO_ERROR && info != nullptr && info->handle == MC_HANDLE_CLOSED) info->backendData = nullptr;
    return err;
}

// Slots without a counterpart: nothing to do, every out value 0.
using namespace kelm::absent;

// C++ designated initializers must follow the member order of McOps, so a slot cannot be moved
// here on its own. Slots bound to the absent helpers do nothing and report 0, and unused13 is left
// null.
const McOps g_mc_pxx_ops = {
    .get_axis_config = mc_get_axis_config_pxx,
    .set_accel = mc_set_accel_pxx,
    .set_velocity = mc_set_velocity_pxx,
    .set_ss_vel = nothing_value,
    .set_mode = mc_set_mode_pxx,
    .enable_fkey = nothing,
    .disable_fkey = nothing,
    .enable_joy = mc_enable_joystick_pxx,
    .disable_joy = mc_disable_joystick_pxx,
    .enable_pos_report = mc_enable_pos_report_pxx,
    .disable_pos_report = mc_disable_pos_report_pxx,
    .move = mc_move_pxx,
    .unused13 = nullptr,
    .stop = mc_stop_pxx,
    .get_status = mc_get_status_pxx,
    .get_error = mc_get_error_pxx,
    .get_ipos = mc_get_ipos_pxx,
    .get_revision = mc_get_revision_pxx,
    .fkey_label = nothing_text,
    .z_home = mc_z_home_pxx,
    .find_home = mc_find_home_pxx,
    .get_event = mc_get_event_pxx,
    .drain_events = mc_drain_events_pxx,
    .get_config = mc_get_config_pxx,
    .home_state = mc_home_state_pxx,
    .axis_pos_report = mc_axis_pos_report_pxx,
    .get_kind = mc_get_kind_pxx,
    .vect_motion = nothing_on,
    .get_vect_motion = report_off,
    .queue_joystick = mc_queue_joystick_pxx,
    // Nothing is held back: moves bracketed by delay_motion start at once.
    .delay_motion = nothing_on,
    .get_delay_motion = report_off,
    .home_multiple_axes = mc_home_multiple_axes_pxx,
    .cancel_delayed_motion = nothing,
    .clamp_stage = nothing_on,
    .unclamp_stage = nothing_on,
    .enable_auto_clamp = nothing,
    .disable_auto_clamp = nothing,
    .enable_auto_focus = nothing,
    .disable_auto_focus = nothing,
    .auto_focus_zero_set = nothing,
    .auto_focus_zero_clear = nothing,
    .is_auto_focus_enabled = report_off,
    .is_auto_focus_zero_set = report_off,
    .is_stage_clamped = report_axis_off,
    .get_axis_count = mc_get_axis_count_pxx,
    .get_supports_external_closed_loop = mc_get_supports_external_closed_loop_pxx,
    .get_external_closed_loop_enabled = mc_get_external_closed_loop_enabled_pxx,
    .set_external_closed_loop_enabled = mc_set_external_closed_loop_enabled_pxx,
    .get_external_closed_loop_amp_fault = mc_get_external_closed_loop_amp_fault_pxx,
    .set_align_view_indicator = mc_set_align_view_indicator_pxx,
    .close_comm = mc_close_comm_slot_pxx,
    .open_comm = mc_open_comm_slot_pxx,
    .flush_comm = nothing,
};
