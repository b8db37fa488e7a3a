// Switching a channel between manual and the automatic modes.
#include "calibration/cal_names.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "light/can_agc.h"
#include "light/llc.h"
#include "light/llc_channel.h"
#include "light/llc_routes.h"
#include "seriallink/uz_ops.h"

int32_t ac_llc_mode(SystemInfo* si, int32_t mode) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // A non-zero mode on an instrument without automatic modes succeeds without touching the board
    // or the record.
    if (mode != 0 && !ac_llc_has_modes(si)) return NO_ERROR;
    uint16_t level = 0;
    if (mode == 0) {
        // Leaving an automatic mode keeps the level it reached, read back from the device.
        if (const int32_t err = ac_llc_read(si, &level); err != NO_ERROR) return err;
    } else if (mode == 1 || mode == 2) {
        // The automatic modes regulate to a grey level, not a light level.
        level = static_cast<uint16_t>(llc_channel(*si).target);
    } else {
        return ERR_INVALID_PARAM;
    }
    // These boards take mode and level in one serial command. Other boards without an active ND
    // wheel only have the mode recorded.
    if (si->instrBdType == CAL_BOARD_WEZEN || si->instrBdType == CAL_BOARD_VEGA) {
        if (const int32_t err = uz_write_llcMode(si, static_cast<uint8_t>(mode), level); err != NO_ERROR) {
            gl_msg_print("ac_llc_mode: uz_write_llcMode failed\n");
            return err;
        }
    } else if (llc_nd_wheel(*si) && si->focusNdw != 0) {
        // The control is stopped first, so starting an automatic mode never leaves two controls
        // running; mode 0 only stops it.
        if (const int32_t err = can_agc_stop(si); err != NO_ERROR) return err;
        if (mode != 0) {
            if (const int32_t err = can_agc_start(si, mode); err != NO_ERROR) return err;
        }
    }
    llc_store_change(*si, llc_channel(*si).index, mode, level);
    return NO_ERROR;
}
