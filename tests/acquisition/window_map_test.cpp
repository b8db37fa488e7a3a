// Mapping windows between image geometries: whole factors both ways, one
// factor with the other axis centred, the refusals with and without their
// message, and the outputs written only when asked for.
#include <gtest/gtest.h>

#include "acquisition/manager/frame_grabber.h"
#include "errors/err_codes.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureMessages;

// Each geometry is a window at the origin, so only its width and height take part in the mapping.
matrix_window size(int16_t w, int16_t h) { return {0, 0, w, h}; }

// Compares all four fields, so an output that was only partly written still fails the check.
bool same_window(const matrix_window& a, const matrix_window& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// One mapping and its expected outcome. The scales are whole factors: positive when the target is
// larger, negative when it is smaller, and 1 when the sizes are equal. For example, 640 to 320
// gives -2, and 100 to 300 gives 3.
struct MapCase {
    const char* name;
    matrix_window from;
    matrix_window to;
    matrix_window win;
    int32_t result;
    matrix_window out;
    int32_t sx;
    int32_t sy;
    bool message;
};

// Where only one axis has a whole factor, the other axis is centred. For "widths up, centred
// rows", the width factor is 2, so y = 20 * 2 + (500 - 480) / 2 = 50 and height = 80. The refusals
// are one axis growing while the other shrinks, no whole factor at all, and zero or negative
// sizes. Only the case with no whole factor prints a message.
const MapCase kCases[] = {
    {"halved", size(640, 480), size(320, 240), {100, 50, 200, 100}, NO_ERROR, {50, 25, 100, 50}, -2, -2, false},
    {"doubled", size(320, 240), size(640, 480), {50, 25, 100, 50}, NO_ERROR, {100, 50, 200, 100}, 2, 2, false},
    {"same", size(64, 48), size(64, 48), {1, 2, 3, 4}, NO_ERROR, {1, 2, 3, 4}, 1, 1, false},
    {"two axes, two factors", size(100, 100), size(300, 200), {1, 1, 10, 10}, NO_ERROR, {3, 2, 30, 20}, 3, 2, false},
    {"smaller both, two factors", size(300, 200), size(100, 100), {30, 20, 30, 20}, NO_ERROR, {10, 10, 10, 10}, -3,
     -2, false},
    {"wider, shorter", size(640, 480), size(640, 240), {0, 0, 8, 8}, ERR_IMPROPER_WINDOW, {}, 0, 0, false},
    {"narrower, taller", size(640, 240), size(320, 480), {0, 0, 8, 8}, ERR_IMPROPER_WINDOW, {}, 0, 0, false},
    {"no common factor", size(640, 480), size(500, 300), {0, 0, 8, 8}, ERR_IMPROPER_WINDOW, {}, 0, 0, true},
    {"widths up, centred rows", size(320, 240), size(640, 500), {10, 20, 30, 40}, NO_ERROR, {20, 50, 60, 80}, 2, 2,
     false},
    {"widths down, centred rows", size(640, 500), size(320, 240), {20, 50, 60, 80}, NO_ERROR, {10, 20, 30, 40}, -2,
     -2, false},
    {"heights up, centred columns", size(320, 240), size(700, 480), {10, 20, 30, 40}, NO_ERROR, {50, 40, 60, 80}, 2,
     2, false},
    {"heights down, centred columns", size(700, 480), size(320, 240), {50, 40, 60, 80}, NO_ERROR,
     {10, 20, 30, 40}, -2, -2, false},  // column offset (320 - 350) / 2
    {"zero width from", size(0, 480), size(320, 240), {0, 0, 8, 8}, ERR_IMPROPER_WINDOW, {}, 0, 0, false},
    {"zero height to", size(640, 480), size(320, 0), {0, 0, 8, 8}, ERR_IMPROPER_WINDOW, {}, 0, 0, false},
    {"negative width to", size(640, 480), size(-320, 240), {0, 0, 8, 8}, ERR_IMPROPER_WINDOW, {}, 0, 0, false},
    {"negative height from", size(640, -480), size(320, 240), {0, 0, 8, 8}, ERR_IMPROPER_WINDOW, {}, 0, 0, false},
};

TEST(WindowMap, GeometriesBothWays) {
    for (const MapCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // These sentinels show what the call wrote: out stays all -1 on a refusal, and the scales
        // of 99 must come back as 0.
        matrix_window out{-1, -1, -1, -1};
        int32_t sx = 99;
        int32_t sy = 99;
        CaptureMessages captured;
        EXPECT_EQ(wn_map_window(&c.from, &c.win, &c.to, &out, &sx, &sy), c.result);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
        const matrix_window untouched{-1, -1, -1, -1};
        // A refused mapping must leave out untouched, while a successful one must match the
        // expected window exactly.
        EXPECT_TRUE(same_window(out, c.result == NO_ERROR ? c.out : untouched))
            << out.x << " " << out.y << " " << out.width << " " << out.height;
        // Whatever text the call printed is checked in full, so any stray output also fails the
        // case.
        EXPECT_EQ(captured.text(), c.message ? "wn_map_window: cannot map windows\n" : "");
    }
}

TEST(WindowMap, OutputsOnlyWhereGiven) {
    const matrix_window from = size(640, 480);
    const matrix_window to = size(320, 240);
    const matrix_window win{100, 50, 200, 100};
    matrix_window out{-1, -1, -1, -1};
    int32_t sx = 0;
    // Without the window, `out` stays as it was; the scale is still given.
    EXPECT_EQ(wn_map_window(&from, nullptr, &to, &out, &sx, nullptr), NO_ERROR);
    // With no window given, the scale is still computed and out keeps its -1.
    EXPECT_EQ(sx, -2);
    EXPECT_EQ(out.x, -1);
    // All three outputs may be null; the mapping still succeeds.
    EXPECT_EQ(wn_map_window(&from, &win, &to, nullptr, nullptr, nullptr), NO_ERROR);
    int32_t sy = 7;
    // A null source geometry is refused with ERR_INVALID_PARAM, and the scales read back as zero.
    EXPECT_EQ(wn_map_window(nullptr, &win, &to, &out, &sx, &sy), ERR_INVALID_PARAM);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0) << "the scales are cleared first";
    // A null target geometry is refused the same way.
    EXPECT_EQ(wn_map_window(&from, &win, nullptr, &out, nullptr, nullptr), ERR_INVALID_PARAM);
}

}  // namespace
