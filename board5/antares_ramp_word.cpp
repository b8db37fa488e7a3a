/*
 * Scales one ramp point and reports whether the result fits the accepted range, keeping a bounded
 * copy of the value for the error message.
 */
#include "board5/antares_ramp_word.h"

#include <cmath>
#include <limits>

#include "board5/antares_regs.h"

bool antares_scale_point(double scale, uint16_t point, int32_t* scaled) {
    // Only the low 14 bits are scaled. For example, scale 0.5 and point 0x8064 (low bits 100) give
    // trunc(50.5) = 50.
    const double v = std::trunc(scale * (point & 0x3FFF) + 0.5);
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    *scaled = std::isnan(v) ? 0 : v < lo ? std::numeric_limits<int32_t>::min()
                              : v > hi ? std::numeric_limits<int32_t>::max()
                                       : static_cast<int32_t>(v);
    // The range is judged on the double, so a NaN or huge product is refused even though the
    // stored copy is 0 or clamped.
    return !std::isnan(v) && v >= 0 && v <= ANTARES_SCALED_MAX;
}
