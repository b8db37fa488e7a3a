// The trigger frame number of a ramp (internal to can/): the frame at which
// the ramp's trigger address falls, from the ramp header.
#pragma once

#include <cstdint>

struct rr_ramp_hdr_t;

struct CanFrameNumber {
    bool valid;        // finite, not negative, within 16 bits
    uint32_t value;    // the number, × scale + offset
    int32_t printable; // the number for a message (cut to int)
};

// trigStartAddr × cameraRate ÷ (sampleClkFreq × 1000) + 0.5, truncated,
// then × `scale` + `offset`; checked before it is cut to 16 bits. A sample
// clock of 0 gives no valid number.
CanFrameNumber can_ramp_frame_number(const rr_ramp_hdr_t& hdr, uint32_t scale, uint32_t offset);
