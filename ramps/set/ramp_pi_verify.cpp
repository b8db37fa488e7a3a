// Checking a PI digital scanner's profile ramp against the ramp's header
// before the ramp is first played.
#include <cmath>

#include "calibration/system_info.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_board_kind.h"
#include "ramps/set/ramp_slots.h"

namespace {

// The allowed difference for both amplitude against scanLen and velocity against the expected
// value. A difference of exactly 1.0 still passes.
constexpr double kTolerance = 1.0;

// Valid rampIDs run from 1 to this count. An unknown scanner kind gives 0, so every ID is refused.
int32_t scanner_ramp_count(const SystemInfo* si) {
    switch (can_pi_scanner_kind(si)) {
        case 1: return 15;
        case 2: return 100;
        default: return 0;
    }
}

}  // namespace

int32_t rr_verify_pi_ramp(SystemInfo* si, const rr_ramp_t* ramp) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (ramp == nullptr) return ERR_INVALID_PARAM;
    const rr_ramp_hdr_t& h = ramp->hdr;
    if (h.rampID < 1 || h.rampID > scanner_ramp_count(si)) return ERR_PARAM_OUT_OF_RANGE;
    // The profile with this rampID is selected before its amplitude and velocity are read.
    if (int32_t err = can_write_pi_ramp_select(si, h.rampID); err != NO_ERROR) return err;
    float amplitude = 0;
    float velocity = 0;
    if (int32_t err = can_read_pi_ramp_amplitude(si, &amplitude); err != NO_ERROR) return err;
    if (int32_t err = can_read_pi_ramp_velocity(si, &velocity); err != NO_ERROR) return err;
    int32_t result = NO_ERROR;
    // Written as !(<=) so that a NaN difference counts as a mismatch. Both checks run and both
    // print, so one call can report both while returning a single code.
    if (!(std::fabs(static_cast<double>(amplitude) - h.scanLen) <= kTolerance)) {
        gl_msg_print("PI ramp %s amplitude = %g, expected %g um\n", ramp->name, static_cast<double>(amplitude),
                     static_cast<double>(h.scanLen));
        result = ERR_MISMATCHED_PI_DIG_RAMP_PARAMS;
    }
    // For example, rampSlope 2.0 at cameraRate 100 expects 0.2, or -0.2 when rampRising is 0.
    double expected = static_cast<double>(h.rampSlope) * h.cameraRate / 1000.0;
    if (h.rampRising == 0) expected = -expected;
    if (!(std::fabs(static_cast<double>(velocity) - expected) <= kTolerance)) {
        gl_msg_print("PI ramp %s velocity = %g, expected %g nm/s\n", ramp->name, static_cast<double>(velocity),
                     expected);
        result = ERR_MISMATCHED_PI_DIG_RAMP_PARAMS;
    }
    return result;
}

int32_t rr_verify_pi_ramp_index(SystemInfo* si, int32_t index) {
    const rr_ramp_t* ramp = ramp_at(si, index);
    // A null ramp means no set when the instrument or its set is missing; otherwise the index lies
    // outside the set.
    if (ramp == nullptr) return si == nullptr || si->ramps.set == nullptr ? ERR_NO_RAMP_INFO : ERR_INVALID_RAMP_INDEX;
    return rr_verify_pi_ramp(si, ramp);
}
