/*
 * Computes a ramp's trigger frame in double arithmetic. For example, trigStartAddr 1000,
 * cameraRate 30 and sampleClkFreq 10 give 30000 ÷ 10000 + 0.5 = 3.5, truncated to 3, before the
 * scale and offset are applied. `printable` is clamped to the int range, and is 0 when the number
 * is not finite.
 */
#include "can/can_ramp_frame.h"

#include <climits>
#include <cmath>

#include "ramps/ramp_header.h"

CanFrameNumber can_ramp_frame_number(const rr_ramp_hdr_t& hdr, uint32_t scale, uint32_t offset) {
    const double clock = static_cast<double>(hdr.sampleClkFreq) * 1000.0;
    if (!(clock != 0.0)) return CanFrameNumber{false, 0, 0};
    double n = std::trunc(static_cast<double>(hdr.trigStartAddr) * static_cast<double>(hdr.cameraRate) / clock + 0.5);
    if (std::isfinite(n)) n = n * scale + offset;
    const bool valid = std::isfinite(n) && n >= 0.0 && n <= 65535.0;
    const double clamped = std::isfinite(n) ? std::fmin(std::fmax(n, double{INT_MIN}), double{INT_MAX}) : 0.0;
    return CanFrameNumber{valid, valid ? static_cast<uint32_t>(n) : 0, static_cast<int32_t>(clamped)};
}
