/*
 * Turns a data set's phase map or one intensity frame into a pixel array for PNG output.
 * phase_picture first scans the valid phase values for their range. It then enlarges each point
 * into an s x s square, with s from picture_scale, coloured by its place in that range. Last, it
 * paints the colour bar and its three labels to the right on a white canvas. frame_picture finds
 * one frame's own minimum and maximum and writes each point as a grey square of the same scale.
 */
#include "convert/mapinfo/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "convert/mapinfo/bitmap_font.h"
#include "convert/mapinfo/colour_map.h"

namespace mapinfo {

namespace {

constexpr int kTargetSide = 512;

// x and y must lie inside the image, and the image must have 3 channels.
void put(Image& image, int x, int y, Rgb c) {
    uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

// Where `value` stands between `low` (0) and `high` (1); 0.5 when they are
// equal.
double place(double value, double low, double high) { return high > low ? (value - low) / (high - low) : 0.5; }

constexpr int kLabelScale = 2;
constexpr int kLabelGap = 4;
constexpr Rgb kLabelColour{0, 0, 0};

struct BarLabels {
    std::string peak;
    std::string valley;
    std::string unit;
};

// Phase values are counts of the file's phase unit; a map without valid
// points has no range to label.
BarLabels bar_labels(bool any, double valley, double peak) {
    // With no valid point, valley and peak are still 0, so the peak and valley lines stay empty
    // and the middle label reads "no data".
    if (!any) return {"", "", "no data"};
    char top[40];
    char low[40];
    // The values come from int32_t points, so "%.0f" prints whole counts far shorter than the
    // 40-byte buffers.
    std::snprintf(top, sizeof top, "peak %.0f", peak);
    std::snprintf(low, sizeof low, "valley %.0f", valley);
    return {top, low, "counts"};
}

}  // namespace

// Integer division: a 100 x 40 map gets 512 / 100 = 5, so 5-pixel squares and a 500-pixel width;
// any side of 512 or more gives 1.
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
        // Values at or above PHASE_NO_DATA mark points without data; they are skipped here and get
        // kNoDataColour when drawn.
        if (v >= PHASE_NO_DATA) continue;
        // The first valid value starts both valley and peak; later values only widen them.
        valley = any ? std::min<double>(valley, v) : v;
        peak = any ? std::max<double>(peak, v) : v;
        any = true;
    }
    const int s = picture_scale(phase.width, phase.height);
    const int map_width = phase.width * s;
    const int map_height = phase.height * s;
    const BarLabels labels = bar_labels(any, valley, peak);
    const int label_width =
        std::max({text_width(labels.peak, kLabelScale), text_width(labels.valley, kLabelScale),
                  text_width(labels.unit, kLabelScale)});
    // Room for the three labels however low the map is.
    const int height = std::max(map_height, 3 * text_height(kLabelScale) + 2 * kLabelGap);
    // Canvas width is map, gap, bar, label gap and widest label; a 100-point-wide map at scale 5
    // gives 500 + 8 + 16 + 4 + label width.
    Image image{map_width + kBarGap + kBarWidth + kLabelGap + label_width, height, 3, {}};
    // Starting all white leaves the gaps, the rows under a low map and the label background white.
    image.pixels.assign(size_t(image.width) * image.height * 3, 255);
    for (int row = 0; row < phase.height; ++row) {
        for (int col = 0; col < phase.width; ++col) {
            const int32_t v = phase.matrix[size_t(row) * phase.width + col];
            // place maps valley to 0 and peak to 1, so when all valid values are equal every valid
            // point gets colour_at(0.5).
            const Rgb c = v >= PHASE_NO_DATA ? kNoDataColour : colour_at(place(v, valley, peak));
            for (int y = row * s; y < (row + 1) * s; ++y)
                for (int x = col * s; x < (col + 1) * s; ++x) put(image, x, y, c);
        }
    }
    const int bar_x = map_width + kBarGap;
    for (int y = 0; y < map_height; ++y) {
        // The top row takes 1.0 (the peak colour) and the bottom row 0.0; a one-row map shows the
        // peak colour only.
        const Rgb bar = colour_at(map_height > 1 ? 1.0 - double(y) / (map_height - 1) : 1.0);
        for (int x = bar_x; x < bar_x + kBarWidth; ++x) put(image, x, y, bar);
    }
    // The peak beside the bar's top, the valley beside its bottom, the unit
    // between them.
    const int label_x = bar_x + kBarWidth + kLabelGap;
    const int label_h = text_height(kLabelScale);
    // Same height as the canvas less one label, so the valley label ends on the last row and the
    // unit sits halfway between.
    const int bottom = std::max(map_height, 3 * label_h + 2 * kLabelGap) - label_h;
    draw_text(image, label_x, 0, labels.peak, kLabelScale, kLabelColour);
    draw_text(image, label_x, bottom / 2, labels.unit, kLabelScale, kLabelColour);
    draw_text(image, label_x, bottom, labels.valley, kLabelScale, kLabelColour);
    return image;
}

Image frame_picture(const intens_matrix& intens, int frame) {
    const int s = picture_scale(intens.width, intens.height);
    const size_t points = size_t(intens.width) * intens.height;
    // Frames lie one after another, each width * height values long.
    const uint16_t* values = intens.matrix + points * frame;
    // The range of this frame alone, so each frame is stretched from black to white on its own.
    const auto [low, high] = std::minmax_element(values, values + points);
    Image image{intens.width * s, intens.height * s, 1, {}};
    image.pixels.resize(size_t(image.width) * image.height);
    for (int row = 0; row < intens.height; ++row) {
        for (int col = 0; col < intens.width; ++col) {
            const double t = place(values[size_t(row) * intens.width + col], *low, *high);
            // A flat frame gives t = 0.5, and lround(127.5) is 128.
            const auto grey = static_cast<uint8_t>(std::lround(t * 255));
            for (int y = row * s; y < (row + 1) * s; ++y)
                std::fill_n(&image.pixels[size_t(y) * image.width + size_t(col) * s], s, grey);
        }
    }
    return image;
}

}  // namespace mapinfo
