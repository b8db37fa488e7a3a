// The drive gain of the ramp in use: PZT gains, a wave-monitor tuning
// request, or a board-5 reload.
#include <cmath>
#include <cstdint>

#include "board5/antares.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_board_kind.h"
#include "ramps/set/ramp_slots.h"
#include "seriallink/uz_ramp_cmds.h"
#include "seriallink/wm_comm.h"
#include "seriallink/wm_status.h"

namespace {

constexpr int32_t kSerialGainMax = 4095;
constexpr int32_t kCanGainMax = 16383;
constexpr double kBoard5IdleWaitS = 4.0;

// Accepts boards 1, 3, 5, 6, 7 and 8.
bool board_takes_gain(int32_t board) { return board >= 1 && board <= 8 && board != 2 && board != 4; }

// g[i] = gain x t[i] x scale + 0.5, truncated; each checked against 0..limit
// before it becomes a 16-bit value, so large or negative products are
// refused instead of wrapping into range.
int32_t drive_gains(int32_t gain, const float triple[3], double scale, int32_t limit, uint16_t g[3]) {
    for (int32_t i = 0; i < 3; ++i) {
        // Example: gain 1000, t 0.5 and scale 4 give trunc(2000.5) = 2000. Gain 5000 with t 1 and
        // scale 1 gives 5000, which is over 4095 and refused.
        const double v = std::trunc(static_cast<double>(gain) * triple[i] * scale + 0.5);
        if (v < 0 || v > limit) {
            // The value is clamped only so that its cast to int32 for the message is defined.
            const double shown = std::fmax(std::fmin(v, INT32_MAX), INT32_MIN);
            gl_msg_print("rr_setRampGain: g[%d]=%d is out of range [%d,%d]  gain=%d  t[%d]=%5.3f\n", i,
                         static_cast<int32_t>(shown), 0, limit, gain, i, static_cast<double>(triple[i]));
            return ERR_PARAM_OUT_OF_RANGE;
        }
        g[i] = static_cast<uint16_t>(v);
    }
    return NO_ERROR;
}

// The gain as a tuning range over the ramp's buckets, sent with "RR=".
int32_t wave_monitor_gain(SystemInfo* si, int32_t gain) {
    wm_tune_request_t request{};
    if (int32_t err = wm_make_tune_request(si, &request, gain); err != NO_ERROR) return err;
    if (int32_t err = wm_verify_ramp_in_limits(si, &request); err != NO_ERROR) return err;
    auto port = static_cast<sio_handle_t>(si->link.wmPort);
    int32_t answer[2] = {0, 0};
    // The range is divided by 1e6 and truncated to an integer. The controller's answer is not
    // examined.
    return wm_rr_set(&port, static_cast<int32_t>(request.range / 1e6), request.buckets, answer);
}

int32_t can_gain(SystemInfo* si, const rr_ramp_t& ramp, int32_t gain) {
    // A wave-monitor system always takes the tuning request, whatever the ramp type. Any other
    // non-PMI ramp on CAN has no gain to send and returns success.
    if (system_has(si->systemType, kWaveMonitor)) return wave_monitor_gain(si, gain);
    if (!rr_is_pmi(ramp.hdr.rampType)) return NO_ERROR;
    uint16_t g[3];
    if (int32_t err = drive_gains(gain, ramp.hdr.rampTriple, 4.0, kCanGainMax, g); err != NO_ERROR) return err;
    // Kinds 1..3 take g[0..2] in that order. A failure stops the loop, and the kinds already
    // written stay written.
    for (int32_t kind = 1; kind <= 3; ++kind) {
        if (int32_t err = can_write_pztramp_gain(si, ramp.instrSlot, kind, g[kind - 1]); err != NO_ERROR) return err;
    }
    return NO_ERROR;
}

int32_t serial_gain(SystemInfo* si, const rr_ramp_t& ramp, int32_t gain) {
    if (system_has(si->systemType, kWaveMonitor)) return wave_monitor_gain(si, gain);
    // SWLI and BTW ramps drive the first gain alone.
    static constexpr float kFirstOnly[3] = {1.0F, 0.0F, 0.0F};
    const float* triple = rr_is_pmi(ramp.hdr.rampType) ? ramp.hdr.rampTriple : kFirstOnly;
    uint16_t g[3];
    if (int32_t err = drive_gains(gain, triple, 1.0, kSerialGainMax, g); err != NO_ERROR) return err;
    // The selected output gets the gains first, and the other one is then zeroed. Without a
    // selection, the large-aperture output is zeroed only when it exists.
    const bool selected = si->ramps.largeApSelected != 0;
    const bool available = si->instr.largeApAvailable != 0;
    static constexpr uint16_t kOff[3] = {0, 0, 0};
    if (!selected) {
        if (int32_t err = uz_pzt_set(si, g); err != NO_ERROR) return err;
        return available ? uz_pzt3_ramp(si, kOff) : NO_ERROR;
    }
    if (!available) {
        gl_msg_print("rr_setRampGain: large aperture not available\n");
        return ERR_INVALID_PARAM;
    }
    if (int32_t err = uz_pzt3_ramp(si, g); err != NO_ERROR) return err;
    return uz_pzt_set(si, kOff);
}

int32_t board5_gain(SystemInfo* si, const rr_ramp_t& ramp, int32_t gain) {
    // A reload targets the ramp's own slot, so the ramp must already be loaded. The code then
    // waits up to 4 s for the ramp to go idle.
    if (ramp.instrSlot == 0xFF) {
        gl_msg_print("rr_setRampGain: ramp not loaded\n");
        return ERR_INVALID_PARAM;
    }
    if (int32_t err = rr_wait_ramp_idle(si, kBoard5IdleWaitS); err != NO_ERROR) return err;
    // Any failure of antares_ramp_load is reported as ERR_RAMP_LOAD.
    return antares_ramp_load(si, ramp.instrSlot, gain, ramp.hdr.updateRate, ramp.hdr.nPoints, ramp.points) == NO_ERROR
               ? NO_ERROR
               : ERR_RAMP_LOAD;
}

}  // namespace

int32_t rr_setRampGain(SystemInfo* si, int32_t gain) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    rr_ramp_t* ramp = ramp_at(si, si->ramps.inUse);
    if (ramp == nullptr) return ERR_NO_RAMP_INFO;
    if (!board_takes_gain(si->instrBdType)) {
        gl_msg_print("rr_setRampGain: invalid instrBdType %d\n", si->instrBdType);
        return ERR_WRONG_INSTR_BOARD;
    }
    int32_t err = NO_ERROR;
    if (si->instrBdType == 5) {
        // Board 5 skips the reload when the ramp is in a slot and the gain is unchanged. Other
        // boards always send the gain.
        if (ramp->instrSlot != 0xFF && gain == ramp->gain) return NO_ERROR;
        err = board5_gain(si, *ramp, gain);
    } else if (si->instrBdType == 8) {
        err = can_gain(si, *ramp, gain);
    } else {
        err = serial_gain(si, *ramp, gain);
    }
    // The recorded gain changes only on success, so the board-5 shortcut compares against the last
    // gain that was actually sent.
    if (err == NO_ERROR) ramp->gain = gain;
    return err;
}
