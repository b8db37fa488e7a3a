// Entry points: the light, on the board's own output, through a separate
// light instrument, or through the camera exposure, which the acquisition
// manager owns a tier above: that call runs through the exposure upcall.
#include "board5/antares.h"
#include "board5/antares_gate.h"
#include "board5/antares_regs.h"
#include "board5/kochab_llc.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "util/upcalls.h"

namespace {
constexpr int32_t k_light_max = 4095;
constexpr int32_t k_light_instrument_max = 10000;
}  // namespace

int32_t antares_set_light(SystemInfo* info, int32_t level) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    if (antares_has_light_instrument(*info)) return antares_set_llc_instr(info, level);
    if (system_has(info->systemType, kLightByExposure)) return upcall_set_exposure(level);
    if (level < 0 || level > k_light_max) return ERR_PARAM_OUT_OF_RANGE;
    return antares_hw_result(antaresWriteLLC(static_cast<uint16_t>(k_light_max - level)));
}

int32_t antares_get_light(SystemInfo* info, int32_t* level) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    if (level == nullptr) return ERR_INVALID_PARAM;
    if (system_has(info->systemType, kLightByExposure)) return upcall_get_exposure(level);
    int32_t value = 0;
    if (antaresReadLLC(&value) != ANTARES_OK) return ERR_HW_FAIL;
    // The light instrument takes its level as it is; only the board's
    // output is inverted.
    *level = antares_has_light_instrument(*info) ? value : k_light_max - value;
    return NO_ERROR;
}

int32_t antares_set_llc_instr(SystemInfo* info, int32_t level) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    if (level < 0 || level > k_light_instrument_max) return ERR_PARAM_OUT_OF_RANGE;
    return kochabSetLLC(info, level);
}
