// Frames of any content, size and bit depth through the automatic light
// control's histogram and law. The input: a byte of bit depth (1..16), a
// byte of bytes per pixel (1 or 2), a byte of target grey level, a byte of
// starting level; the rest are the pixels. Each frame is applied ten times,
// so the tenth correction's reduction is reached too.
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "light/agc_law.h"

using namespace kelm::light;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int32_t bits = 1 + data[0] % 16;
    const int32_t bytesPerPixel = data[1] % 2 == 0 ? 1 : 2;
    const double target = (data[2] + 1) / 256.0;
    const uint16_t start = static_cast<uint16_t>(data[3] * 257);
    const std::span<const uint8_t> pixels(data + 4, size - 4);
    std::vector<uint32_t> histogram(size_t{1} << bits);
    agc_count(pixels, bytesPerPixel, histogram);
    uint64_t counted = 0;
    for (const uint32_t n : histogram) counted += n;
    if (counted != pixels.size() / static_cast<size_t>(bytesPerPixel)) std::abort();
    const int32_t k = agc_brightness(histogram);
    if (k < 0 || k >= static_cast<int32_t>(histogram.size())) std::abort();
    if (counted < kAgcQuantilePixels && k != 0) std::abort();
    AgcLoop loop{static_cast<double>(start), start, 0, 0};
    for (int i = 0; i < 10; ++i) {
        const AgcStep step = agc_step(loop, k, static_cast<int32_t>(histogram.size()), target);
        if (!(loop.value >= 0 && loop.value <= kAgcLevelMax)) std::abort();
        if (step.inBand != (std::fabs(step.error) <= kAgcDeadBand)) std::abort();
        if (step.write && loop.written != step.level) std::abort();
    }
    return 0;
}
