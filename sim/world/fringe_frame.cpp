/*
 * Turns the simulated world into camera pixel values: world_frame fills a FringeFrame from the
 * world's setup and current state, and fringe_value evaluates the surface at a pixel through
 * surface_waves and quantises the resulting cosine fringe to the frame's bit depth.
 */
#include "sim/world/fringe_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelm::sim {

namespace {

// -1 .. 1 across `size` pixels; 0 for a single one.
double unit(int32_t at, int32_t size) { return size < 2 ? 0.0 : 2.0 * at / (size - 1) - 1.0; }

}  // namespace

double surface_waves(int32_t c, int32_t r, int32_t width, int32_t height) {
    const double u = unit(c, width);
    const double v = unit(r, height);
    return 0.8 * u + 0.3 * v + 1.2 * (u * u + v * v) + 0.05 * std::sin(3 * u) * std::cos(2 * v);
}

uint32_t fringe_value(const FringeFrame& frame, int32_t c, int32_t r) {
    // Clamping keeps the shift within 32 bits, so a bit depth outside 1 to 16 cannot overflow; 8
    // bits gives a top of 255.
    const int32_t bits = std::clamp(frame.bits, 1, 16);
    const double top = static_cast<double>((1u << bits) - 1u);
    const double w = surface_waves(c, r, frame.width, frame.height);
    // At the centre pixel of an odd-sized 8-bit frame (w = 0, phase 0, light 100, modulation 0.7)
    // this is round(255 × 1.7 / 2) = round(216.75) = 217.
    const double i = std::round(top * (frame.lightPercent / 100.0) *
                                (1.0 + frame.modulation * std::cos(2 * std::numbers::pi * w + frame.phase)) / 2.0);
    if (!(i > 0.0)) return 0;  // also a value that is not a number
    return static_cast<uint32_t>(std::min(i, top));
}

FringeFrame world_frame(const WorldSetup& setup, const WorldState& state, int32_t width, int32_t height,
                        int32_t bits, int32_t k) {
    FringeFrame f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.lightPercent = state.lightPercent;
    f.modulation = setup.modulation;
    // Before any ramp start, every frame keeps phase 0; after one, frame 2 with a 90-degree step
    // gets a phase of π.
    if (state.rampStarts > 0) f.phase = k * setup.phaseStepDegrees * std::numbers::pi / 180.0;
    return f;
}

}  // namespace kelm::sim
