// Shutter and exposure in the camera's own units, within the camera's
// limits at the grab rate, and the pixel depths of the modes at a rate.
#include <algorithm>
#include <cmath>

#include "acquisition/manager/acq_calls.h"
#include "calibration/cal_names.h"
#include "acquisition/manager/frame_grabber.h"

using namespace kelm::acquisition;

namespace {

constexpr double kShutterStep = 20;           // camera types 21, 22, 25 count the grabber's shutter in 20s
constexpr double kLongestShutter = 81900;
constexpr double kUsableFraction = 0.9825;   // of the frame period
constexpr int32_t kLedConfigBit = 4;          // an LED light under exposure control
constexpr int32_t kDepthModes = 6;            // modes looked at for their pixel depths

// These types count the shutter in steps of 20: setting divides by kShutterStep and reading
// multiplies by it.
bool twenty_units(int32_t camera) { return camera == 21 || camera == 22 || camera == 25; }

// How a camera type takes its exposure.
enum class ExposureUnit { percent, shutter, none };

// Percent types turn a percentage of the frame period into a shutter time; shutter types take the
// value as it is; the rest refuse exposure.
ExposureUnit exposure_unit(int32_t camera) {
    switch (camera) {
    case 15: case 21: case 22: case 25: return ExposureUnit::percent;
    case 19: case 20: case 23: case 24: case 26: case 27: case 28: case 30: case 31: case 32:
        return ExposureUnit::shutter;
    default: return ExposureUnit::none;
    }
}

struct Limits {
    double lowest;
    double highest;
};

// Used without a slot, for an LED under exposure control, and for rates or camera types with no
// specific limits.
constexpr Limits kFixed{100, 100};

// Allows 1 either side, so 29.97 counts as 30.
bool near(double rate, double target) { return std::fabs(rate - target) <= 1; }

// Gives the frame period in microseconds; a zero rate gives 0 rather than dividing by zero.
double period_us(double rate) { return rate != 0 ? 1e6 / rate : 0; }

Limits limits_of(const SystemInfo* si) {
    if (si == nullptr) return kFixed;
    if (si->lightType == CAL_LIGHT_LED && (si->llcChannel[0].config & kLedConfigBit) != 0) return kFixed;
    const double rate = fields_of(si).grabRate;
    // At 30 frames per second: 0.9825 × 33333.3 gives about 32750, below 81900. At 10 frames per
    // second, 98250 is capped to 81900.
    const double longest = std::min(kLongestShutter, kUsableFraction * period_us(rate));
    switch (si->cameraType) {
    case 15:
        if (near(rate, 30)) return {3, 33330};
        if (near(rate, 60)) return {3, 16663};
        if (near(rate, 43)) return {3, 23000};
        return kFixed;
    case 19: case 20: case 23: case 24: case 26: case 27: case 28: case 30: case 31: case 32: return {1, 100};
    case 21: case 22: return {20, longest};
    case 25: return {100, longest};
    default: return kFixed;
    }
}

}  // namespace

int32_t fg_set_shutter(SystemInfo* si, double value) {
    // Type 21 with 400 hands 20 to the library; fg_get_shutter multiplies it back.
    if (twenty_units(si->cameraType)) value /= kShutterStep;
    if (const int32_t rc = pl_set_shutter(value); rc != NO_ERROR) return report_failure("fg_set_shutter", rc);
    return NO_ERROR;
}

int32_t fg_get_shutter(SystemInfo* si, double* value) {
    if (value == nullptr) return ERR_INVALID_PARAM;
    if (const int32_t rc = pl_get_shutter(value); rc != NO_ERROR) return rc;
    if (twenty_units(si->cameraType)) *value *= kShutterStep;
    return NO_ERROR;
}

int32_t fg_shutter_limits(const SystemInfo* si, double* lowest, double* highest) {
    const Limits l = limits_of(si);
    if (lowest != nullptr) *lowest = l.lowest;
    if (highest != nullptr) *highest = l.highest;
    return NO_ERROR;
}

int32_t fg_set_exposure(SystemInfo* si, double value) {
    const ExposureUnit unit = exposure_unit(si->cameraType);
    if (unit == ExposureUnit::none) return ERR_INVALID_PARAM;
    // 50 percent at 30 frames per second becomes 50 × 33333.3 / 100, about 16667 µs, before the
    // clamp. fg_set_shutter then divides by 20 for types 21, 22 and 25.
    if (unit == ExposureUnit::percent) value = value * period_us(fields_of(si).grabRate) / 100;
    const Limits l = limits_of(si);
    // Raised to the lowest limit first, then lowered to the highest.
    value = std::min(std::max(value, l.lowest), l.highest);
    return fg_set_shutter(si, value);
}

int32_t fg_get_exposure(SystemInfo* si, double* value) {
    if (value == nullptr) return ERR_INVALID_PARAM;
    const ExposureUnit unit = exposure_unit(si->cameraType);
    double shutter = 0;
    if (const int32_t rc = fg_get_shutter(si, &shutter); rc != NO_ERROR) return rc;
    // The shutter is read before the unit is checked, so a type with no unit still queries the
    // library.
    if (unit == ExposureUnit::none) return ERR_INVALID_PARAM;
    const double period = period_us(fields_of(si).grabRate);
    *value = unit == ExposureUnit::shutter ? shutter : (period != 0 ? 100 * shutter / period : 0);
    return NO_ERROR;
}

int32_t fg_rate_depths_differ(const SystemInfo* si, double rate) {
    if (si == nullptr) return 0;
    const AcqState a = fields_of(si);
    int32_t reference = 0;
    // The scan stops at the first zero rate or after six modes. For example, modes at 30 with
    // depths 8, 0 and 12: 8 becomes the reference, 0 is skipped, 12 differs, so the result is 1.
    for (int32_t i = 0; i < kDepthModes && a.modeRate[i] != 0; ++i) {
        if (!near(a.modeRate[i], rate) || a.modeBits[i] == 0) continue;
        if (reference == 0) reference = a.modeBits[i];
        else if (a.modeBits[i] != reference) return 1;
    }
    return 0;
}
