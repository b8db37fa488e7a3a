#include "convert/mapinfo/colour_map.h"

#include <algorithm>
#include <cmath>

namespace mapinfo {

namespace {

// Nine evenly spaced samples of the viridis colour map (public domain),
// enough for a smooth picture with linear interpolation between them.
constexpr Rgb kStops[] = {
    {0x44, 0x01, 0x54}, {0x47, 0x2D, 0x7B}, {0x3B, 0x52, 0x8B}, {0x2C, 0x72, 0x8E}, {0x21, 0x90, 0x8C},
    {0x27, 0xAD, 0x81}, {0x5D, 0xC8, 0x63}, {0xAA, 0xDC, 0x32}, {0xFD, 0xE7, 0x25},
};

uint8_t mix(uint8_t a, uint8_t b, double f) {
    return static_cast<uint8_t>(std::lround(a + (b - a) * f));
}

}  // namespace

std::span<const Rgb> colour_map_stops() { return kStops; }

Rgb colour_at(double t) {
    constexpr int kLast = static_cast<int>(std::size(kStops)) - 1;
    const double at = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0) * kLast;
    const int i = std::min(static_cast<int>(at), kLast - 1);
    const double f = at - i;
    const Rgb& a = kStops[i];
    const Rgb& b = kStops[i + 1];
    return {mix(a.r, b.r, f), mix(a.g, b.g, f), mix(a.b, b.b, f)};
}

}  // namespace mapinfo
