// The figures the acquisition takes from each ramp of a new set: playing
// time, drive gain, sort key, time and focus travel to the offset crossing,
// and the sense of the focus movement.
#include <algorithm>

#include "calibration/cal_names.h"
#include "calibration/cal_subrecords.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "ramps/ramp_timing.h"
#include "ramps/set/ramp_loader.h"

namespace {

// Gives 0, the same as having no digital controller, when no PIFOC info is present.
int32_t pifoc_type(const SystemInfo& si) { return si.pifocInfo != nullptr ? si.pifocInfo->type : 0; }

int32_t time_to_offset(const SystemInfo& si, rr_ramp_t& ramp) {
    const rr_ramp_hdr_t& h = ramp.hdr;
    if (si.instrBdType == CAL_BOARD_CAN && pifoc_type(si) != 0) {
        // A digital controller plays the scan evenly, crossing it halfway.
        ramp.timeToOffset = h.scanLen / 2.0 / (h.rampSlope / 1000.0) / h.cameraRate;
        return NO_ERROR;
    }
    // Other boards recover the rate from updateRate, the inverse of how it was set: 4000 / (65536
    // - 64736) = 5.
    const double rate = si.instrBdType == CAL_BOARD_CAN ? h.sampleClkFreq : 4000.0 / (65536.0 - h.updateRate);
    return rr_calc_time_til_offset_crossing(&ramp, rate);
}

int32_t set_scan_figures(const SystemInfo& si, rr_ramp_t& ramp) {
    const rr_ramp_hdr_t& h = ramp.hdr;
    const double scale = si.instrBdType == CAL_BOARD_FTP ? 2.0 : 1.0;
    const double length = h.scanLen * scale;
    const double slope = h.rampSlope * scale;
    // Length and slope are doubled on an FTP board. Ramps other than BTW subtract 64 × slope /
    // 1000, so length 100 and slope 500 give 100 - 32 = 68.
    ramp.sortKey = h.rampType == RR_RAMP_BTW ? length : length - 64.0 * slope / 1000.0;
    if (const int32_t err = time_to_offset(si, ramp); err != NO_ERROR) {
        gl_msg_print("rr_calc_time_til_offset_crossing failed: %s\n", err_name(err));
        return err;
    }
    ramp.direction = rr_ramp_direction(si.systemType, si.pifocPolarity, h.rampRising);
    const double distance = ramp.timeToOffset * h.rampSlope * h.cameraRate / 1000.0;
    // Direction 2 makes the travel to the offset crossing negative.
    ramp.offsetDistance = ramp.direction == 2 ? -distance : distance;
    return NO_ERROR;
}

}  // namespace

int32_t rr_set_ramp_figures(const RampLoadContext& ctx, RampDraft& draft) {
    const SystemInfo& si = *ctx.instrument;
    // Ramps are visited in draft order, and the first error returns at once, leaving the type
    // counts partial.
    for (rr_ramp_t& ramp : draft.ramps) {
        const rr_ramp_hdr_t& h = ramp.hdr;
        // Without external profiles, every ramp starts outside any slot (0xFF).
        if (!ctx.takesExtProfiles) ramp.instrSlot = 0xFF;
        ramp.durationMs = rr_ramp_duration_ms(h);
        if (rr_is_pmi(h.rampType)) {
            // A PMI default gain outside 1..4095 becomes 2048. The sort key is the bucket count
            // divided by 100.
            ramp.gain = h.rampGainDflt >= 1 && h.rampGainDflt <= 4095 ? h.rampGainDflt : 2048;
            ramp.sortKey = h.nBuckets / 100.0;
            ++draft.counts.pmi;
        } else if (rr_is_pifoc(h.rampType)) {
            if (const int32_t err = set_scan_figures(si, ramp); err != NO_ERROR) return err;
            ++(h.rampType == RR_RAMP_BTW ? draft.counts.btw : draft.counts.swli);
        }
    }
    return NO_ERROR;
}

void rr_sort_ramps(RampDraft& draft) {
    // The sort is stable, so ramps with equal keys keep their load order.
    std::stable_sort(draft.ramps.begin(), draft.ramps.end(),
                     [](const rr_ramp_t& a, const rr_ramp_t& b) { return a.sortKey < b.sortKey; });
}
