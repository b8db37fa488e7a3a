/*
 * Turns one axis's library report into table fields, and controller values back into library
 * doubles. Reals are saturated to float, acceleration and velocity are scaled by the axis's
 * velocity scale and then clamped into their field ranges, and positions become 32-bit counts or
 * no value.
 */
#include "motion/backends/pxx_axis_table.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "motion/mc_move_target.h"

namespace kelm {

namespace {

constexpr char kFallbackLabels[] = "123456789abcdefghijk";
constexpr double kAccelFactor = 977000000.0;
constexpr double kVelocityFactor = 8000000.0 / 32768.0;
constexpr double kAccelMax = 32767.0;
constexpr double kVelocityMax = 16383.0;

// q clamped into 1..max, then truncated; `slow` for a q that is not a number.
int16_t clamp_field(double q, double max, int16_t slow) {
    // NaN is tested first because every comparison with it is false, so it would otherwise reach
    // the integer cast.
    if (std::isnan(q)) return slow;
    if (q < 1.0) return 1;
    if (q > max) return static_cast<int16_t>(max);
    return static_cast<int16_t>(q);
}

// Truncated (or rounded) counts that fit 32 bits.
std::optional<int32_t> fit_int32(double whole) {
    // The test is written as a negated range so that NaN, which fails both comparisons, is
    // rejected too; for example, 3e9 gives nothing.
    if (!(whole >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          whole <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
        return std::nullopt;
    }
    return static_cast<int32_t>(whole);
}

}  // namespace

int16_t pxx_accel_field(double reported, int16_t scale) {
    // Example: reported 2000 at scale 16 gives 977000000 / 32000 + 0.5 = 30531.75, so the field is
    // 30531. A reported 0 divides to infinity and saturates at 32767.
    return clamp_field(kAccelFactor / (reported * scale) + 0.5, kAccelMax, static_cast<int16_t>(kAccelMax));
}

int16_t pxx_velocity_field(double reported, int16_t scale) {
    // Example: reported 1000 at scale 16 gives 16000 / 244.140625 + 0.5 = 66.036, so the field is
    // 66.
    return clamp_field(reported * scale / kVelocityFactor + 0.5, kVelocityMax, 1);
}

double pxx_accel_to_library(int32_t value, int16_t scale) {
    return kAccelFactor / (static_cast<double>(value) * scale);
}

double pxx_velocity_to_library(int32_t value, int16_t scale) {
    return static_cast<double>(value) * kVelocityFactor / scale;
}

std::optional<int32_t> pxx_counts_of(double position) {
    if (position == DBL_MAX || !std::isfinite(position)) return std::nullopt;
    // Truncation is toward zero: 12.9 gives 12 and -12.9 gives -12.
    return fit_int32(std::trunc(position));
}

std::optional<int32_t> pxx_move_counts(double units, double counts_per_unit) {
    return mc_move_counts(units, counts_per_unit);
}

float pxx_float_field(double reported) {
    if (std::isnan(reported)) return static_cast<float>(reported);
    // Infinities saturate here as well.
    if (reported > FLT_MAX) return FLT_MAX;
    if (reported < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(reported);
}

void pxx_fill_axis(McAxis& axis, int32_t index, const PxxAxisReport& report) {
    if (!report.labelRead) {
        // The fallback string holds 20 labels, so indexes 0..19 get one. This branch leaves every
        // other field, active included, as it was.
        const bool known = index >= 0 && index < static_cast<int32_t>(sizeof kFallbackLabels - 1);
        axis.label = known ? kFallbackLabels[index] : '?';
        return;
    }
    axis.label = report.label;
    axis.steps = 1;
    axis.microsteps = 1;
    axis.limitSwitch = 1;
    // velScale is set before the acceleration and velocity conversions below, because they read
    // axis.velScale.
    axis.velScale = kPxxVelocityScale;
    axis.mode = MC_MODE_RELATIVE;
    axis.homeFound = 0;
    axis.joyOn = 1;
    axis.posReportOn = 1;
    axis.backlash = 0;
    axis.userZero = 0;
    axis.userZeroSet = 0;
    axis.can_closed_loop = 0;
    axis.pitch = pxx_float_field(report.pitch);
    axis.homeType = report.homeType;
    axis.zero = pxx_float_field(report.travelZero);
    axis.min = pxx_float_field(report.travelMin);
    axis.max = pxx_float_field(report.travelMax);
    axis.accel = pxx_accel_field(report.acceleration, axis.velScale);
    axis.velocity = pxx_velocity_field(report.velocity, axis.velScale);
    // Node 32767 wraps to -32768: still an axis with a node.
    axis.motorNum = report.nodeId == kPxxNoNode ? kPxxNoNode
                                                : static_cast<int16_t>(static_cast<int32_t>(report.nodeId) + 1);
    axis.active = 1;
}

}  // namespace kelm
