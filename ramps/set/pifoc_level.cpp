// PIFOC level and mode changes.
#include <cmath>

#include "calibration/cal_names.h"
#include "errors/err_codes.h"
#include "ramps/set/pifoc.h"
#include "ramps/set/pifoc_state.h"
#include "seriallink/uz_ops.h"
#include "util/pause.h"

namespace {

constexpr double kSettleS = 0.131;
constexpr int32_t kMaxLevel = 65535;
// Board software from this version switches the PZT type.
constexpr int32_t kFirstTypeSwitchVersion = 4;

// Power off, the board's PZT type, power on.
int32_t switch_type(SystemInfo* si, int32_t mode) {
    if (int32_t err = uz_pzt_power(si, 0); err != NO_ERROR) return err;
    if (int32_t err = uz_pzt_type(si, static_cast<uint8_t>(mode)); err != NO_ERROR) return err;
    return uz_pzt_power(si, 1);
}

}  // namespace

void kelm::pifoc_settle(const SystemInfo* si) {
    // For example, 0.05 s after the last level change, left is 0.081, so the pause is 81 ms. ceil
    // rounds up so the wait is never short by a fraction of a millisecond, and after 0.131 s there
    // is no pause at all.
    const double left = kSettleS - (pifoc_clock_seconds() - si->pifocInfo->run.levelTime);
    if (left > 0) u_pause_ms(static_cast<int32_t>(std::ceil(left * 1000)));
}

int32_t qv_set_pifoc_level(SystemInfo* si, int32_t level, int32_t settle) {
    if (int32_t err = kelm::pifoc_board_refusal(si); err != NO_ERROR) return err;
    // The range check keeps the cast to uint16_t exact.
    if (level < 0 || level > kMaxLevel) return ERR_PARAM_OUT_OF_RANGE;
    if (int32_t err = uz_pifoc_level(si, static_cast<uint16_t>(level)); err != NO_ERROR) return err;
    // levelTime is stamped only after the board accepted the level, so pifoc_settle and the
    // leakage rest time count from the real change.
    si->pifocInfo->run.levelTime = kelm::pifoc_clock_seconds();
    if (settle != 0) kelm::pifoc_settle(si);
    return NO_ERROR;
}

int32_t qv_set_pifoc_mode(SystemInfo* si, int32_t mode, int32_t levelKind) {
    if (int32_t err = kelm::pifoc_board_refusal(si); err != NO_ERROR) return err;
    PifocRunState& run = si->pifocInfo->run;
    // The PZT type is switched only when the mode changes and the board is version 4 or later. On
    // older boards instr.pifocMode is not updated.
    if (mode != si->instr.pifocMode && si->instrBdVersion >= kFirstTypeSwitchVersion) {
        // Leaving mode 1, the level is driven to 0 and the run's level, kind and state are reset
        // before power goes off.
        if (si->instr.pifocMode == 1) {
            if (int32_t err = qv_set_pifoc_level(si, 0, 0); err != NO_ERROR) return err;
            run.level = 0;
            run.levelKind = 0;
            run.state = -1;
        }
        if (int32_t err = switch_type(si, mode); err != NO_ERROR) return err;
        si->instr.pifocMode = mode;
    }
    if (mode != 1) return NO_ERROR;
    // levelKind 1 selects the 'b' offset and 2 the 'u' offset; any other kind gives level 0.
    const int32_t level = levelKind == 1 ? run.bOffset : levelKind == 2 ? run.uOffset : 0;
    if (int32_t err = qv_set_pifoc_level(si, level, 0); err != NO_ERROR) return err;
    run.level = level;
    run.levelKind = levelKind;
    // The state changes first, so the interval since the last update counts
    // for the new state.
    run.state = level >= run.bOffset ? 1 : -1;
    // With ageing off, the effective time is neither updated nor saved.
    if (run.ageingOff != 0) return NO_ERROR;
    if (int32_t err = qv_update_eff_time(si, 0); err != NO_ERROR) return err;
    return qv_save_pifoc_info(si);
}
