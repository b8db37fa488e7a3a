/*
 * Runs table-driven node operations. can_op_row gives the row for an operation: node, object, byte
 * count, direction, value kind, range and error codes. resolve combines the row with a CanOpTarget
 * and the SystemInfo to get the node, index, subindex and SDO error. transfer then calls
 * can_sdo_read2 or can_sdo_write2, using the row's name as the caller. Value operations pack and
 * unpack up to four bytes, low byte first, and range-check writes against the row. Byte operations
 * pass a caller buffer straight through with the activity signal set.
 */
#include "can/can_sdo_ops.h"

#include <array>
#include <cmath>
#include <cstring>

#include "calibration/system_info.h"
#include "can/can_node_ids.h"
#include "can/can_sdo.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

// Slot objects are 0x2003 to 0x2006, one for each of the four slots.
constexpr uint16_t kSlotObjectBase = 0x2003;
constexpr int32_t kSlots = 4;

// Where a transfer goes and what its SDO failure is called.
struct Resolved {
    uint8_t node;
    uint16_t index;
    uint8_t sub;
    int32_t sdoError;
};

int32_t resolve(const CanOpRow& row, const SystemInfo* si, CanOpTarget t, Resolved& r) {
    // The board check comes first and returns the row's own board error.
    if (!can_on_can(si)) return row.boardError;
    r = Resolved{row.node, row.index, row.sub, row.sdoError};
    if (row.nodeRule == CanNodeRule::given) r.node = t.node;
    if (row.nodeRule == CanNodeRule::pztRamp) {
        // rampMux 0 selects the triple PZT node and 1 the large aperture node; each also replaces
        // the SDO error code, and an absent node stops the operation before any transfer.
        switch (si->can.rampMux) {
            case 0:
                if (si->can.hasTriplePzt == 0) {
                    gl_msg_print("The triple PZT node is not available\n");
                    return ERR_CAN_NODE_NOT_AVAIL;
                }
                r.node = CAN_NODE_ID_TRIPLEPZT;
                r.sdoError = ERR_CAN_SDO_PZT_ERROR;
                break;
            case 1:
                if (si->can.hasLargeAp == 0) {
                    gl_msg_print("The large aperture PZT power node is not available\n");
                    return ERR_CAN_NODE_NOT_AVAIL;
                }
                r.node = CAN_NODE_ID_LARGEAP;
                r.sdoError = ERR_CAN_SDO_LAP_ERROR;
                break;
            default:
                gl_msg_print("Invalid parameter si->rampMux=%d\n", si->can.rampMux);
                return ERR_INVALID_PARAM;
        }
    }
    if (row.objRule == CanObjRule::slot) {
        // Slots 0 to 3 are accepted, for example slot 2 uses index 0x2005; a target subindex of 0
        // keeps the row's subindex.
        if (t.slot < 0 || t.slot >= kSlots) {
            gl_msg_print("%s: invalid slot=%d\n", row.name, t.slot);
            return ERR_PARAM_OUT_OF_RANGE;
        }
        r.index = static_cast<uint16_t>(kSlotObjectBase + t.slot);
        if (t.sub != 0) r.sub = t.sub;
    }
    // Here the target's subindex is always used, even when it is 0.
    if (row.objRule == CanObjRule::subGiven) r.sub = t.sub;
    return NO_ERROR;
}

int32_t transfer(const CanOpRow& row, const SystemInfo* si, CanOpTarget t, void* data, uint32_t count,
                 int32_t signal) {
    Resolved r{};
    if (const int32_t err = resolve(row, si, t, r); err != NO_ERROR) return err;
    if (row.dir == CanDir::read) return can_sdo_read2(r.node, r.index, r.sub, data, count, signal, r.sdoError, row.name);
    return can_sdo_write2(r.node, r.index, r.sub, data, count, signal, r.sdoError, row.name);
}

void store_le(uint32_t v, uint8_t* out, uint32_t n) {
    // At most four bytes are written, and bytes past `n` are left as they were.
    for (uint32_t i = 0; i < n && i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t load_le(const uint8_t* in, uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n && i < 4; ++i) v |= uint32_t{in[i]} << (8 * i);
    return v;
}

}  // namespace

bool can_on_can(const SystemInfo* si) { return si != nullptr && si->instrBdType == CAN_INSTR_BOARD; }

int32_t can_op_read(CanOp op, const SystemInfo* si, CanOpTarget target, uint32_t* value, int32_t signal) {
    const CanOpRow& row = can_op_row(op);
    std::array<uint8_t, 4> bytes{};
    const int32_t err = transfer(row, si, target, bytes.data(), row.bytes, signal);
    // The buffer starts zeroed, so a 2-byte row gives a value with its upper bytes at 0; `value`
    // is written only on success.
    if (err == NO_ERROR && value != nullptr) *value = load_le(bytes.data(), row.bytes);
    return err;
}

int32_t can_op_read_real(CanOp op, const SystemInfo* si, CanOpTarget target, float* value) {
    uint32_t raw = 0;
    const int32_t err = can_op_read(op, si, target, &raw);
    // The four bytes read are reinterpreted as a float bit pattern.
    if (err == NO_ERROR && value != nullptr) std::memcpy(value, &raw, sizeof raw);
    return err;
}

int32_t can_op_write(CanOp op, const SystemInfo* si, CanOpTarget target, double value, int32_t signal,
                     uint32_t bytes) {
    const CanOpRow& row = can_op_row(op);
    // The board is checked before the range, so a wrong board takes priority over a bad value.
    if (!can_on_can(si)) return row.boardError;
    // When lo > hi the row has no range; otherwise a NaN value fails the check, because both
    // comparisons are false.
    if (row.lo <= row.hi && !(value >= row.lo && value <= row.hi)) {
        gl_msg_print("%s: value=%.9g is outside [%.9g,%.9g]\n", row.name, value, row.lo, row.hi);
        return row.rangeError;
    }
    // A nonzero `bytes` overrides the row's width.
    const uint32_t n = bytes != 0 ? bytes : row.bytes;
    std::array<uint8_t, 4> data{};
    if (row.kind == CanValueKind::real) {
        const float f = static_cast<float>(value);
        uint32_t raw = 0;
        std::memcpy(&raw, &f, sizeof f);
        store_le(raw, data.data(), 4);
    } else if (row.kind == CanValueKind::signedInt) {
        // Signed values go through int32, so −1 becomes 0xFFFFFFFF and its low `n` bytes are sent.
        store_le(static_cast<uint32_t>(static_cast<int32_t>(value)), data.data(), n);
    } else {
        store_le(static_cast<uint32_t>(value), data.data(), n);
    }
    return transfer(row, si, target, data.data(), n, signal);
}

int32_t can_op_read_bytes(CanOp op, const SystemInfo* si, CanOpTarget target, void* data, uint32_t count) {
    // Byte transfers always set the activity signal and have no range check.
    return transfer(can_op_row(op), si, target, data, count, 1);
}

int32_t can_op_write_bytes(CanOp op, const SystemInfo* si, CanOpTarget target, const void* data, uint32_t count) {
    // const is removed only to share transfer with reads; the write path hands the buffer on as
    // const.
    return transfer(can_op_row(op), si, target, const_cast<void*>(data), count, 1);
}
