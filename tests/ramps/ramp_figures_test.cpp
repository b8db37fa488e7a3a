// The figures the loader gives each ramp, per board and system type: the
// point rate of the offset crossing (or the digital controller's rule),
// sort key, gain, direction and signed offset distance.
#include <gtest/gtest.h>

#include <cstring>

#include "calibration/cal_subrecords_alloc.h"
#include "calibration/sb_release.h"
#include "errors/err_codes.h"
#include "ramps/set/ramp_loader.h"
#include "ramps/ramp_set_support.h"
#include "ramps/ramp_timing.h"
#include "util/memhooks.h"

namespace {

using namespace ramp_set_test;

// One table row: board, PIFOC record type, system type and polarity configure the instrument, and
// spec builds the ramp. A positive rate_khz is fed to rr_calc_time_til_offset_crossing to get the
// expected time, while 0 selects the formula in the test body.
struct FigureCase {
    const char* what;
    int32_t board;
    int32_t pifoc_type;  // -1: no PIFOC record
    int32_t system_type;
    int32_t polarity;
    RampSpec spec;
    double rate_khz;  // 0: the digital controller's rule
    double sort_key;
    int32_t direction;
};

// Default spec with rising cleared, to show that a falling ramp flips the direction.
RampSpec falling() {
    RampSpec s;
    s.rising = false;
    return s;
}
// Default spec as BTW, whose sort key is its scan length alone (20 once board 7 doubles it).
RampSpec btw() {
    RampSpec s;
    s.type = RR_RAMP_BTW;
    return s;
}

// Scan-ramp sort keys follow scan length minus 64 × slope / 1000. For example, 10 - 64 × 81 / 1000
// = 4.816, and board 7 doubles both length and slope.
const FigureCase k_cases[] = {
    {"serial board: rate from the update rate", 1, -1, 1, 0, RampSpec{}, 2.5, 10 - 5.184, 2},
    {"board 5 like the serial boards", 5, 0, 1, 0, RampSpec{}, 2.5, 10 - 5.184, 2},
    {"CAN: the header's sample clock", 8, -1, 1, 0, RampSpec{}, 4.0, 10 - 5.184, 2},
    {"CAN, PIFOC type 0: sample clock", 8, 0, 1, 0, RampSpec{}, 4.0, 10 - 5.184, 2},
    {"CAN with a digital controller", 8, 2, 1, 0, RampSpec{}, 0, 10 - 5.184, 2},
    {"board 7 doubles length and slope", 7, -1, 1, 0, RampSpec{}, 2.5, 20 - 64 * 162 / 1000.0, 2},
    {"BTW sorts by length", 7, -1, 1, 0, btw(), 2.5, 20, 2},
    {"system 22 moves positively", 1, -1, 22, 0, RampSpec{}, 2.5, 10 - 5.184, 1},
    {"PIFOC polarity -1 turns it", 1, -1, 22, -1, RampSpec{}, 2.5, 10 - 5.184, 2},
    {"falling ramp turns it", 1, -1, 1, 0, falling(), 2.5, 10 - 5.184, 1},
    {"polarity and falling", 1, -1, 34, -1, falling(), 2.5, 10 - 5.184, 1},
};

// TearDown releases the sub-records that sb_need_pifoc_info may have attached to si.
class RampFigures : public ::testing::TestWithParam<FigureCase> {
protected:
    void TearDown() override { sb_release(&si); }
    SystemInfo si{};
};

// The sample clock is forced to 4.0 kHz so CAN rows can be told apart from the 2.5 kHz that serial
// boards derive from the update rate. The points are copied into a gl_mem_alloc array.
rr_ramp_t& add_ramp(RampDraft& draft, const RampSpec& spec) {
    rr_ramp_t& ramp = draft.add();
    ramp.hdr = header_of(spec);
    ramp.hdr.sampleClkFreq = 4.0f;
    const auto points = points_of(spec);
    ramp.points = static_cast<uint16_t*>(gl_mem_alloc(points.size() * 2));
    std::memcpy(ramp.points, points.data(), points.size() * 2);
    return ramp;
}

TEST_P(RampFigures, ScanRamp) {
    const FigureCase& c = GetParam();
    si.instrBdType = c.board;
    si.systemType = c.system_type;
    si.pifocPolarity = c.polarity;
    // A PIFOC record exists only when pifoc_type is non-negative.
    if (c.pifoc_type >= 0) sb_need_pifoc_info(si)->type = c.pifoc_type;
    RampLoadContext ctx;
    ctx.instrument = &si;
    RampDraft draft;
    rr_ramp_t& ramp = add_ramp(draft, c.spec);
    // Slot 3 is set so the test can see rr_set_ramp_figures reset it to 0xFF.
    ramp.instrSlot = 3;
    ASSERT_EQ(rr_set_ramp_figures(ctx, draft), NO_ERROR);

    rr_ramp_t expected = ramp;
    if (c.rate_khz > 0) {
        ASSERT_EQ(rr_calc_time_til_offset_crossing(&expected, c.rate_khz), NO_ERROR);
    } else {
        // With the defaults, 10 / 2 / 0.081 / 25 = 2.469.
        expected.timeToOffset = 10 / 2.0 / (81 / 1000.0) / 25;
    }
    EXPECT_DOUBLE_EQ(ramp.timeToOffset, expected.timeToOffset);
    EXPECT_NEAR(ramp.sortKey, c.sort_key, 1e-6);
    EXPECT_EQ(ramp.direction, c.direction);
    // Time × slope × camera rate / 1000. Under the digital rule this is 2.469 × 81 × 25 / 1000 =
    // 5, half the scan length. Only direction 1 keeps the sign positive.
    const double distance = expected.timeToOffset * 81 * 25 / 1000;
    EXPECT_DOUBLE_EQ(ramp.offsetDistance, c.direction == 1 ? distance : -distance);
    EXPECT_EQ(ramp.durationMs, rr_ramp_duration_ms(ramp.hdr));
    EXPECT_EQ(ramp.instrSlot, 0xFF);
    // A scan ramp counts once, under either swli or btw.
    EXPECT_EQ(draft.counts.swli + draft.counts.btw, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RampFigures, ::testing::ValuesIn(k_cases),
                         testing_support::named_by([](const FigureCase& c) { return c.what; }));

TEST(RampFiguresPmi, GainAndSortKey) {
    const struct {
        int32_t gain_default;
        int32_t gain;
    } cases[] = {{1000, 1000}, {1, 1}, {4095, 4095}, {0, 2048}, {4096, 2048}, {-5, 2048}};
    SystemInfo si{};
    si.instrBdType = 1;
    RampLoadContext ctx;
    ctx.instrument = &si;
    for (const auto& c : cases) {
        RampDraft draft;
        RampSpec spec = pmi_spec();
        spec.nBuckets = 7;
        rr_ramp_t& ramp = add_ramp(draft, spec);
        ramp.hdr.rampGainDflt = c.gain_default;
        ASSERT_EQ(rr_set_ramp_figures(ctx, draft), NO_ERROR);
        EXPECT_EQ(ramp.gain, c.gain) << c.gain_default;
        EXPECT_DOUBLE_EQ(ramp.sortKey, 0.07);
        EXPECT_EQ(draft.counts.pmi, 1);
    }
}

// An instrument that takes external profile ramps keeps every slot.
TEST(RampFiguresSlots, ExternalProfileInstrumentKeepsSlots) {
    SystemInfo si{};
    si.instrBdType = 8;
    sb_need_pifoc_info(si)->type = 1;
    RampLoadContext ctx;
    ctx.instrument = &si;
    // With external profiles, board 8 and PIFOC type 1, slot 5 survives instead of being reset to
    // 0xFF.
    ctx.takesExtProfiles = true;
    RampDraft draft;
    add_ramp(draft, RampSpec{}).instrSlot = 5;
    ASSERT_EQ(rr_set_ramp_figures(ctx, draft), NO_ERROR);
    EXPECT_EQ(draft.ramps[0].instrSlot, 5);
    sb_release(&si);
}

}  // namespace
