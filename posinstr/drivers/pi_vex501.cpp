/*
 * Kind 8's driver: it gives the shared VEX501 algorithm in vex501_board a transport, kCan, whose
 * steps call the CAN DMI functions, and adds its own open. The public init, read, capture and
 * close only pass kCan to the shared functions, and vex501_row wraps them as the kind's operations
 * row.
 */
#include "posinstr/drivers/pi_vex501.h"

#include "calibration/system_info.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "posinstr/drivers/vex501_board.h"
#include "posinstr/pi_dmi_ctrl.h"

namespace {

constexpr int32_t kCanInstrumentBoard = 8;

// The CAN read gives no delivered count of its own, so a successful read counts as all `length`
// values and a failed one as none.
int32_t capture_values(SystemInfo& info, int32_t* values, uint32_t length, uint32_t* delivered) {
    const int32_t err = can_dmi_read_capture_buffer_array(&info, values, length);
    *delivered = err == NO_ERROR ? length : 0;
    return err;
}

// With check_connection and after_reset null, the shared code skips those steps for this kind.
const Vex501Transport kCan = {
    .kind = PI_KIND_VEX501,
    .word = "VEX501",
    .paramWord = "VEX501",
    .closeWord = "VEX 501",
    .initName = "pi_vex501_init",
    .read_status = [](SystemInfo& info, uint32_t* word) { return can_dmi_read_all_status(&info, word); },
    .reset = [](SystemInfo& info) { return can_dmi_reset(&info); },
    .preset_zero = [](SystemInfo& info, int32_t channel) { return can_dmi_preset_pos(&info, channel, 0); },
    .read_count = [](SystemInfo& info, int32_t channel, int32_t* count) {
        return can_dmi_read_pos(&info, channel, count);
    },
    .capture_length = [](SystemInfo& info, uint32_t* length) {
        return can_dmi_read_capture_buffer_count(&info, length);
    },
    .capture_values = capture_values,
    .check_connection = nullptr,
    .after_reset = nullptr,
};

int32_t open_steps(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // The board type is checked before the kind, so a wrong board gives ERR_WRONG_INSTR_BOARD
    // whatever the kind.
    if (info->instrBdType != kCanInstrumentBoard) return ERR_WRONG_INSTR_BOARD;
    if (info->posInstrType != PI_KIND_VEX501) return ERR_INVALID_PARAM;
    // Open checks chan_id as well as chan_select.
    if (const int32_t err = vex501_check_param(kCan, *info, true); err != NO_ERROR) return err;
    info->posInstr.piHandle = 1;
    // Any LCDMI record left in the slot is released, since this kind keeps none.
    vex501_release_record(*info);
    return NO_ERROR;
}

}  // namespace

int32_t pi_vex501_open(SystemInfo* info) {
    const int32_t err = open_steps(info);
    if (err != NO_ERROR) gl_msg_print("Error opening VEX501: %s\n", err_name(err));
    return err;
}

int32_t pi_vex501_init(SystemInfo* info, uint8_t flag) { return vex501_init(kCan, info, flag); }

int32_t pi_vex501_read_pos(SystemInfo* info, double index, double* value) {
    return vex501_read_pos(kCan, info, index, value);
}

int32_t pi_vex501_read_capture_buffer(SystemInfo* info, double index, double* values, int32_t length) {
    return vex501_read_capture_buffer(kCan, info, index, values, length);
}

int32_t pi_vex501_close(SystemInfo* info) { return vex501_close(kCan, info); }

namespace {

constexpr PiDriverOps kVex501Ops = vex501_row<pi_vex501_open, pi_vex501_init, pi_vex501_read_pos, pi_vex501_close>();

}  // namespace

const PiDriverOps& pi_vex501_ops() { return kVex501Ops; }
