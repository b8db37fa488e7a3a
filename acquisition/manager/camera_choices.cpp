/*
 * Maps a camera model to its start-up modes and its frame-rate codes by scanning small constant
 * tables, and turns an exposure time into the board-6 byte code. default_modes takes the first row
 * for the camera. match_rate returns the first row of the camera whose rate lies within 1 frame
 * per second. It also reports whether the camera has any rows, which lets both rate programs tell
 * no_match from none. Camera type 13 skips the tables and programs the shutter with the raw rate
 * code.
 */
#include "acquisition/manager/camera_choices.h"

#include <algorithm>
#include <cmath>

#include "calibration/cal_names.h"
#include "calibration/system_traits.h"

namespace kelm::acquisition {

namespace {

struct DefaultRow {
    int32_t camera;
    DefaultModes modes;
};

// clang-format off
constexpr DefaultRow kDefaults[] = {
    {1, {1, 1, 1}}, {6, {1, 1, 1}}, {8, {1, 1, 1}}, {9, {1, 1, 1}}, {13, {1, 1, 1}},
    {19, {1, 1, 1}}, {20, {1, 1, 1}}, {23, {1, 1, 1}}, {29, {1, 1, 1}},
    {2, {1, 0, 0}}, {3, {1, 0, 0}},
    {11, {1, 1, 0}}, {CAL_CAMERA_CUSTOM, {1, 1, 0}},
    {25, {0, 0, 1}}, {28, {0, 0, 1}}, {30, {0, 0, 1}}, {31, {0, 0, 1}},
};
// clang-format on

// Rates of a camera model and what each adds to the rate code base.
struct RateRow {
    int32_t camera;
    double rate;
    int32_t canOffset;  // added to R/4
    int32_t uzOffset;   // added to R
};

// Rows are tried in order. Camera 6 at 121 fps misses 221.6 and 130 and matches 120, giving
// offsets 8 and 1. Camera 8 at 30 fps matches 29.97.
constexpr RateRow kRates[] = {
    {6, 221.6, 4, 2}, {6, 130, 0, 0}, {6, 120, 8, 1}, {6, 60, 12, 3},
    {8, 59.82, 12, 3}, {8, 29.97, 4, 2},
};

constexpr int32_t kShutterCamera = 13;

const RateRow* match_rate(int32_t cameraType, double rate, bool* hasTable) {
    *hasTable = false;
    for (const RateRow& row : kRates) {
        if (row.camera != cameraType) continue;
        *hasTable = true;
        // The bound is inclusive: 61.0 still matches 60.
        if (std::fabs(rate - row.rate) <= 1.0) return &row;
    }
    return nullptr;
}

}  // namespace

DefaultModes default_modes(int32_t cameraType, int32_t systemType, int32_t modeCount) {
    if (modeCount <= 1) return {};
    // A custom camera on a system with the single-mode trait starts in modes 0 even when it has
    // several modes.
    if (cameraType == CAL_CAMERA_CUSTOM && system_has(systemType, kCustomCameraSingleMode)) return {};
    for (const DefaultRow& row : kDefaults)
        if (row.camera == cameraType) return row.modes;
    return {};
}

uint8_t exposure_code(double seconds) {
    constexpr double kStep = 1.043e-5;
    constexpr double kBase = 32 * kStep;  // 3.3376e-4
    // Zero, negative values and NaN all fail the comparison and give 0.
    if (!(seconds > 0)) return 0;         // also not a number
    const double l = std::log2(seconds / kBase);
    // For example, 0.1 s gives l = log2(299.6) ≈ 8.23, so the code is 255.
    if (l >= 8) return 255;  // e alone gives 256 or more
    const double e = l < 1 ? 0 : std::floor(l);
    const double m = seconds / (std::exp2(e) * kStep) - 32;
    // For example, 0.001 s gives l ≈ 1.58 and e = 1, so m = 0.001 / 2.086e-5 − 32 ≈ 15.94, and the
    // code is 32 + 16 = 48. Below kBase, m is negative and the clamp gives 0.
    const double code = e * 32 + std::floor(m + 0.5);
    return static_cast<uint8_t>(std::clamp(code, 0.0, 255.0));
}

RateProgram can_rate_program(int32_t cameraType, int32_t rateCode, double rate) {
    if (cameraType == kShutterCamera) return {RateKind::shutter, rateCode};
    bool hasTable = false;
    const RateRow* row = match_rate(cameraType, rate, &hasTable);
    if (row == nullptr) return {hasTable ? RateKind::no_match : RateKind::none, 0};
    // For example, camera 6 at 60 fps with rate code 10 gives (10 >> 2) + 12 = 14.
    return {RateKind::code, (rateCode >> 2) + row->canOffset};
}

RateProgram uz_rate_program(int32_t board, int32_t cameraType, int32_t rateCode, double rate) {
    if (cameraType == kShutterCamera) return {RateKind::shutter, rateCode};
    // Camera 8 uses the two-way selection only on board 3. On other boards it goes through the
    // table. Camera 1 uses it on every board: 30 fps gives 0, while exactly 25 fps gives 1.
    if ((board == CAL_BOARD_VEGA && cameraType == 8) || cameraType == 1) {
        const double threshold = cameraType == 8 ? 29.97 : 25;
        return {RateKind::two_way, rate > threshold ? 0 : 1};
    }
    bool hasTable = false;
    const RateRow* row = match_rate(cameraType, rate, &hasTable);
    if (row == nullptr) return {hasTable ? RateKind::no_match : RateKind::none, 0};
    // For example, camera 8 at 29.97 fps with rate code 10 gives 10 + 2 = 12.
    return {RateKind::code, rateCode + row->uzOffset};
}

}  // namespace kelm::acquisition
