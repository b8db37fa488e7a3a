// The PZT ramp generators: the triple PZT node (rampMux 0) or the large
// aperture node (rampMux 1).
#include <vector>

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_node_ops.h"
#include "can/can_ramp_frame.h"
#include "can/can_sdo_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

// The trigger frame must fit 14 bits, and a ramp may hold at most 16384 points.
constexpr int32_t kMaxFrame = 16383;
constexpr int32_t kMaxPoints = 16384;

}  // namespace

// Writing 1 starts the ramp generator that `si` selects.
int32_t can_pztramp_start(const SystemInfo* si) { return can_op_write(CanOp::pztRampStart, si, {}, 1); }

int32_t can_read_pztramp_status(const SystemInfo* si, uint8_t* status) {
    uint32_t v = 0;
    const int32_t err = can_op_read(CanOp::readPztRampStatus, si, {}, &v);
    // The status is written only on success, as the low 8 bits of the value read.
    if (err == NO_ERROR && status != nullptr) *status = static_cast<uint8_t>(v);
    return err;
}

int32_t can_write_pztramp_select(const SystemInfo* si, int32_t slot) {
    return can_op_write(CanOp::writePztRampSelect, si, {}, slot);
}

int32_t can_read_pztramp_valid(const SystemInfo* si, int32_t slot, uint8_t* valid) {
    uint32_t v = 0;
    const int32_t err = can_op_read(CanOp::readPztRampValid, si, {.slot = slot}, &v);
    // The slot's valid flag is taken from the low 8 bits, and only on success.
    if (err == NO_ERROR && valid != nullptr) *valid = static_cast<uint8_t>(v);
    return err;
}

int32_t can_write_pztramp_trigger(const SystemInfo* si, int32_t slot, const rr_ramp_hdr_t& hdr) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    // System type 25 counts half frames.
    const bool halfFrames = system_has(si->systemType, kHalfFramePztRamps);
    // With half frames the frame becomes n × 2 + 1, for example n = 100 gives 201; otherwise it
    // stays n.
    const CanFrameNumber frame = can_ramp_frame_number(hdr, halfFrames ? 2 : 1, halfFrames ? 1 : 0);
    // This check is stricter than the 16-bit validity of can_ramp_frame_number, so frame 20000 is
    // valid there but rejected here.
    if (!frame.valid || frame.value > kMaxFrame) {
        gl_msg_print("%s: calculated frameNumber=%d outside of valid range [%d,%d]\n", "can_write_pztramp_trigger",
                     frame.printable, 0, kMaxFrame);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    return can_op_write(CanOp::writePztRampTrigger, si, {.slot = slot}, frame.value);
}

int32_t can_write_pztramp_rate(const SystemInfo* si, int32_t slot, double rate) {
    // The rate is scaled by 1000 before it is written, for example 2.5 becomes 2500; the range
    // check is left to can_op_write and its row.
    return can_op_write(CanOp::writePztRampRate, si, {.slot = slot}, rate * 1000.0);
}

int32_t can_write_pztramp_data(const SystemInfo* si, int32_t slot, const uint16_t* points, int32_t count) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    // A null buffer or a bad count is rejected before anything is allocated.
    if (points == nullptr || count < 1 || count > kMaxPoints) {
        gl_msg_print("%s: points=%d is outside [%d,%d]\n", "can_write_pztramp_data", count, 1, kMaxPoints);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    // Each point goes out as two bytes, low byte first: 0x1234 becomes 0x34, 0x12, and 16384
    // points make 32768 bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(points[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(points[i] >> 8);
    }
    return can_op_write_bytes(CanOp::writePztRampData, si, {.slot = slot}, bytes.data(),
                              static_cast<uint32_t>(bytes.size()));
}

int32_t can_write_pztramp_gain(const SystemInfo* si, int32_t slot, int32_t kind, uint32_t gain) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    if (kind < 1 || kind > 3) {
        gl_msg_print("%s: invalid gain kind=%d\n", "can_write_pztramp_gain", kind);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    // Gain kinds 1 to 3 map to subindexes 6 to 8.
    const uint8_t sub = static_cast<uint8_t>(5 + kind);
    return can_op_write(CanOp::writePztRampGain, si, {.slot = slot, .sub = sub}, gain);
}

int32_t can_read_pztramp_errchk(const SystemInfo* si, uint8_t* faults) {
    uint32_t v = 0;
    const int32_t err = can_op_read(CanOp::readPztRampErrChk, si, {}, &v);
    // The fault bits are the top byte of the 32-bit value read.
    if (err == NO_ERROR && faults != nullptr) *faults = static_cast<uint8_t>(v >> 24);
    return err;
}
