// A small built-in bitmap font for the labels of mapinfo's pictures: 5 x 7
// glyphs of the digits, a few signs and the lower-case letters the labels
// use, drawn at a whole-number scale. No font library needed.
#pragma once

#include <string_view>

#include "convert/mapinfo/colour_map.h"
#include "convert/mapinfo/picture.h"

namespace mapinfo {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
// Horizontal step from one character to the next, unscaled.
inline constexpr int kGlyphAdvance = kGlyphWidth + 1;

// Width and height in pixels of `text` at `scale`.
int text_width(std::string_view text, int scale);
inline int text_height(int scale) { return kGlyphHeight * scale; }

// Draws `text` into an RGB image with its top left corner at (x, y);
// pixels outside the image are left out. A character without a glyph is
// drawn as a blank.
void draw_text(Image& image, int x, int y, std::string_view text, int scale, Rgb colour);

}  // namespace mapinfo
