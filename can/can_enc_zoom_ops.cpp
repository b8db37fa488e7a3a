// The encoded zoom changer on node 64: motion mode, soft limits, backlash
// and the calibration table.
#include "calibration/system_info.h"
#include "can/can_node_ids.h"
#include "can/can_node_ops.h"
#include "can/can_sdo_ops.h"
#include "can/enc_zoom_cal.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

constexpr uint16_t kMinMajor = 4;
constexpr uint16_t kMinMinor = 3;
constexpr int32_t kMotionMode = 3;

}  // namespace

// Each motion-mode write made here is followed by rewriting both soft limits. A failed mode write
// skips the limits.
int32_t vega_enc_zoom_set_motion_mode(const SystemInfo* si) {
    if (const int32_t err = can_op_write(CanOp::encZoomMotionMode, si, {}, kMotionMode); err != NO_ERROR) return err;
    return vega_enc_zoom_set_soft_limits(si);
}

// Writes the low limit before the high one. A failed low write skips the high write.
int32_t vega_enc_zoom_set_soft_limits(const SystemInfo* si) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    if (si->encZoom == nullptr) return ERR_INVALID_PARAM;
    const int32_t err = can_op_write(CanOp::encZoomSoftLimitLow, si, {}, si->encZoom->wandLim[0]);
    if (err != NO_ERROR) return err;
    return can_op_write(CanOp::encZoomSoftLimitHigh, si, {}, si->encZoom->wandLim[1]);
}

int32_t vega_enc_zoom_set_backlash(SystemInfo* si) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    EncZoomInfo* zoom = si->encZoom;
    // Backlash setup runs only when bit 0 of config is set. With no encoded zoom, or that bit
    // clear, it succeeds without touching the node.
    if (zoom == nullptr || (zoom->config & 1) == 0) return NO_ERROR;
    uint16_t major = 0;
    uint16_t minor = 0;
    // The firmware version is read from the node CAN_NODE_ID_FOCUS_NDW.
    if (const int32_t err = can_read_version(si, CAN_NODE_ID_FOCUS_NDW, &major, &minor); err != NO_ERROR) return err;
    // Requires 4.3 or later. For example, 4.2 and 3.9 fail, while 4.3 and 5.0 pass.
    if (major < kMinMajor || (major == kMinMajor && minor < kMinMinor)) {
        gl_msg_print("VEGA encoded zoom firmware version %d.%d is old", major, minor);
        gl_msg_print("; version %d.%d or later is required\n", kMinMajor, kMinMinor);
        return ERR_VEGA_ENC_ZOOM_FIRMWARE_VERSION_OLD;
    }
    // The order is motion mode with soft limits, then backlash, then the calibration table. Any
    // failure stops the later steps.
    if (const int32_t err = vega_enc_zoom_set_motion_mode(si); err != NO_ERROR) return err;
    if (const int32_t err = can_op_write(CanOp::encZoomBacklash, si, {}, zoom->backlash); err != NO_ERROR) return err;
    // A calibration file that cannot be opened is not an error here.
    const int32_t err = vega_enc_zoom_load_cal(zoom, nullptr);
    return err == ERR_VEGA_ENC_ZOOM_CANT_OPEN_CAL_FILE ? NO_ERROR : err;
}
