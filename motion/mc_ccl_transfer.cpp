/*
 * Shared helpers for closed-loop operations. ccl_check_flag guards an axis before any amplifier
 * access. ccl_read and ccl_write move 1 to 4 bytes of subindex 0 of an object over CAN SDO, with
 * signal flag 1 and ERR_CAN_SDO_CLM_ERROR. Values are packed and unpacked little-endian through a
 * 4-byte buffer.
 */
#include "motion/mc_ccl_transfer.h"

#include <array>

#include "can/can_sdo.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/mc_info.h"

namespace {

constexpr int32_t kSignalActivity = 1;

}  // namespace

int32_t ccl_check_flag(const McInfo* info, int32_t axis, const char* caller) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    if (axis < 0 || axis >= MC_MAX_AXES) return ERR_MC_INVALID_AXIS;
    if (info->axes[axis].can_closed_loop == 0) {
        gl_msg_print("%s: mci->axis[axis].can_closed_loop == FALSE\n", caller);
        return ERR_INTERNAL_TQ;
    }
    return NO_ERROR;
}

int32_t ccl_read(uint8_t node, uint16_t index, uint32_t bytes, uint32_t* value, const char* caller) {
    std::array<uint8_t, 4> data{};
    // A size of 0 or above 4 is refused before any bus transfer.
    if (bytes == 0 || bytes > data.size()) return ERR_INVALID_PARAM;
    const int32_t err =
        can_sdo_read2(node, index, 0, data.data(), bytes, kSignalActivity, ERR_CAN_SDO_CLM_ERROR, caller);
    if (err != NO_ERROR) return err;
    uint32_t v = 0;
    // Little-endian unpacking: with bytes 2 and data {0x34, 0x12}, v becomes 0x1234.
    for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t{data[i]} << (8 * i);
    *value = v;
    return NO_ERROR;
}

int32_t ccl_write(uint8_t node, uint16_t index, uint32_t value, uint32_t bytes, const char* caller) {
    std::array<uint8_t, 4> data{};
    if (bytes == 0 || bytes > data.size()) return ERR_INVALID_PARAM;
    // Low bytes go first: value 0x00012345 with bytes 2 sends {0x45, 0x23}, and the higher bytes
    // are dropped.
    for (uint32_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(value >> (8 * i));
    return can_sdo_write2(node, index, 0, data.data(), bytes, kSignalActivity, ERR_CAN_SDO_CLM_ERROR, caller);
}
