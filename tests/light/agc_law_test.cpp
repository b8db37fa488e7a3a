// The automatic light control's law, without threads: histogram, brightness
// level, error and the wheel's control value.
#include "light/agc_law.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kelm::light;

namespace {

// The target level 150 in the (target + 1) / 256 form that agc_step compares against, so the
// expected errors below use the same offset.
constexpr double target150 = 151.0 / 256.0;

// Builds an 8-bit frame of `pixels` bytes at `background`, with the first `bright` of them at
// `value`; `bright` is capped at `pixels`, so it cannot write past the end.
std::vector<uint8_t> frame8(size_t pixels, uint8_t background, size_t bright, uint8_t value) {
    std::vector<uint8_t> f(pixels, background);
    for (size_t i = 0; i < bright && i < pixels; ++i) f[i] = value;
    return f;
}

// The counter count sets the histogram's resolution; agc_count fills it from the raw bytes and
// agc_brightness reduces it to the level K.
int32_t brightness_of(const std::vector<uint8_t>& bytes, int32_t bytesPerPixel, size_t buckets) {
    std::vector<uint32_t> histogram(buckets);
    agc_count(bytes, bytesPerPixel, histogram);
    return agc_brightness(histogram);
}

}  // namespace

TEST(AgcLaw, BrightnessLevelOfFrames) {
    std::vector<uint8_t> wide(2 * 300);
    for (size_t i = 0; i < 300; ++i) {
        // The first 100 pixels are at 4000, the next 50 at 65535 (the last of 4096 counters) and
        // 150 at 10. The top counter's 50 plus the 100 at 4000 make 150, at least 100, so K is
        // 4000.
        const uint16_t v = i < 100 ? 4000 : (i < 150 ? 65535 : 10);  // 50 beyond 12 bits
        std::memcpy(wide.data() + 2 * i, &v, 2);
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t bytesPerPixel;
        size_t buckets;
        int32_t k;
    };
    // The cases expect K to be the highest level at which at least 100 pixels lie at or above it.
    // With fewer than 100 pixels, K is 0. In the last case, 201 bytes at 2 bytes per pixel give
    // 100 whole pixels.
    const Case cases[] = {
        {"100 pixels at 200, darker rest", frame8(1000, 20, 100, 200), 1, 256, 200},
        {"99 pixels at 200: the next one down", frame8(1000, 20, 99, 200), 1, 256, 20},
        {"fewer than 100 pixels", frame8(99, 255, 99, 255), 1, 256, 0},
        {"no pixels", {}, 1, 256, 0},
        {"8-bit values beyond 6 bits in the last counter", frame8(200, 1, 100, 250), 1, 64, 63},
        {"16-bit: 50 beyond 12 bits in the last counter, 100 at 4000", wide, 2, 4096, 4000},
        {"16-bit, an odd trailing byte ignored", [] { auto w = frame8(201, 0, 0, 0); return w; }(), 2, 4096, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(brightness_of(c.bytes, c.bytesPerPixel, c.buckets), c.k) << c.name;
}

TEST(AgcLaw, Corrections) {
    struct Case {
        const char* name;
        AgcLoop before;
        int32_t k;
        int32_t buckets;
        double target;
        bool inBand;
        double p, d;
        uint16_t level;
        bool write;
        int32_t corrections;
    };
    // The error for K 200 is (200 + 1) / 256 - 151 / 256 = 50 / 256. With no earlier error, P and
    // D are each 3000 times that, and V moves by their sum.
    const double e200 = 201.0 / 256.0 - target150;
    const double eDark = 1.0 / 256.0 - target150;
    // K 158 gives (159 - 151) / 256 = 1/32 and K 142 gives -1/32, so both band edges count as
    // inside the band.
    const Case cases[] = {
        {"K 200 over target 150", {30000, 30000, 0, 0}, 200, 256, target150, false,
         3000 * e200, 3000 * e200, uint16_t(30000 + 6000 * e200), true, 1},
        {"K 0 pulls down", {30000, 30000, 0, 0}, 0, 256, target150, false,
         3000 * eDark, 3000 * eDark, uint16_t(30000 + 6000 * eDark), true, 1},
        {"exactly 1/32 above is in band", {100, 100, 0.2, 4}, 158, 256, target150, true, 0, 0, 0, false, 4},
        {"exactly 1/32 below is in band", {100, 100, 0.2, 4}, 142, 256, target150, true, 0, 0, 0, false, 4},
        {"tenth correction with e 0.5 reduces P and D", {1000, 1000, 0, 9}, 127, 128, 0.5, false,
         500, 500, 2000, true, 10},
        {"eleventh correction is not reduced", {1000, 1000, 0, 10}, 127, 128, 0.5, false,
         1500, 1500, 4000, true, 11},
        {"reduction only for terms above 1000", {1000, 1000, 0.5, 9}, 127, 128, 0.5, false,
         500, 0, 1500, true, 10},
        {"V limited at 65535", {65000, 65000, 0, 0}, 255, 256, target150, false,
         3000 * (1 - target150), 3000 * (1 - target150), 65535, true, 1},
        {"V limited at 0", {300, 300, 0, 0}, 0, 256, target150, false, 3000 * eDark, 3000 * eDark, 0, true, 1},
        {"V at its limit already: nothing to write", {65535, 65535, 0, 0}, 255, 256, target150, false,
         3000 * (1 - target150), 3000 * (1 - target150), 65535, false, 1},
        {"16-bit pixels: T stays (target + 1) / 256", {1000, 1000, 0, 0}, 65535, 65536, target150, false,
         3000 * (1 - target150), 3000 * (1 - target150), uint16_t(1000 + 6000 * (1 - target150)), true, 1},
    };
    for (const Case& c : cases) {
        AgcLoop loop = c.before;
        const AgcStep s = agc_step(loop, c.k, c.buckets, c.target);
        EXPECT_EQ(s.inBand, c.inBand) << c.name;
        EXPECT_NEAR(s.p, c.p, 1e-9) << c.name;
        EXPECT_NEAR(s.d, c.d, 1e-9) << c.name;
        EXPECT_EQ(s.write, c.write) << c.name;
        EXPECT_EQ(loop.corrections, c.corrections) << c.name;
        // A step inside the band leaves the control value and the last error untouched. A step
        // outside it stores the level it wrote and the error it used.
        if (c.inBand) {
            EXPECT_EQ(loop.value, c.before.value) << c.name;
            EXPECT_EQ(loop.lastError, c.before.lastError) << c.name;
        } else {
            EXPECT_EQ(s.level, c.level) << c.name;
            EXPECT_EQ(loop.written, c.level) << c.name;
            EXPECT_EQ(loop.lastError, s.error) << c.name;
        }
    }
}

TEST(AgcLaw, FirstCorrectionOfTheEdgeCaseRaisesVBy1172) {
    AgcLoop loop{1000, 1000, 0, 0};
    const AgcStep s = agc_step(loop, 200, 256, target150);
    // 3000 * 50 / 256 is 585.9 for each term, so V rises by about 1172.
    EXPECT_NEAR(s.p, 586, 1);
    EXPECT_NEAR(s.d, 586, 1);
    EXPECT_NEAR(loop.value - 1000, 1172, 1);
    // agc_settled resets the correction count, so the next run starts again below the
    // tenth-correction reduction.
    agc_settled(loop);
    EXPECT_EQ(loop.corrections, 0);
}
