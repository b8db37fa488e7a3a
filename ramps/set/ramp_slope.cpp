// Scaling the slope of an SWLI or BTW ramp, and what that means for the
// copy in the instrument.
#include <cmath>
#include <cstdint>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_board_kind.h"
#include "ramps/set/ramp_slots.h"
#include "seriallink/uz_ramp_cmds.h"

namespace {

// From this software version boards 1 and 7 take a new rate for a loaded ramp.
constexpr int32_t kUpdateRateVersion = 12;

bool fits_int32(double v) { return std::isfinite(v) && v >= INT32_MIN && v <= INT32_MAX; }

// The loaded copy runs at the old rate: boards 1 and 7 from version 12 take
// the new one in place; everywhere else the slot is freed (and deleted on
// the serial boards) so the next load uploads the ramp again.
int32_t follow_in_instrument(SystemInfo* si, rr_ramp_t& ramp) {
    if (ramp.instrSlot == 0xFF) return NO_ERROR;
    const int32_t board = si->instrBdType;
    const uint8_t slot = ramp.instrSlot;
    if ((board == 1 || board == 7) && si->instrBdVersion >= kUpdateRateVersion) {
        return uz_ramp_updaterate(si, slot, static_cast<uint16_t>(ramp.hdr.updateRate));
    }
    ramp_forget_slot(si, ramp);
    return ramp_board_kind(si) == RampBoardKind::serial ? uz_ramp_delete(si, slot) : NO_ERROR;
}

}  // namespace

int32_t rr_adjust_ramp_slope(SystemInfo* si, int32_t index, double factor) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    rr_ramp_t* ramp = ramp_at(si, index);
    if (ramp == nullptr) return ERR_NO_RAMP_INFO;
    rr_ramp_hdr_t h = ramp->hdr;
    if (!rr_is_pifoc(h.rampType)) {
        gl_msg_print("rr_adjust_ramp_slope: ramp must be type SWLI or BTW\n");
        return ERR_INVALID_PARAM;
    }
    if (!std::isfinite(factor) || factor <= 0) return ERR_INVALID_PARAM;
    h.rampSlope = static_cast<float>(h.rampSlope * factor);
    h.sampleClkFreq = static_cast<float>(h.sampleClkFreq * factor);
    if (!(h.sampleClkFreq != 0.0F) || !std::isfinite(h.sampleClkFreq)) return ERR_INVALID_PARAM;
    const double update = std::round(65536 - 4000 / static_cast<double>(h.sampleClkFreq));
    if (!fits_int32(update)) return ERR_INVALID_PARAM;
    h.updateRate = static_cast<int32_t>(update);
    // In double: header values from a file may be anything, and int32
    // differences of them could overflow.
    const double period = 1000.0 * 4000 / (65536.0 - h.updateRate);
    const double buckets = std::trunc(static_cast<double>(h.cameraRate) / (static_cast<double>(h.grabSkip) + 1) *
                                      (static_cast<double>(h.trigEndAddr) - h.trigStartAddr) / period);
    if (!fits_int32(buckets)) return ERR_INVALID_PARAM;
    h.nBuckets = static_cast<int32_t>(buckets);
    ramp->hdr = h;
    return follow_in_instrument(si, *ramp);
}
