// The wave monitor's status, calibration and tuning limits: what the
// switch-on of a wave-monitor instrument (system types 19, 27, 30, 32 and
// 33) reads into the slot's wave-monitor sub-record, how a ramp's gain
// becomes a tuning request and how that request is checked, and the
// monitor's own ramp descriptions.
#pragma once

#include <cstdint>

#include "kelm/calibration/system_info.h"

// The limits a tuning request must respect (wm_get_tune_limits).
struct wm_tune_limits_t {
    double minRate;   // slowest tuning rate
    double maxRate;   // fastest tuning rate
    double minRange;  // smallest tuning range
    double maxRange;  // largest tuning range
};

// A tuning request: a tuning range over a number of buckets.
struct wm_tune_request_t {
    double range;     // tuning range
    int32_t buckets;  // number of buckets
};

// Reads status ("MS?") and calibration ("CC?") from the monitor on the
// slot's wave-monitor port into si->wm; the monitor's system gain replaces
// si->wmSysGain. A monitor that is not calibrated gets wmCalTime 0 and no
// "CC?". The size of "CC?" follows the status flag word: kind bit 30 the
// 40-byte block, else bit 31 the gain alone, else a second "MS?" decides by
// its bit 30 (only its flag word is used). A link error is returned as the
// link gives it and leaves the failing step's fields unchanged.
// ERR_INVALID_PARAM without a record.
int32_t wm_read_status(SystemInfo* si);

// Prints the calibration read last: "Wave monitor not calibrated\n" alone,
// or the time of calibration (local time), the ADC and phase values when
// the kind has bit 30, and the system gain. ERR_INVALID_PARAM without a
// record, else 0.
int32_t wm_print_calibration(const SystemInfo* si);

// The limits a tuning request must respect: the defaults (rate 0 to
// +infinity, range 0 to 1.5e11); on a wave-monitor instrument the
// configured wmTuneRate and wmTuneRange; on system types 19 and 30 those
// narrowed by the monitor's own, or all four 0 while the monitor is not
// calibrated. 0, or ERR_INVALID_PARAM without a record or `limits`.
int32_t wm_get_tune_limits(const SystemInfo* si, wm_tune_limits_t* limits);

// Checks a tuning request against the limits at the frame rate of the
// grab mode: a range above the maximum by more than 0.001, or a rate
// (range over buckets ÷ frame rate; 0 buckets is an infinite rate) above
// the maximum by more than 0.001, fails with ERR_WM_TUNE_RANGE_TOO_LARGE;
// more than 3800 buckets with ERR_WM_NUM_BUCKETS_TOO_LARGE; a rate less
// than 0.001 above the minimum with ERR_WM_TUNE_RATE_TOO_SLOW. Each failure
// prints one line "wm_verify_ramp_in_limits: ...". A grab mode outside the
// mode table fails with ERR_INVALID_PARAM, as does a missing record or
// request.
int32_t wm_verify_ramp_in_limits(const SystemInfo* si, const wm_tune_request_t* request);

// The tuning request of `gain` on the ramp in use: range = (gain ×
// wmSysGain, in single precision) × 1e6, buckets = the ramp's nBuckets.
// No ramp in use (or an index outside the set): the request zero-filled
// and ERR_NO_RAMP_INFO. ERR_INVALID_PARAM without a record or request.
int32_t wm_make_tune_request(const SystemInfo* si, wm_tune_request_t* request, int32_t gain);

// Prepares the ramp set for the monitor: every ramp i gets instrSlot i
// (the monitor needs no upload; 0xFF from index 255 on), header word 188 =
// 0 on system types 27, 32 and 33 and 1 on 19 and 30, header word 192 = 1
// (host order). On system types 19 and 30 the monitor's ramp descriptions
// are installed beside the set: identifier 1 with both flags set, and a
// second one when wmCalKind has bit 30 (80 buckets; 19000, 4000, 1250) or
// else bit 31 (240 buckets; 30000, 1000, 1.625); other types hold none.
// The set's entries and count stay as they were apart from the marks.
// Another system type: "wm_init_ramp_info: invalid system type\n" and
// ERR_UNKNOWN, nothing changed. ERR_INVALID_PARAM without a record.
int32_t wm_init_ramp_info(SystemInfo* si);

// The number of wave-monitor ramp descriptions the slot holds (0 to
// kWmRampDescMax); 0 without a record.
int32_t wm_ramp_description_count(const SystemInfo* si);

// Description `index` (0-based) of the slot; null outside
// 0..wm_ramp_description_count(si) - 1.
const wm_ramp_desc_t* wm_ramp_description(const SystemInfo* si, int32_t index);
