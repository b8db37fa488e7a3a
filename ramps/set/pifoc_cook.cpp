// PIFOC conditioning: holding levels, or playing a ramp, for some seconds,
// and the compensation deglitch, which plays a short compensated scan.
#include <cmath>

#include "errors/err_codes.h"
#include "ramps/ramp_header.h"
#include "ramps/ramp_set.h"
#include "ramps/set/pifoc.h"
#include "ramps/set/pifoc_state.h"
#include "ramps/set/ramp_slots.h"
#include "seriallink/uz_ops.h"
#include "util/app_hooks.h"
#include "util/pause.h"

namespace {

constexpr int32_t kSecondMs = 1000;
constexpr int32_t kAbortPauseMs = 5;
constexpr double kIdleWaitS = 3.0;

void report(qv_progress_fn progress, int32_t remaining) {
    if (progress != nullptr) progress(remaining);
}

// Holds `level` for `steps` seconds, reporting `first` down; the abort query
// is asked from step `ask_from` (1 the first) on.
int32_t hold_level(SystemInfo* si, int32_t level, int32_t steps, int32_t first, int32_t ask_from,
                   qv_progress_fn progress) {
    if (int32_t err = qv_set_pifoc_level(si, level, 0); err != NO_ERROR) return err;
    for (int32_t step = 1; step <= steps; ++step) {
        report(progress, first - step + 1);
        if (step >= ask_from && u_app_abort_requested()) return ERR_PELLAGOR_ABORTED;
        u_pause_ms(kSecondMs);
    }
    return NO_ERROR;
}

// Restores the rest level, keeping the first error.
int32_t restore_level(SystemInfo* si, int32_t err) {
    const int32_t restored = qv_set_pifoc_level(si, si->pifocInfo->run.level, 1);
    return err != NO_ERROR ? err : restored;
}

// Stops a playing ramp: abort, a short pause, idle within 3 s, the rest
// level back.
int32_t stop_ramp(SystemInfo* si, int32_t err) {
    int32_t stop = uz_ramp_abort(si);
    u_pause_ms(kAbortPauseMs);
    if (stop == NO_ERROR) stop = rr_wait_ramp_idle(si, kIdleWaitS);
    return restore_level(si, err != NO_ERROR ? err : stop);
}

// Plays ramp `index` once and waits `seconds` in one-second steps,
// reporting the seconds left; the abort query after each step.
int32_t play_ramp(SystemInfo* si, int32_t index, int32_t seconds, qv_progress_fn progress) {
    int32_t err = rr_ramp_start_index(si, index);
    for (int32_t left = seconds; err == NO_ERROR && left > 0; --left) {
        u_pause_ms(kSecondMs);
        if (u_app_abort_requested()) err = ERR_PELLAGOR_ABORTED;
        report(progress, left - 1);
    }
    return stop_ramp(si, err);
}

int32_t ramp_seconds(const rr_ramp_t& ramp, bool rounded) {
    const double s = ramp.durationMs / 1000.0;
    return static_cast<int32_t>(rounded ? std::lround(s) : std::ceil(s));
}

}  // namespace

int32_t qv_cook_pifoc(SystemInfo* si, qv_progress_fn progress) {
    if (int32_t err = kelm::pifoc_board_refusal(si); err != NO_ERROR) return err;
    int32_t err = hold_level(si, 50000, 5, 12, 3, progress);
    if (err == NO_ERROR) err = hold_level(si, 10000, 7, 7, 5, progress);
    err = restore_level(si, err);
    if (err == NO_ERROR) si->pifocInfo->run.cooked = 1;
    return err;
}

int32_t qv_cook_pifoc_by_ramp(SystemInfo* si, int32_t repeat, qv_progress_fn progress) {
    if (int32_t err = kelm::pifoc_board_refusal(si); err != NO_ERROR) return err;
    const int32_t index = rr_find_ramp(si, RR_RAMP_SWLI, 0, 25.0, -1, 0, 0);
    int32_t err = NO_ERROR;
    if (index >= 0) {
        err = rr_load_ramp(si, index);
        const int32_t seconds = ramp_seconds(si->ramps.set[index], false);
        for (int32_t n = 0; err == NO_ERROR && n < repeat; ++n) err = play_ramp(si, index, seconds, progress);
    } else {
        for (int32_t n = 0; err == NO_ERROR && n < repeat; ++n) {
            err = qv_set_pifoc_level(si, 40000, 1);
            if (err == NO_ERROR && u_app_abort_requested()) err = ERR_PELLAGOR_ABORTED;
            if (err == NO_ERROR) err = qv_set_pifoc_level(si, 20000, 1);
            if (err == NO_ERROR && u_app_abort_requested()) err = ERR_PELLAGOR_ABORTED;
        }
        err = restore_level(si, err);
    }
    if (err == NO_ERROR) si->pifocInfo->run.cooked = 1;
    return err;
}

int32_t qv_pifoc_comp_deglitch(SystemInfo* si, qv_progress_fn progress) {
    if (int32_t err = kelm::pifoc_board_refusal(si); err != NO_ERROR) return err;
    if (si->ramps.set == nullptr || si->ramps.count <= 0) return ERR_NO_RAMP_INFO;
    const int32_t index = rr_find_ramp(si, RR_RAMP_SWLI, 0, 10.2, -1, 0, 0);
    if (index < 0) return ERR_NO_RAMP_INFO;
    const rr_ramp_t& ramp = si->ramps.set[index];
    if (ramp.hdr.compFilter == 0) return ERR_RAMP_NOT_COMP;
    if (int32_t err = rr_load_ramp(si, index); err != NO_ERROR) return err;
    si->ramps.inUse = index;
    // A failed leakage measurement is in the log; the scan goes on.
    qv_update_pifoc_leakage(si, 1);
    if (int32_t err = uz_ramp_comp_load(si, ramp.hdr.compGain, ramp.hdr.compFilter); err != NO_ERROR) return err;
    if (int32_t err = play_ramp(si, index, ramp_seconds(ramp, true), progress); err != NO_ERROR) return err;
    double gain = 0;
    return qv_get_pifoc_comp_gain(si, &gain);
}
