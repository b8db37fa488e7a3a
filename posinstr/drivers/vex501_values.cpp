/*
 * Converts the board's signed counts to millimetres, one at a time or for a whole capture, after
 * dividing the vacuum wavelength by the given index.
 */
#include "posinstr/drivers/vex501_values.h"

#include <algorithm>

namespace {

// The board's vacuum wavelength in metres (not the control's unit table's).
constexpr double kVacuumWavelength = 6.32992e-7;

}  // namespace

double vex501_count_to_mm(int32_t count, double index) {
    const double w = kVacuumWavelength / index;
    return 2.0 * w * count / 512.0 * 1000.0;
}

std::size_t vex501_capture_to_mm(std::span<const int32_t> counts, std::size_t delivered, double index,
                                 std::span<double> values) {
    // The count is clamped to the smallest of the three sizes: delivered 10, with 8 counts and 6
    // value slots, converts 6.
    const std::size_t n = std::min({delivered, counts.size(), values.size()});
    for (std::size_t i = 0; i < n; ++i) values[i] = vex501_count_to_mm(counts[i], index);
    return n;
}
