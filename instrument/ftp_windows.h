// The image windows of an FTP measurement, from the size of camera mode 0
// and the camera split settings: pure, so every case is a row of a table.
#pragma once

#include <cstdint>

#include "calibration/system_info_runtime.h"

// What the windows are made from.
struct FtpWindowSource {
    int32_t splitType;  // cameraSplitType: 0 whole image, 1 split into two halves
    int32_t splitLoc;  // cameraSplitLoc: the split column
    int32_t splitArg;  // cameraSplitArg: low 16 bits the gap, bit 15 no gap
    int32_t width;  // camera mode 0's width W
    int32_t height;  // camera mode 0's height H
};

// Fills windowCount, fullWindow and window of `out` (nothing else) from
// `src`. Split type 0: the whole image. Split type 1: the split column s
// must be W / 2 and lie in W / 4 .. 3W / 4; the half gap g (0 with bit 15
// of splitArg set, else (its low 16 bits + 1) / 2) leaves the left window
// x 0, width s - g and the right one x s + g, width W - s - g. Each window
// first from row 0 with height H, then moved down one row (row 1, height
// H - 1). A refusal prints its reason and leaves `out` as it was:
// ERR_INVALID_PARAM for a split column other than W / 2,
// ERR_PARAM_OUT_OF_RANGE for a split column outside W / 4 .. 3W / 4, a half
// gap that leaves a window without columns, an image without columns or
// with fewer than two rows, and any other split type.
int32_t ftp_make_windows(const FtpWindowSource& src, FtpRunState* out);
