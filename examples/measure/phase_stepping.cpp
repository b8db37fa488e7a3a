/*
 * Computes the wrapped phase of each point of five quarter-wave-stepped frames, leaving NaN where
 * a frame saturates or the fringe amplitude falls below either limit.
 */
#include "phase_stepping.h"

#include <cmath>
#include <limits>

namespace measure {

std::vector<double> hariharan_phase(const FiveFrames& frames, const PhaseLimits& limits) {
    if (frames.width <= 0 || frames.height <= 0) return {};
    const size_t plane = static_cast<size_t>(frames.width) * static_cast<size_t>(frames.height);
    if (frames.values.size() != plane * kHariharanFrames) return {};
    const double min_amplitude = limits.min_amplitude_fraction * frames.full_scale;
    std::vector<double> phase(plane, std::numeric_limits<double>::quiet_NaN());
    for (size_t p = 0; p < plane; ++p) {
        double I[kHariharanFrames];
        bool saturated = false;
        for (size_t k = 0; k < kHariharanFrames; ++k) {
            const uint16_t v = frames.values[k * plane + p];
            saturated = saturated || v >= frames.full_scale;
            I[k] = v;
        }
        if (saturated) continue;
        const double numerator = 2.0 * (I[1] - I[3]);
        const double denominator = 2.0 * I[2] - I[4] - I[0];
        // For I_k = A + B cos(phi + (k - 2) pi/2) the two terms are 4B sin phi and 4B cos phi, so
        // this is B and the mean below is A; e.g. B 1500 and A 2048 pass both default limits at 12
        // bits.
        const double amplitude = std::hypot(numerator, denominator) / 4.0;
        const double mean = (I[0] + I[1] + 2.0 * I[2] + I[3] + I[4]) / 6.0;
        // Dark or fringeless points give an angle of rounding errors alone.
        if (amplitude < min_amplitude || amplitude < limits.min_modulation * mean || amplitude == 0.0) continue;
        phase[p] = std::atan2(numerator, denominator);
    }
    return phase;
}

}  // namespace measure
