/*
 * Turns a direction and width into an operation code, masks values to a register width, and copies
 * a request into and out of its 12-byte block byte for byte.
 */
#include "boardio/rtio_request.h"

#include <cstring>

bool rtio_width_valid(int32_t width) { return width == 1 || width == 2 || width == 4; }

uint32_t rtio_op_code(int32_t direction, int32_t width) {
    if (!rtio_width_valid(width) || (direction != RTIO_READ && direction != RTIO_WRITE)) return 0;
    // A 2-byte write gives by_width 1, so RTIO_OP_WRITE8 + 1 yields 5, RTIO_OP_WRITE16.
    const uint32_t by_width = width == 1 ? 0 : width == 2 ? 1 : 2;
    return (direction == RTIO_READ ? RTIO_OP_READ8 : RTIO_OP_WRITE8) + by_width;
}

uint32_t rtio_cut(uint32_t value, int32_t width) {
    if (width == 1) return value & 0xFFu;
    if (width == 2) return value & 0xFFFFu;
    return value;
}

rtio_block rtio_pack(const rtio_request& request) {
    rtio_block block{};
    std::memcpy(block.data(), &request, sizeof request);
    return block;
}

rtio_request rtio_unpack(const rtio_block& block) {
    rtio_request request{};
    std::memcpy(&request, block.data(), sizeof request);
    return request;
}
