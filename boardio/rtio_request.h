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
inline constexpr int32_t RTIO_WRITE = 1;

// Operation codes: read 8, 16, 32 bits, then write 8, 16, 32 bits.
inline constexpr uint32_t RTIO_OP_READ8 = 1;
inline constexpr uint32_t RTIO_OP_READ16 = 2;
inline constexpr uint32_t RTIO_OP_READ32 = 3;
inline constexpr uint32_t RTIO_OP_WRITE8 = 4;
inline constexpr uint32_t RTIO_OP_WRITE16 = 5;
inline constexpr uint32_t RTIO_OP_WRITE32 = 6;

struct rtio_request {
    uint32_t op;
    uint32_t offset;
    uint32_t value;
};
static_assert(sizeof(rtio_request) == 12);
static_assert(offsetof(rtio_request, op) == 0);
static_assert(offsetof(rtio_request, offset) == 4);
static_assert(offsetof(rtio_request, value) == 8);

using rtio_block = std::array<uint8_t, sizeof(rtio_request)>;

// Whether `width` (bytes) is one a register can have: 1, 2 or 4.
bool rtio_width_valid(int32_t width);
// The operation code of a read or write of `width` bytes; 0 for a width or
// direction that has none.
uint32_t rtio_op_code(int32_t direction, int32_t width);
// The low 8, 16 or 32 bits of `value` for `width` bytes.
uint32_t rtio_cut(uint32_t value, int32_t width);

rtio_block rtio_pack(const rtio_request& request);
rtio_request rtio_unpack(const rtio_block& block);
