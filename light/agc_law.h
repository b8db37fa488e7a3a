// The automatic light control's control law, free of threads and devices:
// a frame's histogram gives the brightness level K, K gives the error
// against the target, and the error moves the wheel's control value. The
// thread only takes frames, calls these and drives the wheel.
#pragma once

#include <cstdint>
#include <span>

namespace kelm::light {

inline constexpr uint32_t kAgcQuantilePixels = 100;  // the brightest pixels that make K
inline constexpr double kAgcDeadBand = 0.03125;      // |e| at or below: in band
inline constexpr double kAgcGain = 3000.0;           // proportional and derivative factor
inline constexpr double kAgcReduction = 1000.0;      // taken off on every tenth correction
inline constexpr int32_t kAgcReductionEvery = 10;
inline constexpr double kAgcLevelMax = 65535.0;      // the wheel's level range is 0..this

// Adds every pixel of `pixels` (`bytesPerPixel` 1, or else 2 in host
// order) to `histogram`'s counters (a frame is counted row by row); a value
// beyond the last counter is counted in the last one.
void agc_count(std::span<const uint8_t> pixels, int32_t bytesPerPixel, std::span<uint32_t> histogram);

// The counter at which the sum from the top first reaches 100 pixels; 0 when
// the whole histogram holds fewer.
int32_t agc_brightness(std::span<const uint32_t> histogram);

// The loop's memory between frames.
struct AgcLoop {
    double value = 0;         // V, the control value
    uint16_t written = 0;     // L, the last level written (or read at the start)
    double lastError = 0;     // E0
    int32_t corrections = 0;  // consecutive corrections
};

// What one frame asks for.
struct AgcStep {
    double error = 0;      // e
    bool inBand = true;    // |e| <= the dead band: nothing changed
    double p = 0;          // the proportional term applied (after any reduction)
    double d = 0;          // the derivative term applied
    uint16_t level = 0;    // N
    bool write = false;    // N differs from L: L is N now and N is to be written
};

// Applies K of a frame with `buckets` counters to the loop, for the
// normalised target `target` ((llcTarget + 1) / 256).
AgcStep agc_step(AgcLoop& loop, int32_t k, int32_t buckets, double target);

// After an in-band frame or one that left the level unchanged: the
// correction count starts again.
inline void agc_settled(AgcLoop& loop) { loop.corrections = 0; }

}  // namespace kelm::light
