// pi_dmiCtrl_toUnit and pi_dmiCtrl_readPos: the position in a length unit.
#include <limits>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "posinstr/pi_dmi_ctrl.h"

namespace {

// Marks a position that cannot be given in the requested unit.
constexpr double kNoValue = std::numeric_limits<double>::infinity();

// Counts per wavelength of the two counting boards.
constexpr double kCorvelCountsPerWave = 254.0;
constexpr double kVexCountsPerWave = 256.0;

double counts_to_unit(const PosInstrState& pi, double countsPerWave, int32_t unit) {
    // Only wave codes PI_UNIT_WAVE_24 and PI_UNIT_WAVE_25 give a wavelength; any other stored code
    // gives no value.
    if (pi.piWaveCode != PI_UNIT_WAVE_24 && pi.piWaveCode != PI_UNIT_WAVE_25) return kNoValue;
    if (unit < PI_UNIT_FIRST || unit > PI_UNIT_LAST || unit == PI_UNIT_REFUSED) return kNoValue;
    const double divisor = pi.piIndex * countsPerWave;
    // A zero air index makes the divisor zero, which gives no value instead of a division by zero.
    if (divisor == 0.0) return kNoValue;
    // E.g. kind 2 at 256 counts and index 1.0 gives exactly the wave code's factor times the
    // unit's factor.
    return pi_unit_factor(pi.piWaveCode) / divisor * pi.piPosition * pi_unit_factor(unit);
}

double millimetres_to_unit(double position, int32_t unit) {
    if (unit < PI_UNIT_FIRST || unit > PI_UNIT_LAST_LENGTH) return kNoValue;
    if (unit == PI_UNIT_MILLIMETRE) return position;
    // Other length units scale by the ratio of their factor to the millimetre's.
    return position * pi_unit_factor(unit) / pi_unit_factor(PI_UNIT_MILLIMETRE);
}

}  // namespace

double pi_dmiCtrl_toUnit(const SystemInfo* info, int32_t unit) {
    if (info == nullptr) return kNoValue;
    const PosInstrState& pi = info->posInstr;
    switch (info->posInstrType) {
        case PI_KIND_CORVEL: return counts_to_unit(pi, kCorvelCountsPerWave, unit);
        case PI_KIND_VEX: return counts_to_unit(pi, kVexCountsPerWave, unit);
        // Kind 5 has no conversion and returns the stored position as it is.
        case PI_KIND_MICROLYNX: return pi.piPosition;
        default:
            // Kind 0, negative kinds and kinds 13 and above give no value; the remaining kinds
            // hold millimetres.
            if (info->posInstrType <= PI_KIND_NONE || info->posInstrType >= PI_KIND_COUNT) return kNoValue;
            return millimetres_to_unit(pi.piPosition, unit);
    }
}

int32_t pi_dmiCtrl_readPos(SystemInfo* info, int32_t unit, double* value) {
    // +∞ is written first, so every error return leaves a defined value.
    if (value != nullptr) *value = kNoValue;
    if (info == nullptr || info->posInstrType == PI_KIND_NONE) return ERR_NO_ACTIVE_DMI_FOR_INSTR;
    if (value == nullptr) return ERR_BAD_PARAM;
    // A slot that is not ready is only initialised, so this call returns the position set by the
    // initialisation: 0 in the unit.
    const int32_t err = info->posInstr.piReady != 0 ? pi_dmiCtrl_update(info) : pi_dmiCtrl_initDmi(info, 0);
    if (err != NO_ERROR) {
        gl_msg_print("pi_dmiCtrl_readPos: %s\n", err_name(err));
        return err;
    }
    *value = pi_dmiCtrl_toUnit(info, unit);
    return NO_ERROR;
}
