// Pictures of a data set as pixel arrays: the phase map in the colour map
// with a colour bar, and one intensity frame in grey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "datafile/matrix.h"

namespace mapinfo {

// 8-bit pixels, rows from the top, `channels` bytes per pixel (3: RGB,
// 1: grey).
struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* at(int x, int y) const { return &pixels[(std::size_t(y) * width + x) * channels]; }
};

// Small maps are drawn larger, each point as a square of this many pixels,
// so that the longer side approaches 512 pixels; large maps stay 1:1.
int picture_scale(int width, int height);

// Width of the colour bar and of the white gap before it, in pixels.
inline constexpr int kBarGap = 8;
inline constexpr int kBarWidth = 16;

// The phase map (row 0 at the top), each valid point coloured by its place
// between the smallest valid value (0) and the largest (1), points without
// data in kNoDataColour, a flat map in the middle colour; to its right,
// after the gap, the colour bar from the largest value (top) to the
// smallest (bottom), labelled beside its top and bottom with the peak and
// valley values ("peak 400", "valley -50") and between them with their
// unit ("counts") in the built-in bitmap font, black on white. A map lower
// than the three labels gets white rows below it.
Image phase_picture(const phase_matrix& phase);

// Intensity frame `frame` (0 for the first) in grey, scaled linearly from
// the frame's smallest value (0, black) to its largest (255, white); a flat
// frame is mid grey (128). The frame must exist.
Image frame_picture(const intens_matrix& intens, int frame);

}  // namespace mapinfo
