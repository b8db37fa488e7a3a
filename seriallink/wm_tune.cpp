// Tuning requests of the wave monitor: their limits, their check, and the
// request a ramp's gain makes.
#include <algorithm>
#include <iterator>
#include <limits>
#include <mutex>

#include "calibration/slot_lock.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "seriallink/wm_status.h"

namespace {

constexpr double kDefaultMaxRange = 1.5e11;
constexpr double kTolerance = 0.001;
constexpr int32_t kMaxBuckets = 3800;
constexpr double kRequestUnit = 1e6;
constexpr const char* kVerify = "wm_verify_ramp_in_limits";

// The frame rate of the grab mode; false for a mode outside the table. The
// acquisition fields are shared with the grabbing threads: read under the
// slot's lock, reported after it.
bool grab_frame_rate(const SystemInfo& si, double& rate) {
    size_t mode = 0;
    bool known = false;
    {
        const std::lock_guard guard(sb_slot_lock(si));
        mode = si.acq.grabMode;
        known = mode < std::size(si.acq.modeRate);
        if (known) rate = si.acq.modeRate[mode];
    }
    if (!known) gl_msg_print("%s: grabMode = %d outside the mode table\n", kVerify, static_cast<int>(mode));
    return known;
}

}  // namespace

int32_t wm_get_tune_limits(const SystemInfo* si, wm_tune_limits_t* limits) {
    if (si == nullptr || limits == nullptr) return ERR_INVALID_PARAM;
    *limits = {0.0, std::numeric_limits<double>::infinity(), 0.0, kDefaultMaxRange};
    if (!system_has(si->systemType, kWaveMonitor)) return NO_ERROR;
    *limits = {si->wmTuneRate[0], si->wmTuneRate[1], si->wmTuneRange[0], si->wmTuneRange[1]};
    if (!system_has(si->systemType, kWaveMonitorOpd)) return NO_ERROR;
    const WaveMonitorState& wm = si->wm;
    // An uncalibrated OPD monitor gets all-zero limits, so the verify step rejects any range or
    // rate more than kTolerance above zero.
    if (wm.wmCalibrated == 0) {
        *limits = {0.0, 0.0, 0.0, 0.0};
        return NO_ERROR;
    }
    // Each bound is narrowed to the tighter of the system value and the monitor value, so the
    // limits never widen here.
    limits->minRate = std::max(limits->minRate, wm.wmMonRate[0]);
    limits->maxRate = std::min(limits->maxRate, wm.wmMonRate[1]);
    limits->minRange = std::max(limits->minRange, 0.0);
    limits->maxRange = std::min(limits->maxRange, wm.wmMonRange[1]);
    return NO_ERROR;
}

int32_t wm_verify_ramp_in_limits(const SystemInfo* si, const wm_tune_request_t* request) {
    if (si == nullptr || request == nullptr) return ERR_INVALID_PARAM;
    wm_tune_limits_t limits{};
    wm_get_tune_limits(si, &limits);
    const double range = request->range;
    // A range up to kTolerance above the maximum still passes.
    if (range - limits.maxRange > kTolerance) {
        gl_msg_print("%s: req_range = %g too large\n", kVerify, range);
        return ERR_WM_TUNE_RANGE_TOO_LARGE;
    }
    double frameRate = 0.0;
    // The frame rate is read under the slot lock, so it must not be called with that lock already
    // held.
    if (!grab_frame_rate(*si, frameRate)) return ERR_INVALID_PARAM;
    // 0 buckets take no time: an infinite rate, too fast for any limit,
    // an unbounded maximum too (where infinity minus infinity compares false).
    constexpr double kInfinite = std::numeric_limits<double>::infinity();
    const int32_t buckets = request->buckets;
    // The rate is the range per second of the ramp: 100 buckets at 50 frames per second take 2 s,
    // so a range of 2e6 gives 1e6.
    const double rate = buckets == 0 ? kInfinite : range / (buckets / frameRate);
    // The rate is checked before the bucket count, so 0 buckets reports
    // ERR_WM_TUNE_RANGE_TOO_LARGE.
    if (rate == kInfinite || rate - limits.maxRate > kTolerance) {
        gl_msg_print("%s: req_rate = %g too fast\n", kVerify, rate);
        return ERR_WM_TUNE_RANGE_TOO_LARGE;
    }
    if (buckets > kMaxBuckets) {
        gl_msg_print("%s: req_buckets = %d is too big\n", kVerify, buckets);
        return ERR_WM_NUM_BUCKETS_TOO_LARGE;
    }
    // A rate within kTolerance of the minimum counts as too slow, so a zero range with any buckets
    // is rejected.
    if (rate - limits.minRate < kTolerance) {
        gl_msg_print("%s: req_rate = %g is too slow\n", kVerify, rate);
        return ERR_WM_TUNE_RATE_TOO_SLOW;
    }
    return NO_ERROR;
}

int32_t wm_make_tune_request(const SystemInfo* si, wm_tune_request_t* request, int32_t gain) {
    if (si == nullptr || request == nullptr) return ERR_INVALID_PARAM;
    *request = {};
    const RampState& ramps = si->ramps;
    // inUse must index an existing entry of set.
    if (ramps.set == nullptr || ramps.inUse < 0 || ramps.inUse >= ramps.count) return ERR_NO_RAMP_INFO;
    // The product is formed in float: gain 3 with wmSysGain 0.5 gives 1.5, then a range of 1.5e6.
    const float product = static_cast<float>(gain) * si->wmSysGain;
    request->range = double{product} * kRequestUnit;
    request->buckets = ramps.set[ramps.inUse].hdr.nBuckets;
    return NO_ERROR;
}
