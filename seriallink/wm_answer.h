// The wave monitor's answers as bytes: how long an answer of each kind is,
// what its acknowledgement byte says, and the little-endian values in it.
// Pure functions beside wm_comm.cpp, which reads the bytes off the port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// What an acknowledgement byte says: NO_ERROR for ACK, ERR_WM_NAK for NAK,
// ERR_WM_READ for any other byte.
int32_t wm_ack_result(uint8_t byte);

// The bytes of a whole answer of kind WM_RESP_READ (respLen) or
// WM_RESP_READ_ACK (respLen and the acknowledgement); 0 for a respLen
// below 1 or another kind.
int64_t wm_block_size(int32_t kind, int32_t respLen);

// Four bytes as a little-endian 32-bit value: the item count a counted
// answer (WM_RESP_SIZE_READ_ACK) starts with, and the values of answers.
int32_t wm_le32(std::span<const uint8_t, 4> bytes);

// The bytes of a whole counted answer: the four count bytes, respLen +
// count x itemSize data bytes and the acknowledgement. 0 when any of them
// is negative or the answer would be longer than WM_MAX_ANSWER_BYTES: such
// an answer is refused before anything is allocated for it.
int64_t wm_counted_size(int32_t count, int32_t respLen, int32_t itemSize);

// Fills `values` with the little-endian 32-bit values at the start of
// `data`; false (and `values` untouched) when `data` is too short.
bool wm_decode_values(std::span<const uint8_t> data, std::span<int32_t> values);
