/*
 * Decides whether a board-5 entry point runs: it checks the board type, and whether a separate
 * light instrument or the camera exposure stands in for the board's light, zoom, shutter and
 * switches. It also holds the single mapping of register-layer results to library codes.
 */
#include "board5/antares_gate.h"

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"

namespace {
constexpr int32_t k_llc_board_output = 3;  // llcInstr: the board's own light output
}

int32_t antares_gate_board5(const SystemInfo* info) {
    if (info == nullptr) return ERR_INVALID_PARAM;
    return info->instrBdType == CAL_BOARD_ANTARES ? NO_ERROR : ERR_WRONG_INSTR_BOARD;
}

bool antares_has_light_instrument(const SystemInfo& info) {
    // A light-instrument system whose `llcInstr` is 3 still uses the board's own output, so it
    // counts as having no separate instrument.
    return system_has(info.systemType, kLightInstrument) && info.llcInstr != k_llc_board_output;
}

bool antares_skips_board_optics(const SystemInfo& info) {
    return system_has(info.systemType, kLightByExposure) || antares_has_light_instrument(info);
}

// Only the layer's 0 maps to NO_ERROR.
int32_t antares_hw_result(int32_t layer_result) { return layer_result == 0 ? NO_ERROR : ERR_HW_FAIL; }
