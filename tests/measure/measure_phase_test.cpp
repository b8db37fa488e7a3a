// The instrument program's phase maths on frames made by the fringe formula
// of the simulated world: I = round(F (L/100) (1 + gamma cos(2 pi w + k pi/2)) / 2),
// clamped to 0 .. F, for frame k of surface w (waves) at full scale F.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "phase_stepping.h"
#include "phase_unwrap.h"

namespace {

using measure::FiveFrames;
using Surface = std::function<double(double u, double v)>;  // waves at u, v in [-1, 1]

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

double made_up(double u, double v) {
    return 0.8 * u + 0.3 * v + 1.2 * (u * u + v * v) + 0.05 * std::sin(3.0 * u) * std::cos(2.0 * v);
}

double u_of(int32_t c) { return 2.0 * c / (kWidth - 1) - 1.0; }
double v_of(int32_t r) { return 2.0 * r / (kHeight - 1) - 1.0; }

std::vector<uint16_t> frames_of(const Surface& w, double light, double gamma, uint32_t full_scale) {
    const size_t plane = size_t{kWidth} * kHeight;
    std::vector<uint16_t> values(plane * measure::kHariharanFrames);
    for (int32_t k = 0; k < measure::kHariharanFrames; ++k)
        for (int32_t r = 0; r < kHeight; ++r)
            for (int32_t c = 0; c < kWidth; ++c) {
                const double i = full_scale * (light / 100) *
                                 (1 + gamma * std::cos(kTwoPi * w(u_of(c), v_of(r)) + k * std::numbers::pi / 2)) / 2;
                values[k * plane + size_t(r) * kWidth + size_t(c)] =
                    static_cast<uint16_t>(std::clamp(std::round(i), 0.0, double(full_scale)));
            }
    return values;
}

struct Case {
    const char* what;
    Surface surface;
    double light;  // percent; above 100 clips the brightest frames
    double gamma;
    uint32_t full_scale;
    bool has_data;  // every point, else none (or, clipped, not the clipped ones)
};

class HariharanPhase : public testing::TestWithParam<Case> {};

// The unwrapped map equals 2 pi w up to one constant, within the rounding
// of the camera's values; points without fringes have no data.
TEST_P(HariharanPhase, GivesTheSurfaceUpToPiston) {
    const Case& c = GetParam();
    const std::vector<uint16_t> values = frames_of(c.surface, c.light, c.gamma, c.full_scale);
    const std::vector<double> wrapped = measure::hariharan_phase(FiveFrames{values, kWidth, kHeight, c.full_scale});
    ASSERT_EQ(wrapped.size(), size_t{kWidth} * kHeight);
    const std::vector<double> phase = measure::unwrap_phase(wrapped, kWidth, kHeight);
    ASSERT_EQ(phase.size(), wrapped.size());
    if (!c.has_data) {
        EXPECT_TRUE(std::all_of(phase.begin(), phase.end(), [](double p) { return std::isnan(p); }));
        EXPECT_TRUE(std::all_of(wrapped.begin(), wrapped.end(), [](double p) { return std::isnan(p); }));
        return;
    }
    // The formula gives the middle frame's phase: the surface's plus pi.
    double piston = std::nan("");
    int32_t with_data = 0;
    for (int32_t r = 0; r < kHeight; ++r)
        for (int32_t col = 0; col < kWidth; ++col) {
            const double p = phase[size_t(r) * kWidth + size_t(col)];
            if (std::isnan(p)) continue;
            ++with_data;
            const double difference = p - kTwoPi * c.surface(u_of(col), v_of(r));
            if (std::isnan(piston)) piston = difference;
            // 0.01 wave: 8-bit rounding at 35 % modulation stays far below.
            // Clipped frames cut the map into regions, each true up to
            // whole waves; one region holds every point otherwise.
            if (c.light > 100) {
                ASSERT_NEAR(std::remainder(difference - piston, kTwoPi), 0.0, kTwoPi * 0.01) << col << ", " << r;
            } else {
                ASSERT_NEAR(difference, piston, kTwoPi * 0.01) << col << ", " << r;
            }
        }
    EXPECT_NEAR(std::remainder(piston - std::numbers::pi, kTwoPi), 0.0, kTwoPi * 0.01);
    if (c.light <= 100) {
        EXPECT_EQ(with_data, kWidth * kHeight);
    } else {
        EXPECT_GT(with_data, 0);
        EXPECT_LT(with_data, kWidth * kHeight);
    }
}

// Light and contrast as the simulated world gives them (80 %, 0.7), 8 and
// 12 bits; too dark, no fringes, and clipped frames.
INSTANTIATE_TEST_SUITE_P(
    Frames, HariharanPhase,
    testing::Values(Case{"flat", [](double, double) { return 0.3; }, 80, 0.7, 255, true},
                    Case{"tilted", [](double u, double v) { return 2.0 * u - 1.5 * v; }, 80, 0.7, 255, true},
                    Case{"made-up surface", made_up, 80, 0.7, 255, true},
                    Case{"made-up surface, 12 bits", made_up, 80, 0.7, 4095, true},
                    Case{"made-up surface, dim light", made_up, 10, 0.7, 4095, true},
                    Case{"too dark", made_up, 0.5, 0.7, 255, false},
                    Case{"black", made_up, 0, 0.7, 255, false},
                    Case{"no fringes", made_up, 80, 0.0, 255, false},
                    Case{"faint fringes", made_up, 80, 0.05, 4095, false},
                    Case{"clipped", made_up, 120, 0.7, 255, true}),
    [](const testing::TestParamInfo<Case>& info) {
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

// A saturated value in any one frame takes the point's data away.
TEST(HariharanPhaseLimits, SaturatedPointsHaveNoData) {
    std::vector<uint16_t> values = frames_of(made_up, 80, 0.7, 255);
    const size_t plane = size_t{kWidth} * kHeight;
    for (int32_t k = 0; k < measure::kHariharanFrames; ++k) values[k * plane + 100 + k] = 255;
    const std::vector<double> wrapped = measure::hariharan_phase(FiveFrames{values, kWidth, kHeight, 255});
    for (size_t p = 0; p < plane; ++p) EXPECT_EQ(std::isnan(wrapped[p]), p >= 100 && p < 105) << p;
}

// Sizes that do not fit the values give nothing.
TEST(HariharanPhaseLimits, MismatchedSizesGiveNothing) {
    const std::vector<uint16_t> values(4 * 5 * measure::kHariharanFrames, 100);
    EXPECT_EQ(measure::hariharan_phase(FiveFrames{values, 4, 5, 255}).size(), 20u);
    EXPECT_TRUE(measure::hariharan_phase(FiveFrames{values, 5, 5, 255}).empty());
    EXPECT_TRUE(measure::hariharan_phase(FiveFrames{values, 0, 5, 255}).empty());
    EXPECT_TRUE(measure::hariharan_phase(FiveFrames{std::span(values).first(99), 4, 5, 255}).empty());
    const std::vector<double> wrapped(20, 0.0);
    EXPECT_TRUE(measure::unwrap_phase(wrapped, 5, 5).empty());
    EXPECT_TRUE(measure::unwrap_phase(wrapped, -4, -5).empty());
}

// Regions cut apart by points without data are each followed from their
// own seed; the points without data stay without.
TEST(PhaseUnwrap, RegionsAndGaps) {
    const int32_t width = 12, height = 3;
    std::vector<double> truth(size_t{width} * height), wrapped(truth.size());
    for (size_t p = 0; p < truth.size(); ++p) {
        truth[p] = 0.9 * static_cast<double>(p % width);  // a tilt of 0.9 rad per column
        wrapped[p] = std::remainder(truth[p], kTwoPi);
    }
    for (int32_t r = 0; r < height; ++r) wrapped[size_t(r) * width + 6] = std::nan("");  // a column without data
    const std::vector<double> phase = measure::unwrap_phase(wrapped, width, height);
    ASSERT_EQ(phase.size(), truth.size());
    for (size_t p = 0; p < truth.size(); ++p) {
        const size_t column = p % width;
        if (column == 6) {
            EXPECT_TRUE(std::isnan(phase[p])) << p;
            continue;
        }
        // Each side is the tilt up to whole waves, the same all over that side.
        const size_t first = p - column + (column < 6 ? 0 : 7);
        EXPECT_NEAR(phase[p] - truth[p], phase[first] - truth[first], 1e-9) << p;
        EXPECT_NEAR(std::remainder(phase[p] - truth[p], kTwoPi), 0.0, 1e-9) << p;
    }
}

// Counts: 4096 per wave, rounded; no data for NaN and beyond 32 bits.
TEST(PhaseUnwrap, Counts) {
    constexpr int32_t kNoData = 2147483640;
    const double values[] = {0.0,   kTwoPi, -kTwoPi / 4, kTwoPi * 1.00012, std::nan(""), kTwoPi * 1e7, -kTwoPi * 1e7,
                             kTwoPi * (kNoData - 1) / 4096.0};
    const int32_t expected[] = {0, 4096, -1024, 4096, kNoData, kNoData, kNoData, kNoData - 1};
    const std::vector<int32_t> counts = measure::phase_counts(values, kNoData);
    ASSERT_EQ(counts.size(), std::size(values));
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], expected[i]) << i;
}

}  // namespace
