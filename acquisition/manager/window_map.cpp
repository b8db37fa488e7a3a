// Mapping a window between two image geometries: whole factors on both
// axes, or one factor with the other axis centred.
#include <cstdint>

#include "acquisition/manager/frame_grabber.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

int16_t s16(int32_t v) { return static_cast<int16_t>(v); }

// The remainder of the larger size by the smaller.
int32_t remainder_of(int32_t from, int32_t to) { return from >= to ? from % to : to % from; }

struct Scaled {
    matrix_window window;
    int32_t sx;
    int32_t sy;
};

// Both axes by whole factors; nullopt-like refusal through `ok`.
bool map_both(const matrix_window& w, int32_t fw, int32_t fh, int32_t tw, int32_t th, Scaled& r) {
    if (tw >= fw) {
        if (th < fh) return false;
        const int32_t sx = tw / fw;
        const int32_t sy = th / fh;
        r = {{s16(w.x * sx), s16(w.y * sy), s16(w.width * sx), s16(w.height * sy)}, sx, sy};
        return true;
    }
    if (th >= fh) return false;
    const int32_t dx = fw / tw;
    const int32_t dy = fh / th;
    r = {{s16(w.x / dx), s16(w.y / dy), s16(w.width / dx), s16(w.height / dy)}, -dx, -dy};
    return true;
}

// One factor from the sizes along one axis, the other axis centred:
// `along` and `across` are the (from, to) sizes of each axis.
Scaled map_one(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fAlong, int32_t tAlong, int32_t fAcross,
               int32_t tAcross) {
    if (fAlong > tAlong) {
        const int32_t k = fAlong / tAlong;
        const int32_t offset = (tAcross - fAcross / k) / 2;
        return {{s16(x / k), s16(y / k + offset), s16(width / k), s16(height / k)}, -k, -k};
    }
    const int32_t k = tAlong / fAlong;
    const int32_t offset = (tAcross - fAcross * k) / 2;
    return {{s16(x * k), s16(y * k + offset), s16(width * k), s16(height * k)}, k, k};
}

}  // namespace

int32_t wn_map_window(const matrix_window* from, const matrix_window* win, const matrix_window* to,
                      matrix_window* out, int32_t* scale_x, int32_t* scale_y) {
    if (scale_x != nullptr) *scale_x = 0;
    if (scale_y != nullptr) *scale_y = 0;
    if (from == nullptr || to == nullptr) return ERR_INVALID_PARAM;
    const int32_t fw = from->width;
    const int32_t fh = from->height;
    const int32_t tw = to->width;
    const int32_t th = to->height;
    // Sizes of 0 or less give no factor; refused quietly like the other mismatches.
    if (fw <= 0 || fh <= 0 || tw <= 0 || th <= 0) return ERR_IMPROPER_WINDOW;
    const int32_t rw = remainder_of(fw, tw);
    const int32_t rh = remainder_of(fh, th);
    const matrix_window w = win != nullptr ? *win : matrix_window{};
    Scaled r{};
    if (rw == 0 && rh == 0) {
        if (!map_both(w, fw, fh, tw, th, r)) return ERR_IMPROPER_WINDOW;
    } else if (rw == 0) {
        r = map_one(w.x, w.y, w.width, w.height, fw, tw, fh, th);
    } else if (rh == 0) {
        // The same on the transposed window, transposed back.
        const Scaled t = map_one(w.y, w.x, w.height, w.width, fh, th, fw, tw);
        r = {{t.window.y, t.window.x, t.window.height, t.window.width}, t.sx, t.sy};
    } else {
        gl_msg_print("wn_map_window: cannot map windows\n");
        return ERR_IMPROPER_WINDOW;
    }
    if (win != nullptr && out != nullptr) *out = r.window;
    if (scale_x != nullptr) *scale_x = r.sx;
    if (scale_y != nullptr) *scale_y = r.sy;
    return NO_ERROR;
}
