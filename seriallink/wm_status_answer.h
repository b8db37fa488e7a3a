// The answers of "MS?" (status) and "CC?" (calibration) as bytes: their
// sizes, the rule that picks the size of "CC?" from the status flag word,
// and their values, read little-endian byte by byte (never a cast of the
// buffer). Pure functions beside wm_answer.h; wm_status.cpp drives the link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// "MS?": nine 32-bit words.
inline constexpr int32_t kWmStatusBytes = 36;
// "CC?": the full block (ADC, gain, offsets, phases) or the system gain alone.
inline constexpr int32_t kWmCalFullBytes = 40;
inline constexpr int32_t kWmCalGainBytes = 4;

// Bits of the status flag word (word 8).
inline constexpr uint32_t kWmFlagCalibrated = 1u << 0;
inline constexpr uint32_t kWmFlagKindMask = 0xF0000000u;  // the calibration kind
inline constexpr uint32_t kWmKindFull = 1u << 30;         // calibrated with ADC and phase data
inline constexpr uint32_t kWmKindGain = 1u << 31;         // the system gain alone

// The words of "MS?" the library uses; words 0, 1, 2 and 7 are the
// monitor's own.
struct WmStatusAnswer {
    float maxRange;       // word 3: largest tuning range
    float minRate;        // word 4: slowest tuning rate
    float maxRate;        // word 5: fastest tuning rate
    uint32_t calAge;      // word 6: seconds since the monitor was calibrated
    uint32_t flags;       // word 8
};

// "CC?": the 40-byte block, or the system gain with everything else 0.
struct WmCalAnswer {
    float adcGain[4];       // bytes 0 to 15
    float sysGain;          // bytes 16 to 19 (the whole 4-byte answer)
    uint16_t adcOffset[4];  // bytes 20 to 27
    float phaseOffset[3];   // bytes 28 to 39
};

// Two and four bytes as little-endian numbers.
uint16_t wm_le16(std::span<const uint8_t, 2> bytes);
float wm_le_float(std::span<const uint8_t, 4> bytes);

// The status words of an "MS?" answer; false (and `out` untouched) when
// `data` holds fewer than kWmStatusBytes bytes.
bool wm_decode_status(std::span<const uint8_t> data, WmStatusAnswer& out);

// The size of "CC?" that the flag word of the first "MS?" decides:
// kind bit 30 gives the full block, else bit 31 the gain alone, else 0:
// a second "MS?" decides (wm_cal_size_on_recheck).
int32_t wm_cal_size(uint32_t flags);
// The size the flag word of the second "MS?" decides: bit 30 the full
// block, anything else the gain alone.
int32_t wm_cal_size_on_recheck(uint32_t flags);

// The values of a "CC?" answer of `size` bytes (kWmCalFullBytes or
// kWmCalGainBytes); false (and `out` untouched) for another size or when
// `data` holds fewer bytes.
bool wm_decode_cal(std::span<const uint8_t> data, int32_t size, WmCalAnswer& out);
