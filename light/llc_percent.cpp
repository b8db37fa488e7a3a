// The level as a percentage of the channel's range, the scale conversions
// and the steps of a light control. An empty range (low = high) is never
// divided by, and no value that is not a finite number becomes a level.
#include <cmath>

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "light/llc.h"
#include "light/llc_channel.h"

namespace {

bool empty_range(const LlcChannelView& c) { return c.high == c.low; }

// The scale is inverted: the high end is 0 % and the low end 100 %. For example, range 0..200 at
// level 50 gives 100 * 150 / 200 = 75 %.
float percent_of(const LlcChannelView& c) {
    return 100.0f * static_cast<float>(c.high - c.level) / static_cast<float>(c.high - c.low);
}

}  // namespace

int32_t ac_llc_get_percent(SystemInfo* si, float* percent) {
    if (percent != nullptr) *percent = 0;
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (percent == nullptr) return ERR_INVALID_PARAM;
    const LlcChannelView c = llc_channel(*si);
    if (empty_range(c)) return ERR_INVALID_PARAM;
    *percent = percent_of(c);
    return NO_ERROR;
}

int32_t ac_llc_set_percent(SystemInfo* si, float percent, int32_t absolute) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const LlcChannelView c = llc_channel(*si);
    if (std::isnan(percent) || empty_range(c)) return ERR_INVALID_PARAM;
    // A relative change adds to the current percentage. From 75 %, +10 gives 85 %, then d = 170
    // and the level is 200 - 170 = 30.
    float p = absolute != 0 ? percent : percent_of(c) + percent;
    // Negative values and NaN both fail this test and become 0; +inf is clamped to 100 below.
    if (!(p >= 0.0f)) p = 0.0f;  // also what -inf + inf would give
    if (p > 100.0f) p = 100.0f;
    const float d = p * static_cast<float>(c.high - c.low) / 100.0f;
    const auto n = static_cast<int32_t>(std::round(d));
    // The level is counted down from the high end to match percent_of, then passed to ac_llc_set,
    // which clamps, sends and records it.
    return ac_llc_set(si, static_cast<uint16_t>(c.high - n));
}

uint16_t ac_llc_from_scale(SystemInfo* si, double value, double lower, double upper) {
    if (si == nullptr) return 0;
    const LlcChannelView c = llc_channel(*si);
    // A zero-width scale or a NaN input maps to the low end. With scale 0..10 and range 0..200,
    // value 5 gives 100.
    if (upper == lower || std::isnan(value)) return c.low;
    double v = value;
    if (v < lower) v = lower;
    if (v > upper) v = upper;
    const double level = std::round((c.high - c.low) * (v - lower) / (upper - lower) + c.low);
    if (!std::isfinite(level) || level <= c.low) return c.low;
    if (level >= c.high) return c.high;
    return static_cast<uint16_t>(level);
}

double ac_llc_to_scale(SystemInfo* si, uint16_t level, double lower, double upper) {
    if (si == nullptr) return lower;
    const LlcChannelView c = llc_channel(*si);
    if (empty_range(c)) return lower;
    const uint16_t l = llc_clamp(c, level);
    // This is the inverse of ac_llc_from_scale: range 0..200, level 100 and scale 0..10 give 5.
    double v = (upper - lower) * (l - c.low) / (c.high - c.low) + lower;
    if (v < lower) v = lower;
    if (v > upper) v = upper;
    return v;
}

float ac_llc_percent_per_count(SystemInfo* si) {
    if (si == nullptr) return 0;
    const LlcChannelView c = llc_channel(*si);
    if (empty_range(c)) return 0;
    // For example, range 0..200 gives 0.5 % per count.
    return 100.0f / static_cast<float>(c.high - c.low);
}

float ac_llc_step(SystemInfo* si, bool coarse) {
    const bool fine = si != nullptr && system_has(si->systemType, kFineLightSteps);
    // Step sizes are in percent, finer on systems with the fine-steps trait.
    if (fine) return coarse ? 0.5f : 0.01f;
    return coarse ? 1.0f : 0.2f;
}
