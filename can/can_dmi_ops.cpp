// The displacement-measuring interferometer, node 48.
#include <vector>

#include "calibration/system_info.h"
#include "can/can_node_ops.h"
#include "can/can_sdo_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/clock.h"
#include "util/timing.h"

namespace {

constexpr int32_t kResetPolls = 10;
constexpr int32_t kResetPollMs = 50;
constexpr uint32_t kStatusBit22 = 1u << 22;

// Axis 1 maps to sub-index 1. Every other axis, including 0 or negative values, maps to sub-index
// 2.
uint8_t axis_sub(int32_t axis) { return axis == 1 ? 1 : 2; }

}  // namespace

int32_t can_dmi_read_pos(const SystemInfo* si, int32_t axis, int32_t* position) {
    uint32_t v = 0;
    const int32_t err = can_op_read(CanOp::dmiReadPos, si, {.sub = axis_sub(axis)}, &v);
    if (err == NO_ERROR && position != nullptr) *position = static_cast<int32_t>(v);
    return err;
}

int32_t can_dmi_preset_pos(const SystemInfo* si, int32_t axis, int32_t position) {
    return can_op_write(CanOp::dmiPresetPos, si, {.sub = axis_sub(axis)}, position);
}

int32_t can_dmi_read_all_status(const SystemInfo* si, uint32_t* status) {
    return can_op_read(CanOp::dmiReadAllStatus, si, {}, status);
}

int32_t can_dmi_read_status_bit22(const SystemInfo* si, uint32_t* bit) {
    uint32_t status = kStatusBit22;
    const int32_t err = can_dmi_read_all_status(si, &status);
    // When the read fails the bit is reported as 1, not 0.
    if (bit != nullptr) *bit = err == NO_ERROR ? (status & kStatusBit22) >> 22 : 1;
    return err;
}

int32_t can_dmi_reset(const SystemInfo* si) {
    // Writes 0x8000 as the reset command. It then polls the reset state every 50 ms, up to 10
    // times.
    if (const int32_t err = can_op_write(CanOp::dmiResetCommand, si, {}, 0x8000); err != NO_ERROR) return err;
    for (int32_t i = 0; i < kResetPolls; ++i) {
        u_sleep_ms(kResetPollMs);
        uint32_t state = 0;
        const int32_t err = can_op_read(CanOp::dmiReadResetState, si, {}, &state);
        // Returns as soon as a read fails, giving that read's error, or as soon as bit 0 clears.
        // In the second case err is NO_ERROR, so one return serves both exits.
        if (err != NO_ERROR || (state & 1u) == 0) return err;
    }
    // Reached after 10 polls (about 500 ms) with bit 0 still set. It logs a timestamped message
    // and fails with ERR_HW_FAIL.
    char stamp[40];
    const std::tm t = plat::local_time(plat::clock().wall_time());
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &t);
    gl_msg_print("%s %s: not ready after %d iterations\n", stamp, "can_dmi_reset", kResetPolls + 1);
    return ERR_HW_FAIL;
}

int32_t can_dmi_reset_home_required(const SystemInfo* si) {
    return can_op_write(CanOp::dmiResetHomeRequired, si, {}, 64);
}

int32_t can_dmi_read_capture_buffer_count(const SystemInfo* si, uint32_t* count) {
    return can_op_read(CanOp::dmiReadCaptureCount, si, {}, count);
}

int32_t can_dmi_read_capture_buffer_array(const SystemInfo* si, int32_t* values, uint32_t count) {
    // The cap keeps count * 4 within uint32_t for the byte length passed below. For example, count
    // 3 reads 12 bytes.
    if (values == nullptr || count == 0 || count > UINT32_MAX / 4) return ERR_INVALID_PARAM;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
    const int32_t err = can_op_read_bytes(CanOp::dmiReadCaptureArray, si, {}, bytes.data(),
                                          static_cast<uint32_t>(bytes.size()));
    if (err != NO_ERROR) return err;
    // Each value arrives big-endian.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* b = &bytes[4 * i];
        // For example, bytes 00 00 01 02 give 258, and FF FF FF FE give -2 after the cast.
        values[i] = static_cast<int32_t>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
    }
    return NO_ERROR;
}
