// The request block of the register-board driver: three 32-bit fields in
// the machine's order (operation code, register byte offset, value), sent
// and received in place with one device-control code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The device-control code of every register request.
inline constexpr uint32_t RTIO_CONTROL_CODE = 0x9C4A2800u;

// Directions of rtio_in_out.
inline constexpr int32_t RTIO_READ = 0;
inline constexpr int32_t RTIO_WRITE = 1;  // the other direction of rtio_in_out

// Operation codes: read 8, 16, 32 bits, then write 8, 16, 32 bits.
inline constexpr uint32_t RTIO_OP_READ8 = 1;
inline constexpr uint32_t RTIO_OP_READ16 = 2;  // read 16 bits
inline constexpr uint32_t RTIO_OP_READ32 = 3;  // read 32 bits
inline constexpr uint32_t RTIO_OP_WRITE8 = 4;  // write 8 bits
inline constexpr uint32_t RTIO_OP_WRITE16 = 5;  // write 16 bits
inline constexpr uint32_t RTIO_OP_WRITE32 = 6;  // write 32 bits

// The request block's fields, in their order in the block.
struct rtio_request {
    uint32_t op;      // an RTIO_OP_ code
    uint32_t offset;  // the register's byte offset
    uint32_t value;   // the value written, or the driver's answer to a read
};
static_assert(sizeof(rtio_request) == 12);
static_assert(offsetof(rtio_request, op) == 0);
static_assert(offsetof(rtio_request, offset) == 4);
static_assert(offsetof(rtio_request, value) == 8);

// The request block as the driver sends and receives it.
using rtio_block = std::array<uint8_t, sizeof(rtio_request)>;

// Whether `width` (bytes) is one a register can have: 1, 2 or 4.
bool rtio_width_valid(int32_t width);
// The operation code of a read or write of `width` bytes; 0 for a width or
// direction that has none.
uint32_t rtio_op_code(int32_t direction, int32_t width);
// The low 8, 16 or 32 bits of `value` for `width` bytes.
uint32_t rtio_cut(uint32_t value, int32_t width);

// The block of `request`, fields in the machine's order.
rtio_block rtio_pack(const rtio_request& request);
// The request in `block`, the inverse of rtio_pack.
rtio_request rtio_unpack(const rtio_block& block);
