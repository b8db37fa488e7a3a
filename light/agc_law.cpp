/*
 * Counts pixels into a histogram, finds the brightness level K from its top, and turns K into one
 * proportional-derivative step of the wheel's control value, keeping no state but the AgcLoop
 * passed in.
 */
#include "light/agc_law.h"

#include <algorithm>
#include <cmath>

namespace kelm::light {

void agc_count(std::span<const uint8_t> pixels, int32_t bytesPerPixel, std::span<uint32_t> histogram) {
    if (histogram.empty()) return;
    const size_t last = histogram.size() - 1;
    if (bytesPerPixel == 1) {
        for (const uint8_t v : pixels) ++histogram[std::min<size_t>(v, last)];
        return;
    }
    // Two-byte pixels are copied into a local, so the data needs no alignment, and an odd trailing
    // byte is ignored.
    for (size_t i = 0; i + 1 < pixels.size(); i += 2) {
        uint16_t v = 0;
        std::copy_n(pixels.data() + i, 2, reinterpret_cast<uint8_t*>(&v));
        ++histogram[std::min<size_t>(v, last)];
    }
}

int32_t agc_brightness(std::span<const uint32_t> histogram) {
    uint64_t sum = 0;
    // Example: counters 255 holding 40 and 254 holding 70 reach a sum of 110 at 254, so K is 254.
    for (size_t i = histogram.size(); i-- > 0;) {
        sum += histogram[i];
        if (sum >= kAgcQuantilePixels) return static_cast<int32_t>(i);
    }
    return 0;
}

AgcStep agc_step(AgcLoop& loop, int32_t k, int32_t buckets, double target) {
    AgcStep step;
    // Example: K 191 of 256 counters gives 0.75, so against target 0.5 e is 0.25 and p is 750.
    step.error = (static_cast<double>(k) + 1.0) / static_cast<double>(buckets) - target;
    if (std::fabs(step.error) <= kAgcDeadBand) return step;
    step.inBand = false;
    ++loop.corrections;
    step.p = kAgcGain * step.error;
    step.d = kAgcGain * (step.error - loop.lastError);
    loop.lastError = step.error;
    if (loop.corrections % kAgcReductionEvery == 0) {
        if (step.p > kAgcReduction) step.p -= kAgcReduction;
        if (step.d > kAgcReduction) step.d -= kAgcReduction;
    }
    // The clamp keeps the value within uint16_t, and the cast truncates, so 1234.9 becomes level
    // 1234.
    loop.value = std::clamp(loop.value + step.p + step.d, 0.0, kAgcLevelMax);
    step.level = static_cast<uint16_t>(loop.value);
    if (step.level != loop.written) {
        loop.written = step.level;
        step.write = true;
    }
    return step;
}

}  // namespace kelm::light
