/*
 * Works out, from bytes alone, how long each kind of wave monitor answer is, what its
 * acknowledgement byte means, and which 32-bit values it holds. It never touches the port:
 * wm_comm.cpp sizes answers before reading them, and the command code decodes the finished buffer.
 */
#include "seriallink/wm_answer.h"

#include "errors/err_codes.h"
#include "seriallink/wm_comm.h"

int32_t wm_ack_result(uint8_t byte) {
    if (byte == WM_ACK) return NO_ERROR;
    return byte == WM_NAK ? ERR_WM_NAK : ERR_WM_READ;
}

int64_t wm_block_size(int32_t kind, int32_t respLen) {
    if (respLen < 1) return 0;
    if (kind == WM_RESP_READ) return respLen;
    // Example: kind 3 with respLen 8 gives 9, the eight data bytes plus the acknowledgement.
    return kind == WM_RESP_READ_ACK ? int64_t{respLen} + 1 : 0;
}

int32_t wm_le32(std::span<const uint8_t, 4> bytes) {
    return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                uint32_t{bytes[3]} << 24);
}

int64_t wm_counted_size(int32_t count, int32_t respLen, int32_t itemSize) {
    if (count < 0 || respLen < 0 || itemSize < 0) return 0;
    // Each factor is below 2^31, so the product cannot overflow 64 bits.
    const int64_t total = int64_t{count} * itemSize + respLen + 5;
    // Example: count 100, respLen 8, itemSize 4 gives 100 × 4 + 8 + 5 = 413, where 5 covers the
    // four count bytes and the acknowledgement.
    return total > WM_MAX_ANSWER_BYTES ? 0 : total;
}

bool wm_decode_values(std::span<const uint8_t> data, std::span<int32_t> values) {
    if (data.size() / 4 < values.size()) return false;
    for (size_t i = 0; i < values.size(); ++i) values[i] = wm_le32(data.subspan(4 * i).first<4>());
    return true;
}
