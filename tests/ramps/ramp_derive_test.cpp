// Derived ramps: the resampling compared value for value with a hand
// computation, the re-timing, and every refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "errors/err_codes.h"
#include "ramps/set/ramp_loader.h"
#include "support/test_support.h"
#include "util/memhooks.h"

namespace {

using testing_support::CaptureMessages;

// 14 points, trigger window 2..10, offset 100: the example worked by hand
// below. Halving the scan keeps the middle half of the window (4..8).
const std::vector<uint16_t> k_base_points = {70, 80, 88, 94, 97, 100, 103, 106, 112, 118, 124, 130, 133, 136};

struct Base {
    Base() {
        ramp.hdr.rampType = RR_RAMP_SWLI;
        ramp.hdr.nPoints = static_cast<int32_t>(points.size());
        ramp.hdr.trigStartAddr = 2;
        ramp.hdr.trigEndAddr = 10;
        ramp.hdr.offset = 100;
        ramp.hdr.scanLen = 10;
        ramp.hdr.rampSlope = 81;
        ramp.hdr.cameraRate = 25;
        ramp.hdr.sampleClkFreq = 2.5f;
        ramp.hdr.compGain = 1;
        ramp.hdr.adcMin = 100;
        ramp.hdr.adcMax = 1000;
        ramp.hdr.adcFirst = 200;
        ramp.hdr.adcMid = 500;
        ramp.hdr.adcLast = 900;
        ramp.points = points.data();
    }
    std::vector<uint16_t> points = k_base_points;
    rr_ramp_t ramp{};
};

rr_ramp_cfg_t swli_entry(float scan_len, float slope = 81) {
    rr_ramp_cfg_t e{};
    e.rampType = RR_RAMP_SWLI;
    e.fileName[0] = '+';
    e.scanLen = scan_len;
    e.cameraRate = 25;
    e.fringesPerFrame = 0.25f;
    e.rampSlope = slope;
    e.scanCal = 1.0f;
    return e;
}

// Owns the derived ramp's points.
struct Derived {
    ~Derived() {
        if (ramp.points != nullptr) gl_mem_free(ramp.points);
    }
    rr_ramp_t ramp{};
};

// Worked by hand: w = 0.5, s1 = 2 + 2 = 4, e1 = 2 + 6 = 8.
// Lead-in: r = (88 - 100) / (97 - 100) = 4; Q0 = trunc(-30 / 4) + 100 = 93,
// Q1 = trunc(-20 / 4) + 100 = 95.
// Stretch: tail 4, e = (14 - 2) / (8 + 4 - 4) = 1.5, one value per step and
// an extra one (the mean of the last two) every second step. From v = 97:
// i=4 step 2: 97; i=5 step 2: 99; i=6 step 2: 101, extra floor((101+103)/2)
// = 102; i=7 step 4: 105; i=8 step 4: 109, extra 111; i=9 step 4: 117;
// i=10 step 4: 121, extra 123; i=11 step 2: 129; the carry left (1.0 >
// 0.5) writes 131.
TEST(RampDerive, HalfScanMatchesTheHandComputation) {
    Base base;
    Derived d;
    ASSERT_EQ(rr_derive_ramp(swli_entry(5), base.ramp, d.ramp), NO_ERROR);
    const std::vector<uint16_t> expected = {93, 95, 97, 99, 101, 102, 105, 109, 111, 117, 121, 123, 129, 131};
    EXPECT_EQ(std::vector<uint16_t>(d.ramp.points, d.ramp.points + 14), expected);
    EXPECT_EQ(d.ramp.hdr.scanLen, 5.0f);
    EXPECT_EQ(d.ramp.hdr.sampleClkFreq, 3.75f);  // 2.5 x 1.5, speed unchanged
    EXPECT_EQ(d.ramp.hdr.updateRate, 64469);     // 65536 - 4000 / 3.75 = 64469.33
    EXPECT_EQ(d.ramp.hdr.nBuckets, 0);           // 25 x 8 / 3750
    EXPECT_EQ(base.points, k_base_points) << "the base is not touched";
}

// Same scan length: the base's points; the speed ratio re-times the ramp
// and, with the compensation filter on, adjusts its gain and ADC limits.
TEST(RampDerive, SpeedRatioRetimes) {
    const struct {
        float slope;
        int32_t comp_filter;
        float clock;
        int32_t update_rate;
        int32_t comp_gain;
        int32_t adc_min;
    } cases[] = {
        {81, 0, 2.5f, 63936, 1, 100},       // ratio 1
        {162, 1, 5.0f, 64736, 1, 200},      // ratio 2: gain kept
        {324, 1, 10.0f, 65136, 0, 400},     // ratio 4: gain down
        {20.25f, 1, 0.625f, 59136, 2, 25},  // ratio 0.25: gain up
        {324, 0, 10.0f, 65136, 1, 100},     // filter off: nothing adjusted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slope);
        Base base;
        base.ramp.hdr.compFilter = c.comp_filter;
        Derived d;
        ASSERT_EQ(rr_derive_ramp(swli_entry(10, c.slope), base.ramp, d.ramp), NO_ERROR);
        EXPECT_EQ(std::memcmp(d.ramp.points, k_base_points.data(), k_base_points.size() * 2), 0);
        EXPECT_EQ(d.ramp.hdr.sampleClkFreq, c.clock);
        EXPECT_EQ(d.ramp.hdr.updateRate, c.update_rate);
        EXPECT_EQ(d.ramp.hdr.compGain, c.comp_gain);
        EXPECT_EQ(d.ramp.hdr.adcMin, c.adc_min);
        EXPECT_EQ(d.ramp.hdr.rampSlope, c.slope);
    }
}

TEST(RampDerive, Refusals) {
    const struct {
        const char* what;
        void (*change)(rr_ramp_cfg_t&, rr_ramp_t&);
        int32_t result;
        const char* message;
    } cases[] = {
        {"PMI entry", [](rr_ramp_cfg_t& e, rr_ramp_t&) { e.rampType = 1; }, ERR_INVALID_PARAM,
         "Error: derived ramp must be type SWLI or BTW\n"},
        {"longer scan", [](rr_ramp_cfg_t& e, rr_ramp_t&) { e.scanLen = 11; }, ERR_PARAM_OUT_OF_RANGE,
         "Error: derived ramp must have smaller scan length\n"},
        {"fringes not in quarters", [](rr_ramp_cfg_t& e, rr_ramp_t&) { e.fringesPerFrame = 0.3f; },
         ERR_INVALID_PARAM, "Error: fringesPerFrame = 0.3 is invalid for derived ramp\n"},
        {"BTW without magnification", [](rr_ramp_cfg_t& e, rr_ramp_t&) { e.rampType = RR_RAMP_BTW; },
         ERR_INVALID_PARAM, "Error: BTW ramp must specify an objective mag\n"},
        {"sample clock too low", [](rr_ramp_cfg_t& e, rr_ramp_t&) { e.rampSlope = 0.01f; }, ERR_INVALID_PARAM,
         "Error: sampleClkFreq = 0.000308642 KHz is too low\n"},
        {"base of another type", [](rr_ramp_cfg_t&, rr_ramp_t& b) { b.hdr.rampType = RR_RAMP_BTW; },
         ERR_INVALID_PARAM, ""},
        {"base without points", [](rr_ramp_cfg_t&, rr_ramp_t& b) { b.points = nullptr; }, ERR_INVALID_PARAM, ""},
        // Sound limits: no division by zero, no clock of 0, no window
        // outside the points.
        {"base without slope", [](rr_ramp_cfg_t&, rr_ramp_t& b) { b.hdr.rampSlope = 0; }, ERR_INVALID_PARAM, ""},
        {"base without sample clock", [](rr_ramp_cfg_t&, rr_ramp_t& b) { b.hdr.sampleClkFreq = 0; },
         ERR_INVALID_PARAM, ""},
        {"negative sample clock", [](rr_ramp_cfg_t&, rr_ramp_t& b) { b.hdr.sampleClkFreq = -2.5f; },
         ERR_INVALID_PARAM, ""},
        {"window past the points", [](rr_ramp_cfg_t& e, rr_ramp_t& b) { e.scanLen = 5, b.hdr.trigEndAddr = 15; },
         ERR_CORRUPT_RAMP_FILE, ""},
        {"window before the points", [](rr_ramp_cfg_t& e, rr_ramp_t& b) { e.scanLen = 5, b.hdr.trigStartAddr = -1; },
         ERR_CORRUPT_RAMP_FILE, ""},
        {"empty window", [](rr_ramp_cfg_t& e, rr_ramp_t& b) { e.scanLen = 5, b.hdr.trigStartAddr = 10; },
         ERR_CORRUPT_RAMP_FILE, ""},
        {"lead-in ratio of zero", [](rr_ramp_cfg_t& e, rr_ramp_t& b) { e.scanLen = 5, b.points[2] = 100; },
         ERR_INVALID_PARAM, ""},
        {"lead-in dividing by zero", [](rr_ramp_cfg_t& e, rr_ramp_t& b) { e.scanLen = 5, b.points[4] = 100; },
         ERR_INVALID_PARAM, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Base base;
        rr_ramp_cfg_t entry = swli_entry(10);
        c.change(entry, base.ramp);
        Derived d;
        CaptureMessages messages;
        EXPECT_EQ(rr_derive_ramp(entry, base.ramp, d.ramp), c.result);
        EXPECT_EQ(messages.text(), c.message);
        EXPECT_EQ(d.ramp.points, nullptr);
    }
    Base base;
    Derived d;
    uint16_t held[1];
    d.ramp.points = held;
    EXPECT_EQ(rr_derive_ramp(swli_entry(5), base.ramp, d.ramp), ERR_INVALID_PARAM) << "a ramp that holds points";
    d.ramp.points = nullptr;
}

// Any window and scan length: the resampler reads and writes only inside
// its arrays (sized exactly, so the address sanitizer sees any overrun).
TEST(RampResample, StaysInsideItsArrays) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        const int32_t count = 2 + static_cast<int32_t>(random() % 60);
        const int32_t start = static_cast<int32_t>(random() % static_cast<uint32_t>(count - 1));
        const int32_t end = start + 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(count - start));
        auto* in = static_cast<uint16_t*>(gl_mem_alloc(static_cast<size_t>(count) * 2));
        auto* out = static_cast<uint16_t*>(gl_mem_calloc(static_cast<size_t>(count), 2));
        for (int32_t i = 0; i < count; ++i) in[i] = static_cast<uint16_t>(random());
        rr_ramp_t base{};
        base.points = in;
        base.hdr.nPoints = count;
        base.hdr.trigStartAddr = start;
        base.hdr.trigEndAddr = end;
        base.hdr.offset = static_cast<int32_t>(random() % 65536);
        base.hdr.scanLen = 10;
        base.hdr.sampleClkFreq = 2.5f;
        rr_ramp_t derived = base;
        derived.points = out;
        const double scan = 0.05 + (random() % 1000) / 1000.0 * 9.95;
        const int32_t err = rr_resample_ramp(scan, base, derived);
        EXPECT_TRUE(err == NO_ERROR || err == ERR_INVALID_PARAM) << err;
        gl_mem_free(in);
        gl_mem_free(out);
    }
}

}  // namespace
