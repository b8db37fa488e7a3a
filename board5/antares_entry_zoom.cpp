// Entry points: the zoom drive, its switches and over-current trip, the
// shutter and the board's other switches. None of them runs on instruments
// whose light is the camera exposure or a separate light instrument.
#include "board5/antares.h"
#include "board5/antares_gate.h"
#include "board5/antares_regs.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

// True when the operation is to talk to the board; otherwise `result`
// holds what the call answers (the gate's error, or NO_ERROR for a skip).
bool runs_on_board(const SystemInfo* info, int32_t& result) {
    result = antares_gate_board5(info);
    return result == NO_ERROR && !antares_skips_board_optics(*info);
}

}  // namespace

int32_t antares_change_zoom(SystemInfo* info, int32_t position) {
    int32_t result = NO_ERROR;
    if (!runs_on_board(info, result)) return result;
    const int32_t code = antaresZoomCtrl(position != 0 ? 1 : 0);
    if (code == ANTARES_OK) return NO_ERROR;
    if (code == ANTARES_ZOOM_TIMEOUT) {
        gl_msg_print("antares_change_zoom: time out error\n");
    } else if (code == ANTARES_ZOOM_OVERCURRENT) {
        gl_msg_print("antares_change_zoom: over current error\n");
    } else {
        gl_msg_print("antares_change_zoom: antaresZoomCtrl returned %d\n", code);
    }
    return ERR_HW_FAIL;
}

int32_t antares_zoom_position(SystemInfo* info, int32_t* position) {
    if (position == nullptr) return ERR_INVALID_PARAM;
    *position = -1;
    int32_t result = NO_ERROR;
    if (!runs_on_board(info, result)) return result;
    int32_t made = 0;
    if (antaresReadZoomPos0(&made) != ANTARES_OK) return ERR_HW_FAIL;
    if (made != 0) {
        *position = 0;
        return NO_ERROR;
    }
    if (antaresReadZoomPos1(&made) != ANTARES_OK) return ERR_HW_FAIL;
    if (made != 0) *position = 1;
    return NO_ERROR;
}

int32_t antares_zoom_overcurrent(SystemInfo* info, int32_t* flag) {
    if (flag == nullptr) return ERR_INVALID_PARAM;
    *flag = 0;
    int32_t result = NO_ERROR;
    if (!runs_on_board(info, result)) return result;
    if (antaresReadZoomOC(flag) != ANTARES_OK) return ERR_HW_FAIL;
    if (*flag != 0) gl_msg_print("Antares zoom motor over current trip\n");
    return NO_ERROR;
}

int32_t antares_zoom_reset_overcurrent(SystemInfo* info) {
    int32_t result = NO_ERROR;
    if (!runs_on_board(info, result)) return result;
    return antares_hw_result(antaresZoomClearOC());
}

int32_t antares_shutter(SystemInfo* info, int32_t open) {
    int32_t result = NO_ERROR;
    if (!runs_on_board(info, result)) return result;
    return antares_hw_result(antaresShutter(open != 0 ? 1 : 0));
}

int32_t antares_read_switch(SystemInfo* info, int32_t which, int32_t* state) {
    if (state == nullptr || which < 0 || which > 2) return ERR_INVALID_PARAM;
    int32_t result = NO_ERROR;
    if (!runs_on_board(info, result)) return result;
    int32_t set = 0;
    const int32_t code = which == 0 ? antaresReadStatusSwitch(&set) : antaresReadBoardSwitch(which, &set);
    if (code != ANTARES_OK) return ERR_HW_FAIL;
    // Each switch answers in its own form.
    static constexpr int32_t k_answers[3][2] = {{2, 1}, {1, 2}, {0, 1}};  // [which][set]
    *state = k_answers[which][set != 0 ? 1 : 0];
    return NO_ERROR;
}
