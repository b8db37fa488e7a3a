// The ramp words of the board-5 ramp memory, pure: a point scaled into the
// DAC's range, and the word that holds it (bits 0-13 the drive code, scaled
// value - 7692 modulo 16384; bit 14 clear; bit 15 the point's marker bit).
#pragma once

#include <cstdint>

// The scaled value of `point`: scale × (point's low 14 bits) + 0.5, cut
// toward zero. False when it lies outside 0..15883, checked before any
// narrowing; `scaled` then holds the value, bounded to 32 bits, for the
// message.
bool antares_scale_point(double scale, uint16_t point, int32_t* scaled);

// The ramp word of an accepted scaled value and its point.
constexpr uint16_t antares_ramp_word(int32_t scaled, uint16_t point) {
    return static_cast<uint16_t>(((scaled - 7692) & 0x3FFF) | (point & 0x8000));
}
