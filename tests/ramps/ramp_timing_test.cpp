// The timing figures of a ramp on small point arrays: the offset crossing,
// the offset distance, the playing time and the direction rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "errors/err_codes.h"
#include "ramps/ramp_timing.h"

namespace {

struct CrossingCase {
    const char* what;
    std::vector<uint16_t> points;
    int32_t start, end, offset, rising, type;
    double rate_khz;
    int32_t result;
    double seconds;  // expected timeToOffset when the result is 0
};

// Point rate 1 kHz (1 ms a point), camera 1000 Hz: the first frame is at
// ceil(start) ms, so the figures are easy to work by hand.
const CrossingCase kCrossings[] = {
    // Rising through 100 between points 2 (90) and 3 (110): 2.5 ms from 0.
    {"rising, interpolated", {50, 70, 90, 110, 130}, 0, 5, 100, 1, 0, 1.0, NO_ERROR, 0.0025},
    // Window from point 1: first frame at 1 ms.
    {"rising after a late window start", {50, 70, 90, 110, 130}, 1, 5, 100, 1, 0, 1.0, NO_ERROR, 0.0015},
    // Falling through 100 between 120 (point 1) and 80 (point 2): 1.5 ms.
    {"falling, interpolated", {140, 120, 80, 60}, 0, 4, 100, 0, 17, 1.0, NO_ERROR, 0.0015},
    // At or above already at the first point: there is nothing before it.
    {"crossing at the first point", {150, 160}, 0, 2, 100, 1, 0, 1.0, NO_ERROR, 0.0},
    // Exactly on the offset at point 2: the crossing is there.
    {"point on the offset", {80, 90, 100, 110}, 0, 4, 100, 1, 0, 1.0, NO_ERROR, 0.002},
    // Half the rate: every figure doubles.
    {"half the point rate", {50, 70, 90, 110, 130}, 0, 5, 100, 1, 0, 0.5, NO_ERROR, 0.005},
    {"never reaches the offset", {140, 130, 120}, 0, 3, 100, 0, 0, 1.0, ERR_CORRUPT_RAMP_FILE, 0},
    {"crossing only outside the window", {50, 70, 90, 110}, 0, 3, 100, 1, 0, 1.0, ERR_CORRUPT_RAMP_FILE, 0},
    {"window past the points", {50, 70, 90, 110}, 0, 5, 100, 1, 0, 1.0, ERR_CORRUPT_RAMP_FILE, 0},
    {"window starting before the points", {50, 70, 90, 110}, -1, 4, 100, 1, 0, 1.0, ERR_CORRUPT_RAMP_FILE, 0},
    {"empty window", {50, 70, 90, 110}, 2, 2, 100, 1, 0, 1.0, ERR_CORRUPT_RAMP_FILE, 0},
    {"PMI ramp", {50, 70, 90, 110}, 0, 4, 100, 1, 3, 1.0, ERR_INVALID_PARAM, 0},
    {"no point rate", {50, 70, 90, 110}, 0, 4, 100, 1, 0, 0.0, ERR_INVALID_PARAM, 0},
};

TEST(RampTiming, OffsetCrossing) {
    for (const CrossingCase& c : kCrossings) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> points = c.points;
        rr_ramp_t ramp{};
        ramp.points = points.data();
        ramp.hdr.nPoints = static_cast<int32_t>(points.size());
        ramp.hdr.trigStartAddr = c.start;
        ramp.hdr.trigEndAddr = c.end;
        ramp.hdr.offset = c.offset;
        ramp.hdr.rampRising = c.rising;
        ramp.hdr.rampType = c.type;
        ramp.hdr.cameraRate = 1000.0f;
        ramp.timeToOffset = -1;
        EXPECT_EQ(rr_calc_time_til_offset_crossing(&ramp, c.rate_khz), c.result);
        if (c.result == NO_ERROR) {
            EXPECT_NEAR(ramp.timeToOffset, c.seconds, 1e-12);
        } else {
            EXPECT_EQ(ramp.timeToOffset, -1);
        }
    }
    rr_ramp_t bare{};
    EXPECT_EQ(rr_calc_time_til_offset_crossing(nullptr, 1.0), ERR_NO_RAMP_INFO);
    EXPECT_EQ(rr_calc_time_til_offset_crossing(&bare, 1.0), ERR_NO_RAMP_INFO);
}

TEST(RampTiming, OffsetDistance) {
    rr_ramp_t ramp{};
    ramp.hdr.rampType = RR_RAMP_SWLI;
    ramp.timeToOffset = 0.5;
    ramp.hdr.rampSlope = 80.0f;
    ramp.hdr.cameraRate = 25.0f;
    double distance = 0;
    ASSERT_EQ(rr_get_offset_distance(&ramp, &distance), NO_ERROR);
    EXPECT_DOUBLE_EQ(distance, 1.0);
    EXPECT_EQ(rr_get_offset_distance(&ramp, nullptr), ERR_INVALID_PARAM);
    ramp.hdr.rampType = 5;
    EXPECT_EQ(rr_get_offset_distance(&ramp, &distance), ERR_INVALID_PARAM);
    EXPECT_EQ(rr_get_offset_distance(nullptr, &distance), ERR_NO_RAMP_INFO);
}

TEST(RampTiming, PlayingTime) {
    const struct {
        int32_t points;
        float clock_khz;
        int32_t update_rate, board, ms;
    } cases[] = {
        {1000, 4.0f, 0, 1, 250},   {1001, 4.0f, 0, 1, 250},  {1002, 4.0f, 0, 1, 251},  // 250.5 rounds up
        {100, 4.0f, 3, 3, 100},    {100, 4.0f, 3, 6, 100},   {100, 4.0f, 3, 7, 25},     // (updateRate + 1) on 3 and 6
        {1, 100.0f, 0, 1, 1},      {0, 4.0f, 0, 1, 1},       {100, 0.0f, 0, 1, 1},      // at least 1
    };
    for (const auto& c : cases) {
        rr_ramp_hdr_t h{};
        h.nPoints = c.points;
        h.sampleClkFreq = c.clock_khz;
        h.updateRate = c.update_rate;
        h.instrBdType = c.board;
        EXPECT_EQ(rr_ramp_duration_ms(h), c.ms) << c.points << " at " << c.clock_khz << " on board " << c.board;
    }
}

TEST(RampTiming, Direction) {
    const struct {
        int32_t system, polarity, rising, direction;
    } cases[] = {
        {22, 0, 1, 1}, {28, 1, 1, 1}, {31, 0, 1, 1}, {34, 0, 1, 1},  // positive systems, rising
        {5, 0, 1, 2},  {23, 1, 1, 2},                                 // others
        {22, -1, 1, 2}, {5, -1, 1, 1},                                // polarity -1 turns it
        {22, 0, 0, 2}, {5, 0, 0, 1},                                  // a falling ramp turns it
        {22, -1, 0, 1}, {5, -1, 0, 2},                                // both
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rr_ramp_direction(c.system, c.polarity, c.rising), c.direction)
            << c.system << " " << c.polarity << " " << c.rising;
    }
}

}  // namespace
