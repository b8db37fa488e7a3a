// The PZT DAC's codes: 14-bit two's complement, -8192..8191. A value written
// to the DAC (16 bits) and a ramp memory word carry the code in their low 14
// bits; the current value and a ramp's target are compared as codes, so a
// ramp runs directly between two codes.
#pragma once

#include <cstdint>

// The signed code of the low 14 bits of `word`.
constexpr int32_t antares_dac_code(uint16_t word) {
    const int32_t low = word & 0x3FFF;
    return low >= 0x2000 ? low - 0x4000 : low;
}

// The 14-bit pattern written for `code`.
constexpr uint16_t antares_dac_pattern(int32_t code) { return static_cast<uint16_t>(code & 0x3FFF); }

static_assert(antares_dac_code(8692) == -7692 && antares_dac_code(0xE000) == -8192);
static_assert(antares_dac_pattern(-8192) == 8192 && antares_dac_pattern(-7692) == 8692);
