// Derived ramps: a configuration line "+" makes a shorter or slower SWLI or
// BTW ramp out of the SWLI ramp loaded before it.
#include <cmath>
#include <cstring>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/set/ramp_loader.h"
#include "util/memhooks.h"

namespace {

// The values the derivation turns into integers must be finite and fit.
bool to_int32(double value, int32_t& out) {
    // Truncates toward zero, so 3.9 gives 3 and -2.7 gives -2. The negated test also refuses NaN,
    // and infinities fail the range test.
    const double t = std::trunc(value);
    if (!(t >= INT32_MIN && t <= INT32_MAX)) return false;
    out = static_cast<int32_t>(t);
    return true;
}

// Accepts a multiple of 0.25 (0.5, 1.75) or an exact divisor of 0.25 (0.125, 0.0625). A value such
// as 0.3 leaves a remainder both ways and is refused, as is a value of zero or below.
bool fringes_fit_quarters(double fpf) {
    return fpf > 0 && (std::fmod(fpf, 0.25) == 0 || std::fmod(0.25, fpf) == 0);
}

// Only PIFOC types can be derived. The scan may be equal to the base's length but not longer. For
// BTW, the negated test refuses an objMag of zero, below zero or NaN.
int32_t check_entry(const rr_ramp_cfg_t& entry, const rr_ramp_t& base) {
    if (!rr_is_pifoc(entry.rampType)) {
        gl_msg_print("Error: derived ramp must be type SWLI or BTW\n");
        return ERR_INVALID_PARAM;
    }
    if (entry.scanLen > base.hdr.scanLen) {
        gl_msg_print("Error: derived ramp must have smaller scan length\n");
        return ERR_PARAM_OUT_OF_RANGE;
    }
    if (!fringes_fit_quarters(entry.fringesPerFrame)) {
        gl_msg_print("Error: fringesPerFrame = %g is invalid for derived ramp\n",
                     static_cast<double>(entry.fringesPerFrame));
        return ERR_INVALID_PARAM;
    }
    if (entry.rampType == RR_RAMP_BTW && !(entry.objMag > 0)) {
        gl_msg_print("Error: BTW ramp must specify an objective mag\n");
        return ERR_INVALID_PARAM;
    }
    return NO_ERROR;
}

// Frame advance per second of a header: slope × frames taken per second.
double scan_speed(const rr_ramp_hdr_t& h) { return h.rampSlope * h.cameraRate / (h.grabSkip + 1.0); }

// Update rate, bucket count and compensation of the derived header `d`,
// whose points now play `speed_ratio` times as fast as the base's.
int32_t retime(rr_ramp_hdr_t& d, double speed_ratio) {
    // rr_resample_ramp has already set the clock for the new length, and here it is scaled by the
    // speed ratio. For example, a 10 kHz clock at ratio 0.5 gives 5 kHz.
    const double clock = d.sampleClkFreq * speed_ratio;
    if (!std::isfinite(clock) || !(clock > 0)) return ERR_INVALID_PARAM;
    d.sampleClkFreq = static_cast<float>(clock);
    // The update rate counts down from 65536 in steps of 4000/clock. At 5 kHz that is 65536 - 800
    // = 64736, rounded to the nearest integer. A clock under 4000/65536 kHz makes it negative, and
    // the header is refused.
    const double update = 65536 - 4000 / static_cast<double>(d.sampleClkFreq);
    if (update < 0) {
        gl_msg_print("Error: sampleClkFreq = %g KHz is too low\n", static_cast<double>(d.sampleClkFreq));
        return ERR_INVALID_PARAM;
    }
    d.updateRate = static_cast<int32_t>(std::floor(update + 0.5));
    // Frames per second times the length of the trigger window, divided by points per second. For
    // example, cameraRate 60 with grabSkip 1 gives 30 frames/s; a window of 2000 points at 5 kHz
    // then gives 30 × 2000 / 5000 = 12 buckets.
    const double buckets = (d.cameraRate / (d.grabSkip + 1.0)) * (static_cast<double>(d.trigEndAddr) - d.trigStartAddr) /
                           (1000 * static_cast<double>(d.sampleClkFreq));
    if (!to_int32(buckets, d.nBuckets)) return ERR_INVALID_PARAM;
    // With compensation on, the gain steps up by one (to at most 2) when the ramp plays at under
    // half speed, and down by one (not below 0) when it plays at over twice speed. The ADC
    // thresholds scale by the ratio, and a result that overflows is refused.
    if (d.compFilter > 0) {
        if (speed_ratio < 0.5 && d.compGain < 2) {
            ++d.compGain;
        } else if (speed_ratio > 2 && d.compGain > 0) {
            --d.compGain;
        }
        for (int32_t* adc : {&d.adcMin, &d.adcMax, &d.adcFirst, &d.adcMid, &d.adcLast}) {
            if (!to_int32(*adc * speed_ratio, *adc)) return ERR_INVALID_PARAM;
        }
    }
    return NO_ERROR;
}

// `d` starts as a copy of the base, and the entry's scan settings overwrite its header.
// speed_ratio therefore compares the new slope, rate and skip with the base's: the same camera and
// slope with grabSkip going from 0 to 1 gives 0.5.
int32_t build(const rr_ramp_cfg_t& entry, const rr_ramp_t& base, rr_ramp_t& d) {
    rr_ramp_hdr_t& h = d.hdr;
    rr_copy_scan_settings(entry, h);
    h.cameraInterlace = entry.cameraInterlace;
    h.wavelenSelect = entry.wavelenSelect;

    const double speed_ratio = scan_speed(h) / scan_speed(base.hdr);
    // A base speed of zero makes the ratio infinite or NaN, and the derivation is refused.
    if (!std::isfinite(speed_ratio)) return ERR_INVALID_PARAM;
    if (entry.scanLen == base.hdr.scanLen) {
        // An equal length copies the points unchanged into the buffer, which the caller sized to
        // the base's nPoints.
        std::memcpy(d.points, base.points, static_cast<size_t>(base.hdr.nPoints) * sizeof(uint16_t));
    } else if (const int32_t err = rr_resample_ramp(entry.scanLen, base, d); err != NO_ERROR) {
        return err;
    }
    return retime(h, speed_ratio);
}

}  // namespace

// `derived` must hold no points, because this function allocates them. On failure the buffer is
// freed and `derived` is left unchanged. On success `derived` owns the new point array.
int32_t rr_derive_ramp(const rr_ramp_cfg_t& entry, const rr_ramp_t& base, rr_ramp_t& derived) {
    if (base.points == nullptr || base.hdr.rampType != RR_RAMP_SWLI || base.hdr.nPoints <= 0 ||
        derived.points != nullptr) {
        return ERR_INVALID_PARAM;
    }
    if (const int32_t err = check_entry(entry, base); err != NO_ERROR) return err;

    // Copying the base carries every field the entry does not set, such as the trigger window. The
    // points pointer is replaced at once, so the base's array is only ever read.
    rr_ramp_t d = base;
    d.points = static_cast<uint16_t*>(gl_mem_calloc(static_cast<size_t>(base.hdr.nPoints), sizeof(uint16_t)));
    if (d.points == nullptr) return ERR_NO_MEM;
    if (const int32_t err = build(entry, base, d); err != NO_ERROR) {
        gl_mem_free(d.points);
        return err;
    }
    derived = d;
    return NO_ERROR;
}
