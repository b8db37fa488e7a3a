// The simulated world's pure parts: the fringe frame formula against pixels
// worked out by hand, and the world and state texts as the simulators read
// and write them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "sim/world/fringe_frame.h"
#include "sim/world/world_text.h"

namespace {

using kelm::sim::FringeFrame;
using kelm::sim::fringe_value;
using kelm::sim::surface_waves;

constexpr double kPi = std::numbers::pi;

// A 3 x 3 mode puts u and v at -1, 0 and 1. Along u = 0 the sine term
// vanishes: w(1, 0) = -0.3 + 1.2 = 0.9, w(1, 1) = 0, w(1, 2) = 0.3 + 1.2 = 1.5.
// I = round((2^B - 1) (L / 100) (1 + gamma cos(2 pi w + delta)) / 2).
TEST(FringeFrame, PixelsWorkedOutByHand) {
    struct Case {
        int32_t c, r;
        int32_t bits;
        double light, modulation, phase;
        uint32_t value;
        const char* why;
    };
    const Case cases[] = {
        {1, 1, 8, 100, 0.7, 0, 217, "255 * 1.7 / 2 = 216.75"},
        {1, 0, 8, 100, 0.7, 0, 200, "cos(1.8 pi) = 0.809017: 255 * 1.566312 / 2 = 199.70"},
        {1, 2, 8, 100, 0.7, 0, 38, "cos(3 pi) = -1: 255 * 0.3 / 2 = 38.25"},
        {1, 1, 8, 50, 0.7, 0, 108, "half the light: 108.375"},
        {1, 1, 8, 100, 0.7, kPi / 2, 128, "a quarter-wave shift: 127.5 rounds up"},
        {1, 1, 8, 100, 1.0, kPi, 0, "full contrast, half a wave: dark"},
        {1, 1, 8, 100, 1.0, 0, 255, "full contrast: the top"},
        {1, 2, 12, 100, 0.7, 0, 614, "4095 * 0.3 / 2 = 614.25"},
        {1, 1, 12, 100, 0.7, 0, 3481, "4095 * 1.7 / 2 = 3480.75"},
        {1, 0, 16, 100, 0.7, 0, 51324, "65535 * 1.566312 / 2 = 51324.13"},
        // u = v = -1: w = -1.1 + 2.4 + 0.05 sin(-3) cos(-2) = 1.3 + 0.05 * 0.058727 = 1.302936;
        // cos(2 pi 0.302936) = -0.326578: 255 * 0.771395 / 2 = 98.36.
        {0, 0, 8, 100, 0.7, 0, 98, "a corner, with the sine term"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FringeFrame f;
        f.width = 3;
        f.height = 3;
        f.bits = c.bits;
        f.lightPercent = c.light;
        f.modulation = c.modulation;
        f.phase = c.phase;
        EXPECT_EQ(fringe_value(f, c.c, c.r), c.value);
    }
    EXPECT_NEAR(surface_waves(0, 0, 3, 3), 1.302936, 1e-6);
    EXPECT_NEAR(surface_waves(2, 2, 3, 3), 0.8 + 0.3 + 2.4 + 0.05 * std::sin(3.0) * std::cos(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(surface_waves(0, 0, 1, 1), 0.0) << "a mode one pixel wide and high: u = v = 0";
}

// The phase steps only once a ramp has started, by k steps for frame k.
TEST(FringeFrame, WorldFramePhaseFollowsTheRamp) {
    kelm::sim::WorldSetup setup;
    kelm::sim::WorldState state;
    state.lightPercent = 40;
    auto f = kelm::sim::world_frame(setup, state, 640, 480, 8, 3);
    EXPECT_EQ(f.phase, 0.0);
    EXPECT_EQ(f.lightPercent, 40.0);
    EXPECT_EQ(f.modulation, 0.7);
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    state.rampStarts = 1;
    setup.phaseStepDegrees = 90;
    EXPECT_NEAR(kelm::sim::world_frame(setup, state, 640, 480, 8, 2).phase, kPi, 1e-12);
    EXPECT_EQ(kelm::sim::world_frame(setup, state, 640, 480, 8, 0).phase, 0.0);
}

TEST(WorldText, WorldFileKeysCommentsAndDefaults) {
    const auto w = kelm::sim::parse_world(
        "# the world\n"
        "state /tmp/a folder/world-state.txt \r\n"
        "phase_step_degrees 45\n"
        "modulation\t0.5\n"
        "unknown 3\n");
    EXPECT_EQ(w.statePath, "/tmp/a folder/world-state.txt");
    EXPECT_EQ(w.phaseStepDegrees, 45.0);
    EXPECT_EQ(w.modulation, 0.5);

    // Values out of range or not numbers leave the defaults.
    const auto d = kelm::sim::parse_world("modulation 1.5\nphase_step_degrees nan\nphase_step_degrees 90x\nstate\n");
    EXPECT_EQ(d.statePath, "");
    EXPECT_EQ(d.phaseStepDegrees, 90.0);
    EXPECT_EQ(d.modulation, 0.7);
}

TEST(WorldText, StateTextReadsBack) {
    const struct {
        const char* text;
        double light;
        uint32_t starts;
    } cases[] = {
        {"", 100, 0},
        {"light_percent 50.34\nramp_starts 2\n", 50.34, 2},
        {"ramp_starts 7", 100, 7},
        {"light_percent 101\nramp_starts -1\n", 100, 0},
        {"light_percent 0\nlight_percent 12.5\n", 12.5, 0},
        {"# nothing\nlight_percent\n", 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto s = kelm::sim::parse_world_state(c.text);
        EXPECT_EQ(s.lightPercent, c.light);
        EXPECT_EQ(s.rampStarts, c.starts);
    }
    kelm::sim::WorldState s;
    s.lightPercent = 33.333;
    s.rampStarts = 4;
    EXPECT_EQ(kelm::sim::world_state_text(s), "light_percent 33.33\nramp_starts 4\n");
    const auto back = kelm::sim::parse_world_state(kelm::sim::world_state_text(s));
    EXPECT_EQ(back.lightPercent, 33.33);
    EXPECT_EQ(back.rampStarts, 4u);
}

// kelm-virtual writes the world file with the reader's own defaults.
TEST(WorldText, WorldFileReadsBack) {
    const auto text = kelm::sim::world_text(kelm::sim::WorldSetup{"/tmp/kelm-virtual-x/world-state.txt"});
    EXPECT_EQ(text, "state /tmp/kelm-virtual-x/world-state.txt\nphase_step_degrees 90\nmodulation 0.7\n");
    const auto back = kelm::sim::parse_world(text);
    EXPECT_EQ(back.statePath, "/tmp/kelm-virtual-x/world-state.txt");
    EXPECT_EQ(back.phaseStepDegrees, 90.0);
    EXPECT_EQ(back.modulation, 0.7);
}

}  // namespace
