// The serial controller backend's operations table and its connection
// slots.
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/absent_slots.h"
#include "motion/backends/nova_backend.h"
#include "motion/backends/nova_common.h"
#include "motion/mc_ccl_slots.h"
#include "motion/mc_info.h"
#include "seriallink/sio.h"

namespace {

// The connection slots act only on an info of the serial controller kind; others get
// ERR_MC_WRONG_MC.
bool is_serial(const McInfo* info) { return info != nullptr && info->kind == MC_KIND_NOVA; }

}  // namespace

// Both ignore info, so they answer even for a null or unopened controller.
int32_t mc_get_kind_nova(McInfo*) { return MC_KIND_NOVA; }
int32_t mc_get_axis_count_nova(McInfo*) { return kelm::kNovaAxes; }

// Opens device as a new port, closing any port info already holds first; info->handle changes only
// once open and set-up both succeed.
int32_t mc_open_comm_nova(SystemInfo*, McInfo* info, const char* device, int32_t) {
    if (!is_serial(info)) return ERR_MC_WRONG_MC;
    if (info->handle != MC_HANDLE_CLOSED) mc_close_comm_nova(info);
    sio_handle_t port = SIO_INVALID_HANDLE;
    int32_t err = sio_open(device, &port);
    // No settings text: 9600 baud, 8 data bits, no parity, 1 stop bit.
    if (err == NO_ERROR) err = sio_init(port, nullptr);
    if (err != NO_ERROR) {
        // Every failure, whatever sio_open or sio_init returned, is logged with that code and
        // reported as ERR_MC_COMM; a null device prints as an empty name.
        gl_msg_print("mc_open_comm_nova() error opening %s err=%d\n", device != nullptr ? device : "", err);
        // A port that opened but failed set-up is closed; with ERR_CANT_OPEN_SERIAL or no handle
        // there is nothing to close.
        if (err != ERR_CANT_OPEN_SERIAL && port != SIO_INVALID_HANDLE) sio_close(&port);
        return ERR_MC_COMM;
    }
    info->handle = port;
    return NO_ERROR;
}

int32_t mc_close_comm_nova(McInfo* info) {
    if (!is_serial(info)) return ERR_MC_WRONG_MC;
    sio_handle_t port = info->handle;
    // The handle is marked closed even when sio_close fails, and that failure is returned; closing
    // an already closed port returns NO_ERROR.
    const int32_t err = port != MC_HANDLE_CLOSED ? sio_close(&port) : NO_ERROR;
    info->handle = MC_HANDLE_CLOSED;
    return err;
}

// Unlike open and close, flushing checks only for a null info, not the controller kind, and passes
// on sio_clear_buffer's result.
int32_t mc_flush_comm_nova(McInfo* info) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    return sio_clear_buffer(info->handle);
}

// Slots without a counterpart: nothing to do, every out value 0. Without a
// joystick queue the move bracket can apply the masks "none" and "all" only.
using namespace kelm::absent;

// The slot table of this backend; designated initializers must follow the member order of McOps,
// unused13 stays null, and slots without a counterpart take the shared kelm::absent fillers.
const McOps g_mc_nova_ops = {
    .get_axis_config = mc_get_axis_config_nova,
    .set_accel = mc_set_accel_nova,
    .set_velocity = mc_set_velocity_nova,
    .set_ss_vel = mc_set_ss_vel_nova,
    .set_mode = mc_set_mode_nova,
    .enable_fkey = mc_enable_fkey_nova,
    .disable_fkey = mc_disable_fkey_nova,
    .enable_joy = mc_enable_joy_nova,
    .disable_joy = mc_disable_joy_nova,
    .enable_pos_report = mc_enable_pos_report_nova,
    .disable_pos_report = mc_disable_pos_report_nova,
    .move = mc_move_nova,
    .unused13 = nullptr,
    .stop = mc_stop_nova,
    .get_status = mc_get_status_nova,
    .get_error = mc_get_error_nova,
    .get_ipos = mc_get_ipos_nova,
    .get_revision = mc_get_revision_nova,
    .fkey_label = mc_fkey_label_nova,
    .z_home = mc_z_home_nova,
    .find_home = mc_find_home_nova,
    .get_event = mc_get_event_nova,
    .drain_events = mc_drain_events_nova,
    .get_config = mc_get_config_nova,
    .home_state = mc_home_state_nova,
    .axis_pos_report = mc_axis_pos_report_nova,
    .get_kind = mc_get_kind_nova,
    .vect_motion = nothing_on,
    .get_vect_motion = report_off,
    .queue_joystick = nothing_value,
    .delay_motion = nothing_on,
    .get_delay_motion = report_off,
    .home_multiple_axes = mc_home_multiple_axes_nova,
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
    .get_axis_count = mc_get_axis_count_nova,
    .get_supports_external_closed_loop = mc_get_supports_external_closed_loop_nova,
    .get_external_closed_loop_enabled = mc_get_external_closed_loop_enabled_nova,
    .set_external_closed_loop_enabled = mc_set_external_closed_loop_enabled_nova,
    .get_external_closed_loop_amp_fault = mc_get_external_closed_loop_amp_fault_nova,
    .set_align_view_indicator = nothing_u8,
    .close_comm = mc_close_comm_nova,
    .open_comm = mc_open_comm_nova,
    .flush_comm = mc_flush_comm_nova,
};
