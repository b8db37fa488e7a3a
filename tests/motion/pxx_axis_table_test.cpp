// The wrapper library's axis description as a pure function: conversions,
// clamps and the counts that fit 32 bits.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "motion/backends/pxx_axis_table.h"

namespace {

using kelm::pxx_accel_field;
using kelm::pxx_accel_to_library;
using kelm::pxx_counts_of;
using kelm::pxx_fill_axis;
using kelm::pxx_move_counts;
using kelm::pxx_velocity_field;
using kelm::pxx_velocity_to_library;
using kelm::PxxAxisReport;

// Converting a field value to the library's unit and back must return the same integer for each
// sample. The samples span 1 to 32767 for acceleration and 1 to 16383 for velocity.
TEST(PxxAxisTable, SettingsAreTheInversesOfTheReadBack) {
    for (int32_t value : {1, 2, 611, 16383, 32767}) {
        EXPECT_EQ(pxx_accel_field(pxx_accel_to_library(value, 16), 16), value) << value;
    }
    for (int32_t value : {1, 2, 1311, 16383}) {
        EXPECT_EQ(pxx_velocity_field(pxx_velocity_to_library(value, 16), 16), value) << value;
    }
    // Acceleration 1 becomes 977000000 / 16 = 61062500. Velocity 16383 becomes 16383 * 8000000 /
    // 524288 = 249984.7412109375.
    EXPECT_EQ(pxx_accel_to_library(1, 16), 977000000.0 / 16);
    EXPECT_EQ(pxx_velocity_to_library(16383, 16), 16383 * 8000000.0 / (16 * 32768.0));
}

TEST(PxxAxisTable, CountsThatDoNotFitAreNoValue) {
    struct Case {
        double position;
        std::optional<int32_t> counts;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Positions truncate toward zero, so 2147483647.9 gives 2147483647. 2147483648.0,
    // -2147483649.0, 1e10, ±DBL_MAX, NaN and ±infinity give no value.
    const Case cases[] = {
        {0.0, 0},          {12.9, 12},       {-12.9, -12},        {2147483647.9, 2147483647},
        {-2147483648.9, -2147483648}, {2147483648.0, std::nullopt}, {-2147483649.0, std::nullopt},
        {DBL_MAX, std::nullopt},      {-DBL_MAX, std::nullopt},     {nan, std::nullopt},
        {inf, std::nullopt},          {-inf, std::nullopt},         {1e10, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pxx_counts_of(c.position), c.counts) << c.position;
}

TEST(PxxAxisTable, MoveCountsRoundHalfAwayFromZero) {
    // Rounding is half away from zero: 0.5 gives 1 and -0.5 gives -1.
    EXPECT_EQ(pxx_move_counts(0.5, 1.0), 1);
    EXPECT_EQ(pxx_move_counts(-0.5, 1.0), -1);
    EXPECT_EQ(pxx_move_counts(0.49, 1.0), 0);
    EXPECT_EQ(pxx_move_counts(2147483647.4, 1.0), 2147483647);
    // 2147483647.5 rounds to 2147483648, which does not fit, so it gives no value.
    EXPECT_EQ(pxx_move_counts(2147483647.5, 1.0), std::nullopt);
    EXPECT_EQ(pxx_move_counts(1.0, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    // 1e300 * 1e300 overflows to infinity and gives no value, as does a NaN scale.
    EXPECT_EQ(pxx_move_counts(1e300, 1e300), std::nullopt);
}

TEST(PxxAxisTable, AnAxisWithoutLabelKeepsItsFallbackAndStaysInactive) {
    McAxis axis{};
    PxxAxisReport report;
    report.labelRead = false;
    report.nodeId = 4;
    pxx_fill_axis(axis, 0, report);
    // Without a read label, the fallback is the index plus one as a digit ('1' for 0, '8' for 7).
    // The axis stays inactive with motor 0.
    EXPECT_EQ(axis.label, '1');
    EXPECT_EQ(axis.active, 0);
    EXPECT_EQ(axis.motorNum, 0);
    pxx_fill_axis(axis, 7, report);
    EXPECT_EQ(axis.label, '8');
    report.labelRead = true;
    report.label = 'Z';
    report.nodeId = 32767;
    // A read label makes the axis active. Node 32767 is stored as motorNum -32768.
    pxx_fill_axis(axis, 7, report);
    EXPECT_EQ(axis.label, 'Z');
    EXPECT_EQ(axis.active, 1);
    EXPECT_EQ(axis.motorNum, -32768);  // still a node
    EXPECT_EQ(axis.accel, 32767);      // a reported 0: the slow end
    EXPECT_EQ(axis.velocity, 1);
}

}  // namespace
