// Moves of the serial controller: a value in user units, through the
// axis's forward correction table, as a count of steps.
#include <cmath>
#include <limits>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/nova_backend.h"
#include "motion/backends/nova_common.h"
#include "motion/backends/nova_link.h"
#include "motion/mc_ccl.h"
#include "motion/mc_model.h"

namespace {

// The value to move by or to, mapped through the forward correction table:
// the target itself in absolute mode, in relative mode the difference the
// mapped target makes to the mapped current position.
int32_t corrected(const McInfo* info, int32_t axis, double value, double* out) {
    const McAxis& a = info->axes[axis];
    if (a.fwdTable == nullptr) {
        *out = value;
        return NO_ERROR;
    }
    if (a.mode == MC_MODE_ABSOLUTE) return a.fwdTable->map(value, out) ? NO_ERROR : ERR_MC_RANGE;
    // Without a known raw position there is no current position to map.
    const double per_unit = mc_counts_per_unit(info, axis);
    if (a.rawPos == MC_RAW_POS_NA || per_unit == 0.0) return ERR_MC_RANGE;
    const double current = a.rawPos / per_unit;
    double from = 0;
    double to = 0;
    if (!a.fwdTable->map(current, &from) || !a.fwdTable->map(current + value, &to)) return ERR_MC_RANGE;
    *out = to - from;
    return NO_ERROR;
}

// Rounded half away from zero; ERR_MC_RANGE when it does not fit 32 bits.
int32_t to_counts(double units, double per_unit, int32_t* counts) {
    const double c = std::round(units * per_unit);
    if (!(c >= std::numeric_limits<int32_t>::min() && c <= std::numeric_limits<int32_t>::max())) return ERR_MC_RANGE;
    *counts = static_cast<int32_t>(c);
    return NO_ERROR;
}

// A raw position moved by `counts`; not available once it leaves 32 bits.
int32_t raw_sum(int32_t raw, int32_t counts) {
    const int64_t sum = int64_t{raw} + counts;
    const bool fits = sum >= std::numeric_limits<int32_t>::min() && sum <= std::numeric_limits<int32_t>::max();
    return fits ? static_cast<int32_t>(sum) : MC_RAW_POS_NA;
}

}  // namespace

int32_t mc_move_nova(McInfo* info, int32_t axis, float value) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && (axis < 0 || axis >= kelm::kNovaAxes)) err = ERR_MC_INVALID_AXIS;
    if (err != NO_ERROR) return kelm::nova_end("mc_move_nova() failed - ", err);
    McAxis& a = info->axes[axis];
    if (a.joyOn != 0) {
        gl_msg_print("mc_move_nova failed: joy_on\n");
        return ERR_MC_MISC;
    }
    if (a.can_closed_loop == 1) {
        uint8_t ok = 0;
        err = mc_ccl_check_amplifier(info, axis, 0, &ok);
        if (err == NO_ERROR && ok != 1) err = ERR_MC_CAN_AMPLIFIER_FAULT;
    }
    double units = 0;
    int32_t counts = 0;
    if (err == NO_ERROR) err = corrected(info, axis, value, &units);
    if (err == NO_ERROR) err = to_counts(units, mc_counts_per_unit(info, axis), &counts);
    if (err == NO_ERROR) err = kelm::nova_exchange(info, kelm::nova_text("%2s %hu %d", "MV", static_cast<uint16_t>(axis), counts));
    if (err == NO_ERROR) {
        a.moving = 1;
        if (a.mode == MC_MODE_ABSOLUTE) a.rawPos = counts;
        else if (a.rawPos != MC_RAW_POS_NA) a.rawPos = raw_sum(a.rawPos, counts);
    }
    return kelm::nova_end("mc_move_nova() failed - ", err);
}
