// The fringe frames of the simulated world: pixel (c, r), in the camera's
// own coordinates, of a W x H mode of B bits is
//     I = round((2^B - 1) (L / 100) (1 + gamma cos(2 pi w(c, r) + delta)) / 2)
// clamped to 0 .. 2^B - 1, where w is the made-up surface in waves
//     w = 0.8 u + 0.3 v + 1.2 (u^2 + v^2) + 0.05 sin(3u) cos(2v),
//     u = 2c / (W - 1) - 1, v = 2r / (H - 1) - 1
// (u, v = 0 for a mode one pixel wide or high), L the light in percent,
// gamma the modulation and delta the frame's phase shift. No noise.
#pragma once

#include <cstdint>

#include "sim/world/world_text.h"

namespace kelm::sim {

struct FringeFrame {
    int32_t width = 1;   // the mode's MAX USER WIDTH and HEIGHT
    int32_t height = 1;
    int32_t bits = 8;    // 1 to 16
    double lightPercent = 100.0;
    double modulation = 0.7;
    double phase = 0.0;  // delta, radians
};

// The made-up surface at (c, r), in waves.
double surface_waves(int32_t c, int32_t r, int32_t width, int32_t height);

// Pixel (c, r) of `frame`.
uint32_t fringe_value(const FringeFrame& frame, int32_t c, int32_t r);

// Frame k (from 0) of a grab in `world`: the scanner steps the phase only
// once a ramp has been started.
FringeFrame world_frame(const WorldSetup& setup, const WorldState& state, int32_t width, int32_t height,
                        int32_t bits, int32_t k);

}  // namespace kelm::sim
