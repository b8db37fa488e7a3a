// The wrapped phase of five phase-stepped frames: the five-frame formula of
// Hariharan, Oreb and Eiju for steps of a quarter fringe (pi/2). Pure: no
// hardware, no library; the instrument program feeds it grabbed frames and
// its tests feed it frames made from a known surface.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace measure {

/// Frames the formula takes.
inline constexpr int32_t kHariharanFrames = 5;

/// Five frames of one grab, each `width` x `height` values row by row, one
/// frame after the other (frame k from k x width x height on).
struct FiveFrames {
    std::span<const uint16_t> values;  ///< 5 x width x height values
    int32_t width;                     ///< columns
    int32_t height;                    ///< rows
    uint32_t full_scale;               ///< the camera's largest value (2^bits - 1): a saturated pixel
};

/// When a point has no data: too little fringe or a saturated frame.
struct PhaseLimits {
    double min_modulation = 0.1;         ///< fringe amplitude over mean intensity
    double min_amplitude_fraction = 1.0 / 128;  ///< fringe amplitude over full scale
};

/**
 * The phase, in radians within (-pi, pi], of every point:
 *
 *     phi = atan2(2 (I2 - I4), 2 I3 - I5 - I1)
 *
 * with I1 .. I5 the point's values in frames 0 .. 4, the phase of the middle
 * frame. A point has no data (NaN) when any of its values is at full scale,
 * or its fringe amplitude sqrt(N^2 + D^2) / 4 (N, D: the formula's two
 * terms) is below the limits, against the full scale or the point's mean
 * intensity (I1 + I2 + 2 I3 + I4 + I5) / 6. Empty when the values do not
 * hold five frames of the size given.
 */
std::vector<double> hariharan_phase(const FiveFrames& frames, const PhaseLimits& limits = {});

}  // namespace measure
