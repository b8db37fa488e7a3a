// The camera bad-pixel table of a slot: one section per camera mode, each
// with its list of pixel coordinates.
//
// The pixel list is a vector holder of the data-file subsystem
// (size, count, data).
#pragma once

#include <cstdint>

#include "kelm/datafile/vector_holder.h"

// The bad pixels of one camera mode.
struct BadPixelSection {
    int32_t grabMode;  // the camera mode's grab mode
    int32_t grabUnder;  // its sub-sampling
    int16_t sizeX;  // image width
    int16_t sizeY;  // image height
    float grabRate;  // frame rate
    BadPixelList pixels;  // the bad pixels of this mode
};

// The sections of a slot.
struct BadPixelTable {
    BadPixelSection* sections;  // owned; obtained through the allocator hooks
    int32_t count;  // sections in `sections`
};

// Most sections a table holds, and most pixels in one section.
inline constexpr int32_t kBadPixelMaxSections = 100;
inline constexpr int32_t kBadPixelMaxPixels = 8192;  // most pixels in one section

// Frees every section's pixel list and the section array; the count
// becomes 0. A table already empty is left as it is.
void bad_pixel_table_release(BadPixelTable& table);
