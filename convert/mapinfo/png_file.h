// Writing pictures as PNG files (libpng).
#pragma once

#include <cstdio>

#include "convert/mapinfo/picture.h"

namespace mapinfo {

// Writes `image` (8-bit grey or RGB) as a PNG to an open binary stream.
// False, with a message through the message printer, when libpng fails or
// the image is empty.
bool write_png(FILE* stream, const Image& image);

}  // namespace mapinfo
