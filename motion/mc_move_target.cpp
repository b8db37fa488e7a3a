/*
 * Turns a requested move into controller counts. The forward correction table is applied first,
 * the result is scaled by the axis's counts per unit and rounded, and anything outside 32 bits is
 * refused with ERR_MC_RANGE. mc_move_started then marks the axis moving and predicts its raw
 * position from those same counts. An absolute move maps its target directly, while a relative
 * move maps the current and the target positions and takes the difference.
 */
#include "motion/mc_move_target.h"

#include <cmath>

#include "errors/err_codes.h"
#include "motion/mc_model.h"

int32_t mc_corrected_move(McInfo* info, int32_t axis, double value, double* out) {
    const McAxis& a = info->axes[axis];
    *out = value;
    if (a.fwdTable == nullptr) return NO_ERROR;
    // An absolute target is mapped directly; a target outside the table gives ERR_MC_RANGE.
    if (a.mode == MC_MODE_ABSOLUTE) return a.fwdTable->map(value, out) ? NO_ERROR : ERR_MC_RANGE;
    float current = 0;
    // A relative move needs the current position, so the axis must be active and homed.
    if (const int32_t err = mc_get_pos(info, axis, &current); err != NO_ERROR) return err;
    double from = 0;
    double to = 0;
    // Example: current 10 and value 2 map 10 and 12, and the move becomes map(12) - map(10).
    if (!a.fwdTable->map(current, &from) || !a.fwdTable->map(current + value, &to)) return ERR_MC_RANGE;
    *out = to - from;
    return NO_ERROR;
}

std::optional<int32_t> mc_move_counts(double units, double counts_per_unit) {
    const double counts = std::round(units * counts_per_unit);
    // NaN fails both comparisons.
    if (!(counts >= INT32_MIN && counts <= INT32_MAX)) return std::nullopt;
    return static_cast<int32_t>(counts);
}

int32_t mc_raw_after_move(const McAxis& a, int32_t counts) {
    // An absolute count is itself the new position. A relative one is added to the cached count,
    // and stays unknown if that count is unknown.
    if (a.mode == MC_MODE_ABSOLUTE) return counts;
    if (a.rawPos == MC_RAW_POS_NA) return MC_RAW_POS_NA;
    // A sum beyond 32 bits is not known either.
    const int64_t sum = int64_t{a.rawPos} + counts;
    return sum >= INT32_MIN && sum <= INT32_MAX ? static_cast<int32_t>(sum) : MC_RAW_POS_NA;
}

int32_t mc_move_target_counts(McInfo* info, int32_t axis, double value, int32_t* counts) {
    double units = value;
    if (const int32_t err = mc_corrected_move(info, axis, value, &units); err != NO_ERROR) return err;
    // Counts beyond 32 bits never reach the controller.
    const std::optional<int32_t> c = mc_move_counts(units, mc_counts_per_unit(info, axis));
    if (!c) return ERR_MC_RANGE;
    *counts = *c;
    return NO_ERROR;
}

void mc_move_started(McAxis& axis, int32_t counts) {
    axis.moving = 1;
    axis.rawPos = mc_raw_after_move(axis, counts);
}
