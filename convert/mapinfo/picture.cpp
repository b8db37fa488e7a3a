#include "convert/mapinfo/picture.h"

#include <algorithm>
#include <cmath>

#include "convert/mapinfo/colour_map.h"

namespace mapinfo {

namespace {

constexpr int kTargetSide = 512;
constexpr Rgb kBackground{255, 255, 255};

void put(Image& image, int x, int y, Rgb c) {
    uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

// Where `value` stands between `low` (0) and `high` (1); 0.5 when they are
// equal.
double place(double value, double low, double high) { return high > low ? (value - low) / (high - low) : 0.5; }

}  // namespace

int picture_scale(int width, int height) { return std::max(1, kTargetSide / std::max({width, height, 1})); }

Image phase_picture(const phase_matrix& phase) {
    const size_t points = size_t(phase.width) * phase.height;
    // The range of the valid values (computed here, not by the statistics,
    // which refuse a range beyond 32 bits).
    double valley = 0;
    double peak = 0;
    bool any = false;
    for (size_t i = 0; i < points; ++i) {
        const int32_t v = phase.matrix[i];
        if (v >= PHASE_NO_DATA) continue;
        valley = any ? std::min<double>(valley, v) : v;
        peak = any ? std::max<double>(peak, v) : v;
        any = true;
    }
    const int s = picture_scale(phase.width, phase.height);
    const int map_width = phase.width * s;
    Image image{map_width + kBarGap + kBarWidth, phase.height * s, 3, {}};
    image.pixels.resize(size_t(image.width) * image.height * 3);
    for (int row = 0; row < phase.height; ++row) {
        for (int col = 0; col < phase.width; ++col) {
            const int32_t v = phase.matrix[size_t(row) * phase.width + col];
            const Rgb c = v >= PHASE_NO_DATA ? kNoDataColour : colour_at(place(v, valley, peak));
            for (int y = row * s; y < (row + 1) * s; ++y)
                for (int x = col * s; x < (col + 1) * s; ++x) put(image, x, y, c);
        }
    }
    for (int y = 0; y < image.height; ++y) {
        const Rgb bar = colour_at(image.height > 1 ? 1.0 - double(y) / (image.height - 1) : 1.0);
        for (int x = map_width; x < map_width + kBarGap; ++x) put(image, x, y, kBackground);
        for (int x = map_width + kBarGap; x < image.width; ++x) put(image, x, y, bar);
    }
    return image;
}

Image frame_picture(const intens_matrix& intens, int frame) {
    const int s = picture_scale(intens.width, intens.height);
    const size_t points = size_t(intens.width) * intens.height;
    const uint16_t* values = intens.matrix + points * frame;
    const auto [low, high] = std::minmax_element(values, values + points);
    Image image{intens.width * s, intens.height * s, 1, {}};
    image.pixels.resize(size_t(image.width) * image.height);
    for (int row = 0; row < intens.height; ++row) {
        for (int col = 0; col < intens.width; ++col) {
            const double t = place(values[size_t(row) * intens.width + col], *low, *high);
            const auto grey = static_cast<uint8_t>(std::lround(t * 255));
            for (int y = row * s; y < (row + 1) * s; ++y)
                std::fill_n(&image.pixels[size_t(y) * image.width + size_t(col) * s], s, grey);
        }
    }
    return image;
}

}  // namespace mapinfo
