/*
 * Derives timing figures of a loaded ramp from its header and drive values. The offset-crossing
 * time is measured from the first camera frame in the trigger window, and rr_get_offset_distance
 * reads the stored timeToOffset, so rr_calc_time_til_offset_crossing must run first. Duration and
 * direction come from header fields and system traits alone.
 */
#include "ramps/ramp_timing.h"

#include <cmath>

#include "calibration/system_traits.h"
#include "errors/err_codes.h"

int32_t rr_calc_time_til_offset_crossing(rr_ramp_t* ramp, double point_rate_khz) {
    if (ramp == nullptr || ramp->points == nullptr) return ERR_NO_RAMP_INFO;
    const rr_ramp_hdr_t& h = ramp->hdr;
    if (rr_is_pmi(h.rampType)) return ERR_INVALID_PARAM;
    // The form !(x > 0) rejects NaN as well as zero and negative values.
    if (!(point_rate_khz > 0) || !std::isfinite(point_rate_khz) || !(h.cameraRate > 0)) return ERR_INVALID_PARAM;
    // The window comes from the file: no point outside the array is read.
    const int32_t start = h.trigStartAddr;
    const int32_t end = h.trigEndAddr;
    if (start < 0 || start >= end || end > h.nPoints) return ERR_CORRUPT_RAMP_FILE;

    const double points_per_second = 1000.0 * point_rate_khz;
    const double camera_rate = h.cameraRate;
    // Time of the first frame at or after the trigger start: start 105 at 1 kHz and 60 Hz is 6.3
    // frame periods, rounded up to 7, so 0.1167 s.
    const double first_frame = std::ceil(start / points_per_second * camera_rate) / camera_rate;
    const uint16_t* p = ramp->points;
    const bool rising = h.rampRising != 0;
    for (int32_t i = start; i < end; ++i) {
        const bool crossed = rising ? p[i] >= h.offset : p[i] <= h.offset;
        if (!crossed) continue;
        // Between the point before and this one; a crossing at the very
        // first point, or after a point equal to this one, is at that point.
        double position = i;
        if (i > 0 && p[i - 1] != p[i]) {
            const double before = p[i - 1];
            // Linear interpolation: a point before of 900, this point 1100 and offset 1000 place
            // the crossing at i - 0.5.
            position = i - 1 + (before - h.offset) / (before - p[i]);
        } else if (i > 0) {
            position = i - 1;
        }
        ramp->timeToOffset = position / points_per_second - first_frame;
        return NO_ERROR;
    }
    return ERR_CORRUPT_RAMP_FILE;
}

int32_t rr_get_offset_distance(const rr_ramp_t* ramp, double* distance) {
    if (ramp == nullptr) return ERR_NO_RAMP_INFO;
    if (!rr_is_pifoc(ramp->hdr.rampType) || distance == nullptr) return ERR_INVALID_PARAM;
    *distance = ramp->timeToOffset * ramp->hdr.rampSlope * ramp->hdr.cameraRate / 1000.0;
    return NO_ERROR;
}

int32_t rr_ramp_duration_ms(const rr_ramp_hdr_t& hdr) {
    if (!(hdr.sampleClkFreq > 0)) return 1;
    // Points over kHz gives milliseconds: 4000 points at 20 kHz is 200 ms.
    double ms = hdr.nPoints / static_cast<double>(hdr.sampleClkFreq);
    if (hdr.instrBdType == CAL_BOARD_VEGA || hdr.instrBdType == CAL_BOARD_DENEB) ms *= hdr.updateRate + 1.0;
    const double rounded = std::floor(ms + 0.5);
    if (!(rounded >= 1)) return 1;
    return rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}

int32_t rr_ramp_direction(int32_t system_type, int32_t pifoc_polarity, int32_t ramp_rising) {
    // Each later flip reverses the sense: a system without the trait, polarity -1 and a rising
    // ramp end positive, giving 1.
    int sense = system_has(system_type, kRampRisingPositive) ? 1 : -1;
    if (pifoc_polarity == -1) sense = -sense;
    if (ramp_rising == 0) sense = -sense;
    return sense > 0 ? 1 : 2;
}
