/*
 * Decodes the "MS?" and "CC?" answers byte by byte into WmStatusAnswer and WmCalAnswer, and picks
 * the "CC?" size from the status flags. word_at and float_at read little-endian words by word
 * index and byte offset, both through wm_le32. Floats are those same bits reinterpreted with
 * std::bit_cast.
 */
#include "seriallink/wm_status_answer.h"

#include <bit>

#include "seriallink/wm_answer.h"

namespace {

uint32_t word_at(std::span<const uint8_t> data, size_t index) {
    return static_cast<uint32_t>(wm_le32(data.subspan(4 * index).first<4>()));
}

float float_at(std::span<const uint8_t> data, size_t offset) { return wm_le_float(data.subspan(offset).first<4>()); }

}  // namespace

uint16_t wm_le16(std::span<const uint8_t, 2> bytes) {
    return static_cast<uint16_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8);
}

float wm_le_float(std::span<const uint8_t, 4> bytes) { return std::bit_cast<float>(wm_le32(bytes)); }

bool wm_decode_status(std::span<const uint8_t> data, WmStatusAnswer& out) {
    if (data.size() < static_cast<size_t>(kWmStatusBytes)) return false;
    out.maxRange = std::bit_cast<float>(word_at(data, 3));
    out.minRate = std::bit_cast<float>(word_at(data, 4));
    out.maxRate = std::bit_cast<float>(word_at(data, 5));
    out.calAge = word_at(data, 6);
    // Example: word 8 is bytes 32 to 35, the last four of the 36 that were checked above.
    out.flags = word_at(data, 8);
    return true;
}

int32_t wm_cal_size(uint32_t flags) {
    if ((flags & kWmKindFull) != 0) return kWmCalFullBytes;
    return (flags & kWmKindGain) != 0 ? kWmCalGainBytes : 0;
}

int32_t wm_cal_size_on_recheck(uint32_t flags) {
    // Unlike wm_cal_size this never yields 0, so the second status always leads to a "CC?" read.
    return (flags & kWmKindFull) != 0 ? kWmCalFullBytes : kWmCalGainBytes;
}

bool wm_decode_cal(std::span<const uint8_t> data, int32_t size, WmCalAnswer& out) {
    if (size != kWmCalFullBytes && size != kWmCalGainBytes) return false;
    if (data.size() < static_cast<size_t>(size)) return false;
    // Decoding into a zeroed local and assigning at the end leaves out untouched on refusal and
    // zeroes every field a 4-byte answer lacks.
    WmCalAnswer cal{};
    if (size == kWmCalGainBytes) {
        cal.sysGain = float_at(data, 0);
    } else {
        for (size_t i = 0; i < 4; ++i) cal.adcGain[i] = float_at(data, 4 * i);
        cal.sysGain = float_at(data, 16);
        // Each offset is 16 bits: bytes 20 and 21 for the first, through bytes 26 and 27 for the
        // fourth.
        for (size_t i = 0; i < 4; ++i) cal.adcOffset[i] = wm_le16(data.subspan(20 + 2 * i).first<2>());
        for (size_t i = 0; i < 3; ++i) cal.phaseOffset[i] = float_at(data, 28 + 4 * i);
    }
    out = cal;
    return true;
}
