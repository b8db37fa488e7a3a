// The perceptual colour map of phase pictures: dark blue-violet through
// teal and green to yellow, with lightness rising evenly, so equal steps of
// height look like equal steps of colour, also to colour-blind readers and
// in greyscale print.
#pragma once

#include <cstdint>
#include <span>

namespace mapinfo {

struct Rgb {
    uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The map's stops, evenly spaced from 0 to 1; colours between two stops are
// interpolated linearly.
std::span<const Rgb> colour_map_stops();

// The colour of `t` in [0, 1] (clamped).
Rgb colour_at(double t);

// Points without data: a colour the map never takes.
inline constexpr Rgb kNoDataColour{255, 0, 0};

}  // namespace mapinfo
