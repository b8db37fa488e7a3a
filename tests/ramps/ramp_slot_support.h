// A ramp for the slot operations' tests: SWLI at 2.5 kHz (updateRate
// 63936), slope 80 at a 25 Hz camera, triggers 100 to 4100 (40 buckets),
// scan length 50, rising, not loaded, named "ramp<index>".
#pragma once

#include <cstdio>

#include "ramps/ramp_set.h"

namespace ramp_slot_test {

inline void plain_ramp(rr_ramp_t& r, int32_t index, int32_t rampID) {
    r = rr_ramp_t{};
    r.hdr.rampType = RR_RAMP_SWLI;
    r.hdr.rampID = rampID;
    r.hdr.sampleClkFreq = 2.5f;
    r.hdr.updateRate = 63936;
    r.hdr.rampSlope = 80.0f;
    r.hdr.cameraRate = 25.0f;
    r.hdr.trigStartAddr = 100;
    r.hdr.trigEndAddr = 4100;
    r.hdr.nBuckets = 40;
    r.hdr.scanLen = 50.0f;
    r.hdr.rampRising = 1;
    r.instrSlot = 0xFF;
    std::snprintf(r.name, sizeof r.name, "ramp%d", index);
}

}  // namespace ramp_slot_test
