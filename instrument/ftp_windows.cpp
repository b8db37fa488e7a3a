#include "instrument/ftp_windows.h"

#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

constexpr int32_t k_whole_image = 0;
constexpr int32_t k_split_columns = 1;
constexpr int32_t k_no_gap_bit = 0x8000;

// The half gap between the two windows.
int32_t half_gap(int32_t splitArg) {
    if ((splitArg & k_no_gap_bit) != 0) return 0;
    return ((splitArg & 0xFFFF) + 1) / 2;
}

void store(FtpRunState& out, int32_t count, const FtpImageWindow (&full)[kFtpMaxWindows]) {
    out.windowCount = count;
    for (int32_t i = 0; i < kFtpMaxWindows; ++i) {
        out.fullWindow[i] = i < count ? full[i] : FtpImageWindow{};
        out.window[i] = out.fullWindow[i];
        // The first row is left out of the measurement windows.
        if (i < count) {
            out.window[i].y = full[i].y + 1;
            out.window[i].height = full[i].height - 1;
        }
    }
}

}  // namespace

int32_t ftp_make_windows(const FtpWindowSource& src, FtpRunState* out) {
    if (out == nullptr) return ERR_INVALID_PARAM;
    const int32_t w = src.width;
    const int32_t h = src.height;
    if (src.splitType != k_whole_image && src.splitType != k_split_columns) {
        gl_msg_print("Invalid camera split type = %d\n", src.splitType);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    // Mode 0 unknown (or a single row): the windows would have no pixels.
    if (w <= 0 || h < 2) {
        gl_msg_print("Camera image of %d x %d pixels is too small for FTP windows\n", w, h);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    if (src.splitType == k_whole_image) {
        store(*out, 1, {{0, 0, w, h}, {}});
        return NO_ERROR;
    }
    const int32_t s = src.splitLoc;
    if (s != w / 2) {
        gl_msg_print("Camera split loc must be %d instead of %d\n", w / 2, s);
        return ERR_INVALID_PARAM;
    }
    if (s < w / 4 || s > 3 * w / 4) {
        gl_msg_print("Unreasonable split X coordinate = %d\n", s);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    const int32_t g = half_gap(src.splitArg);
    // A gap as wide as a half leaves a window of no columns.
    if (g >= s || g >= w - s) {
        gl_msg_print("Camera split gap %d leaves no columns beside split column %d of %d\n", g, s, w);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    store(*out, 2, {{0, 0, s - g, h}, {s + g, 0, w - s - g, h}});
    return NO_ERROR;
}
