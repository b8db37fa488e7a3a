// The board-1 PIFOC current commands as bytes: the parameters of
// PC_ADC_SET and RAMP_COMP_LOAD, and the answers of PC_ADC_READ and
// PC_READ. Pure functions beside uz_ops.cpp, which exchanges the packets;
// every value beyond one byte is big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <span>

/// Bytes after the echoed code in a PC_ADC_READ answer.
inline constexpr std::size_t UZ_PC_ADC_READ_BYTES = 5;
/// Bytes after the echoed code in a PC_READ answer.
inline constexpr std::size_t UZ_PC_READ_BYTES = 25;

/// One PC_ADC_READ answer: the board's status byte and the ADC reading.
struct uz_pc_adc_reading_t {
    uint8_t status = 0;    ///< 0 when the reading is good, else the board's error byte
    int32_t reading = 0;   ///< the ADC reading in counts (signed)
};

/// One PC_READ answer: the PIFOC currents of the last compensated scan.
struct uz_pc_currents_t {
    uint8_t status = 0;          ///< 0 when the currents are good, else the board's error byte
    uint16_t words[2] = {0, 0};  ///< the two 16-bit values after the status byte
    int32_t values[2] = {0, 0};  ///< the first two 32-bit values
    int32_t first = 0;           ///< the current at the scan's first point, ADC counts
    int32_t mid = 0;             ///< the current at the scan's mid point, ADC counts
    int32_t last = 0;            ///< the current at the scan's last point, ADC counts
};

/// Decodes the bytes after the echoed code of a PC_ADC_READ answer: the
/// status byte, then the reading. False (and `out` untouched) when
/// `values` holds fewer than UZ_PC_ADC_READ_BYTES bytes or `out` is null.
bool uz_decode_pc_adc_read(std::span<const uint8_t> values, uz_pc_adc_reading_t* out);

/// Decodes the bytes after the echoed code of a PC_READ answer: the status
/// byte, two 16-bit and five 32-bit values. False (and `out` untouched)
/// when `values` holds fewer than UZ_PC_READ_BYTES bytes or `out` is null.
bool uz_decode_pc_read(std::span<const uint8_t> values, uz_pc_currents_t* out);

/// The five parameter bytes of PC_ADC_SET: `a`, `b` and `c` as bytes, then
/// `count` as a 16-bit value.
std::array<uint8_t, 5> uz_pc_adc_set_params(uint8_t a, uint8_t b, uint8_t c, uint16_t count);

/// The eight parameter bytes of RAMP_COMP_LOAD: the ramp's compensation
/// gain and filter, 32 bits each.
std::array<uint8_t, 8> uz_ramp_comp_load_params(int32_t compGain, int32_t compFilter);
