/*
 * Computes the dumps' CRC from a 256-entry table built at compile time, and formats a value's
 * bytes as hex text for the dump lines.
 */
#include <array>
#include <bit>

#include "dumps/dump.h"

namespace {

// Each entry is its byte run through eight shift-and-xor rounds of the reflected polynomial, so
// the update consumes a whole byte per lookup.
constexpr std::array<uint32_t, 256> make_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = make_table();

}  // namespace

uint32_t dump_crc(const void* bytes, size_t count, uint32_t crc) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    // With no inversion, an empty input returns crc unchanged, so calls chain over pieces as if
    // over one run.
    for (size_t i = 0; i < count; ++i) crc = kTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

const char* dump_hex_bytes(const void* value, int size) {
    // Room for "0x", sixteen digits and the terminator; thread_local keeps threads apart, but each
    // call overwrites the last result.
    thread_local char text[2 + 2 * 8 + 1];
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Sizes are clamped to 0..8; below 1 gives just "0x". Example: a 4-byte 1 gives "0x00000001".
    if (size < 1) size = 0;
    if (size > 8) size = 8;
    const auto* p = static_cast<const uint8_t*>(value);
    char* out = text;
    *out++ = '0';
    *out++ = 'x';
    for (int i = 0; i < size; ++i) {
        // Most significant first, whatever the machine's order.
        const uint8_t b = std::endian::native == std::endian::little ? p[size - 1 - i] : p[i];
        *out++ = kDigits[b >> 4];
        *out++ = kDigits[b & 0xF];
    }
    *out = '\0';
    return text;
}
