// Starting a ramp of the loaded set on the bridge's or a PZT node's ramp
// generator.
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_node_ops.h"
#include "can/can_sdo_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/clock.h"
#include "ramps/ramp_set.h"
#include "util/upcalls.h"

namespace {

// Bit ORed into the bridge configuration word when a PI ramp fails verification; the word's other
// bits are kept.
constexpr uint16_t kPiVerifyFailedBit = 0x2000;


bool verifies_pi_ramps(const SystemInfo* si) {
    const CanInfo* info = si->canInfo;
    // Major and minor are compared separately, so firmware 7.3 qualifies but 7.2 and 8.0 do not; a
    // missing canInfo or a scanner kind of 0 also means no verification.
    return can_pi_scanner_kind(si) != 0 && info != nullptr && info->firmwareMajor > 6 && info->firmwareMinor > 2;
}

// Marks the bridge's configuration word after a failed PI verification.
void flag_pi_verify_failure(const SystemInfo* si) {
    uint16_t word = 0;
    // Read-modify-write: if the read fails, nothing is written.
    if (can_bridge_read_config(si, &word) == NO_ERROR) can_bridge_write_config(si, word | kPiVerifyFailedBit);
}

}  // namespace

int32_t can_start_ramp(SystemInfo* si, int32_t index) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    if (si->ramps.set == nullptr) return ERR_NO_RAMP_INFO;
    if (index < 0 || index >= si->ramps.count) return ERR_INVALID_RAMP_INDEX;
    // The system type decides which generator runs the ramp: the bridge rows, or the PZT rows
    // whose node follows rampMux.
    const CanRampNode gen = system_traits(si->systemType).canRamps;
    if (gen == CanRampNode::none) return ERR_INTERNAL_TQ;
    rr_ramp_t& ramp = si->ramps.set[index];
    const bool bridge = gen == CanRampNode::bridge;

    const int32_t slot = ramp.instrSlot;
    int32_t err = bridge ? can_write_ramp_select(si, slot) : can_write_pztramp_select(si, slot);
    if (err != NO_ERROR) return err;
    // A lastStartTime of 0 marks a ramp never started, so verification runs only before its first
    // start.
    if (ramp.lastStartTime == 0 && verifies_pi_ramps(si)) {
        if (err = upcall_verify_pi_ramp(si, index); err != NO_ERROR) {
            flag_pi_verify_failure(si);
            return err;
        }
    }
    uint8_t valid = 0;
    err = bridge ? can_read_ramp_valid(si, slot, &valid) : can_read_pztramp_valid(si, slot, &valid);
    if (err != NO_ERROR) return err;
    if (valid == 0) return ERR_INVALID_RAMP_INDEX;
    uint8_t status = 0;
    err = bridge ? can_read_ramp_status(si, &status) : can_read_pztramp_status(si, &status);
    if (err != NO_ERROR) return err;
    // A nonzero generator status means it cannot start now; nothing is started and ERR_RAMP_BUSY
    // is returned.
    if (status != 0) {
        gl_msg_print("can_start_ramp/pztramp: cannot start ramp, status = %d\n", status);
        return ERR_RAMP_BUSY;
    }
    err = bridge ? can_ramp_start(si) : can_pztramp_start(si);
    // The time is stamped only on success, so a ramp whose start failed is verified again the next
    // time.
    if (err == NO_ERROR) ramp.lastStartTime = static_cast<int64_t>(plat::clock().wall_time());
    return err;
}
