// Events of the PMAC board: from its unsolicited characters where it sends
// them (feature 5), otherwise from its event variable with a repeat
// filter; position reports and function keys read from its variables.
#include <cfloat>
#include <cmath>
#include <mutex>

#include "errors/err_codes.h"
#include "motion/backends/pmac_backend.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "motion/mc_pmac.h"
#include "motion/pmac_output.h"
#include "motion/pmac_vars.h"
#include "platform/clock.h"

namespace {

namespace id = kelm::pmac_id;
using kelm::pmac_failed;

// Feature number passed to mc_feature_supported; when it is supported, events come from the
// drained characters instead of the event variable.
constexpr int32_t kFeatureEventChars = 5;
// Repeat window in microseconds: 500'000 us is 0.5 s.
constexpr uint64_t kRepeatUs = 500'000;
// A position-report event that comes within 3 wall-clock seconds of info->posReportOnTime does not
// read positions.
constexpr int64_t kReportSettleSeconds = 3;
// Sentinel preloaded into the read buffer so an undelivered value can be told apart; it equals
// INT32_MIN.
constexpr double kPositionUnset = -2147483648.0;
// Valid function keys are 1..6; any other code fails with ERR_MC_RECV_FAILED.
constexpr int32_t kKeys = 6;

// The last event read from the event variable, for the repeat filter.
struct LastEvent {
    // Guards both fields so concurrent callers read and replace them as a pair.
    std::mutex lock;
    int32_t event = 0;
    uint64_t atUs = 0;
};
LastEvent& last_event() {
    static LastEvent& last = *new LastEvent;  // lives as long as the process
    return last;
}

// Whether `event` repeats the previous one within 0.5 s.
bool repeated(int32_t event) {
    LastEvent& last = last_event();
    const std::lock_guard hold(last.lock);
    const uint64_t now = plat::clock().monotonic_us();
    // Unsigned difference. Example: event 3 at 1'200'000 us after event 3 at 900'000 us gives
    // 300'000, which is below 500'000, so it is a repeat. Both fields are updated even for a
    // repeat, so a steady stream keeps moving the window forward.
    const bool same = event == last.event && now - last.atUs < kRepeatUs;
    last.event = event;
    last.atUs = now;
    return same;
}

// A reported position in user units; FLT_MAX when not delivered, not
// finite or beyond 32 bits.
float reported(const McInfo* info, int32_t axis, double counts) {
    if (counts == kPositionUnset || !std::isfinite(counts)) return FLT_MAX;
    const double whole = std::trunc(counts);
    // The range is checked after truncation, so 2147483647.9 becomes 2147483647 and still
    // converts, while anything wider is never cast.
    if (whole < -2147483648.0 || whole > 2147483647.0) return FLT_MAX;
    return mc_counts_to_pos(info, axis, static_cast<int32_t>(whole));
}

int32_t read_positions(McInfo* info) {
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        McAxis& a = info->axes[i];
        // Axes without a motor get FLT_MAX, the same marker as an undelivered value.
        if (!kelm::pmac_has_motor(info, i)) {
            a.reportedPos = FLT_MAX;
            continue;
        }
        double counts = kPositionUnset;
        const int32_t err = mc_pmac_get_motor_var_double(info, id::kPosition, a.motorNum, &counts);
        // A read failure ends the pass: axes already read keep their new values and later axes
        // keep their old ones.
        if (err != NO_ERROR) return err;
        a.reportedPos = reported(info, i, counts);
    }
    return NO_ERROR;
}

int32_t event_of_chars(McInfo* info, int32_t* event) {
    const PmacFunctions* f = kelm::pmac();
    if (f == nullptr) return ERR_PMAC_NO_DLL;
    const kelm::PmacDrainResult r = kelm::pmac_drain_output(info, *f);
    *event = info->boardMajor < 2 ? r.eventBelow2 : r.eventFrom2;
    const int32_t err = mc_pmac_put_interrupt_var_long(info, id::kEventAck, 0);
    // Boards without the acknowledge variable report ERR_MC_WRONG_VERSION, which counts as success
    // here.
    return err == ERR_MC_WRONG_VERSION ? NO_ERROR : err;
}

}  // namespace

int32_t mc_get_event_pmac(McInfo* info, int32_t* event, int32_t* key) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && (event == nullptr || key == nullptr)) err = ERR_INVALID_PARAM;
    int32_t got = 0;
    if (err == NO_ERROR && mc_feature_supported(kFeatureEventChars, info, 0)) {
        err = event_of_chars(info, &got);
    } else if (err == NO_ERROR) {
        err = mc_pmac_get_interrupt_var_long(info, id::kEventCode, &got);
        // Codes outside 1..5 count as no event.
        if (err == NO_ERROR && (got < 1 || got > 5)) got = 0;
        if (err == NO_ERROR && got == MC_EVENT_RESET) info->state = MC_STATE_RESET;
        if (err == NO_ERROR && got == MC_EVENT_ESTOP) info->state = MC_STATE_ESTOP;
        // The repeat filter runs after the state updates, so a repeated reset or e-stop still sets
        // the state.
        if (err == NO_ERROR && got != 0 && repeated(got)) got = 0;
    }
    // Applies to events from either source.
    if (err == NO_ERROR && got == MC_EVENT_POS_REPORT &&
        static_cast<int64_t>(plat::clock().wall_time()) - info->posReportOnTime >= kReportSettleSeconds) {
        err = read_positions(info);
    }
    if (err == NO_ERROR && got == MC_EVENT_FKEY) {
        int32_t k = 0;
        err = mc_pmac_get_interrupt_var_long(info, id::kFunctionKey, &k);
        if (err == NO_ERROR && (k < 1 || k > kKeys)) err = ERR_MC_RECV_FAILED;
        if (err == NO_ERROR) *key = k;
    }
    if (err == NO_ERROR) *event = got;
    // `*event` is written only on success; on failure the caller's value is left unchanged.
    return pmac_failed("mc_get_event_pmac", err);
}

int32_t mc_drain_events_pmac(McInfo* info) {
    int32_t event = 0;
    int32_t key = 0;
    return mc_get_event_pmac(info, &event, &key);
}
