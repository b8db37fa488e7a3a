/*
 * Tests the frame store that holds queued image blocks. fb_alloc widens the requested window
 * outward to multiples of four and sizes each block from that widened window, while also keeping
 * the requested one. fb_resize reuses a large enough allocation only when asked to keep it.
 * fb_free drops the memory but keeps the request, so fb_realloc and fb_realloc_queue can rebuild
 * it. Blocks sit in one allocation or, with separate_blocks, in one each; fb_row_pointers maps a
 * window of one block to row addresses.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "acquisition/frame_buffer.h"
#include "errors/err_codes.h"
#include "util/memhooks.h"

namespace {

bool same(const matrix_window& a, const matrix_window& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
#define EXPECT_WINDOW(w, X, Y, W, H) EXPECT_TRUE(same(w, matrix_window{X, Y, W, H}))

class FrameStore : public ::testing::Test {
protected:
    // Every test starts from an initialised store and frees it afterwards, so a test may end with
    // memory still held.
    void SetUp() override { fb_init(&fb); }
    void TearDown() override { fb_free(&fb); }
    frame_buffer fb;
};

// (5, 3, 10, 6), 2 blocks of 2-byte elements.
constexpr matrix_window kExample{5, 3, 10, 6};

TEST_F(FrameStore, AllocWidensToMultiplesOfFour) {
    ASSERT_EQ(fb_alloc(&fb, &kExample, 2, 2, 12), NO_ERROR);
    // (5, 3, 10, 6) spans columns 5 to 14 and rows 3 to 8: 5 floors to 4 and 3 to 0, and the ends
    // 15 and 9 round up to 16 and 12, giving (4, 0, 12, 12).
    EXPECT_WINDOW(fb.stored, 4, 0, 12, 12);
    EXPECT_WINDOW(fb.window, 5, 3, 10, 6);
    EXPECT_WINDOW(fb.alloc_win, 8, 0, 24, 24);
    // Blocks are sized by the widened window: 12 x 12 elements of 2 bytes make 288, and two make
    // 576. blocksize and size follow the requested 10 x 6: 120 and 240.
    EXPECT_EQ(fb.alloc_blocksize, 288);
    EXPECT_EQ(fb.alloc_size, 576);
    EXPECT_EQ(fb.alloc_blocks, 2);
    EXPECT_EQ(fb.alloc_ptrs, 2);
    EXPECT_EQ(fb.alloc_elem_size, 2);
    EXPECT_EQ(fb.blocksize, 120);
    EXPECT_EQ(fb.size, 240);
    EXPECT_EQ(fb.n_blocks, 2);
    EXPECT_EQ(fb.n_buckets, 2);
    EXPECT_EQ(fb.qsize, 2);
    EXPECT_EQ(fb.elem_res, 12);
    EXPECT_EQ(fb.blocks[0], fb.matrix);
    EXPECT_EQ(fb.blocks[1], fb.matrix + 288);
}

TEST_F(FrameStore, WideningOfNegativeAndAlignedWindows) {
    matrix_window widened{};
    ASSERT_TRUE(kelm::acquisition::widen_to_4({-5, -1, 3, 2}, widened));
    // Negative edges floor too: -5 becomes -8 and -1 becomes -4, the ends -2 and 1 round up to 0
    // and 4, so 3 x 2 grows to 8 x 8.
    EXPECT_WINDOW(widened, -8, -4, 8, 8);
    ASSERT_TRUE(kelm::acquisition::widen_to_4({8, 4, 16, 4}, widened));
    EXPECT_WINDOW(widened, 8, 4, 16, 4);
    // -32768 is aligned, but its end -1 rounds up to 0, a width of 32768 that does not fit 16
    // bits.
    EXPECT_FALSE(kelm::acquisition::widen_to_4({-32768, 0, 32767, 1}, widened));
}

TEST_F(FrameStore, ResizeReusesALargerAllocationOnlyWithKeep) {
    ASSERT_EQ(fb_alloc(&fb, &kExample, 2, 2, 12), NO_ERROR);
    uint8_t* const first = fb.matrix;
    const matrix_window smaller{0, 0, 8, 8};
    // With keep, two 8 x 8 blocks of 2 bytes need 256 bytes, within the 576 held, so matrix stays
    // and blocks are repacked 128 bytes apart.
    ASSERT_EQ(fb_resize(&fb, &smaller, 2, 2, 12, 1), NO_ERROR);
    EXPECT_EQ(fb.matrix, first);
    EXPECT_WINDOW(fb.stored, 0, 0, 8, 8);
    EXPECT_EQ(fb.blocks[1], fb.matrix + 128);
    EXPECT_EQ(fb.alloc_size, 576);
    EXPECT_EQ(fb.size, 256);

    ASSERT_EQ(fb_resize(&fb, &smaller, 2, 2, 12, 0), NO_ERROR);
    EXPECT_EQ(fb.alloc_size, 256);
    EXPECT_EQ(fb.blocks[1], fb.matrix + 128);

    // More blocks than pointers, within the allocation: a wider pointer array.
    const matrix_window tiny{0, 0, 4, 4};
    // Four 4 x 4 blocks of 2 bytes need 4 x 32 = 128 bytes, within the 256 held; only the pointer
    // array grows, the last block at 3 x 32 = 96.
    ASSERT_EQ(fb_resize(&fb, &tiny, 4, 2, 12, 1), NO_ERROR);
    EXPECT_EQ(fb.alloc_size, 256);
    EXPECT_EQ(fb.alloc_ptrs, 4);
    EXPECT_EQ(fb.blocks[3], fb.matrix + 96);

    // A larger need reallocates; a need of 0 releases.
    ASSERT_EQ(fb_resize_window(&fb, &kExample, 3, 1), NO_ERROR);
    // Three blocks of 288 bytes need 864, more than the 256 held, so keep cannot avoid
    // reallocating.
    EXPECT_EQ(fb.alloc_size, 864);
    ASSERT_EQ(fb_resize_window(&fb, &kExample, 0, 1), NO_ERROR);
    EXPECT_EQ(fb.matrix, nullptr);
    EXPECT_EQ(fb.alloc_size, 0);
}

TEST_F(FrameStore, FreeKeepsWhatReallocNeeds) {
    ASSERT_EQ(fb_alloc(&fb, &kExample, 2, 2, 12), NO_ERROR);
    // fb_free keeps the requested window and block settings, which fb_realloc uses to rebuild the
    // same layout.
    fb_free(&fb);
    EXPECT_EQ(fb.matrix, nullptr);
    EXPECT_EQ(fb.blocks, nullptr);
    EXPECT_EQ(fb.alloc_size, 0);
    EXPECT_EQ(fb.size, 0);
    EXPECT_EQ(fb.stored.width, 0);
    EXPECT_EQ(fb.stored.x, 4);  // only width and height are cleared
    EXPECT_WINDOW(fb.window, 5, 3, 10, 6);
    EXPECT_EQ(fb.n_buckets, 2);
    ASSERT_EQ(fb_realloc(&fb), NO_ERROR);
    EXPECT_WINDOW(fb.stored, 4, 0, 12, 12);
    EXPECT_EQ(fb.alloc_size, 576);

    fb.qsize = 5;
    // fb_realloc_queue takes its block count from qsize: five blocks of 288 bytes.
    ASSERT_EQ(fb_realloc_queue(&fb), NO_ERROR);
    EXPECT_EQ(fb.n_blocks, 5);
    EXPECT_EQ(fb.alloc_size, 5 * 288);
}

TEST_F(FrameStore, SeparateBlocksAreAllocatedOneByOne) {
    fb.separate_blocks = 1;
    // One-byte elements: each separate block holds 12 x 12 = 144 bytes, and matrix is the first.
    ASSERT_EQ(fb_alloc(&fb, &kExample, 3, 1, 8), NO_ERROR);
    EXPECT_EQ(fb.alloc_blocksize, 144);
    EXPECT_EQ(fb.matrix, fb.blocks[0]);
    EXPECT_NE(fb.blocks[1], fb.blocks[0] + 144);  // not one allocation (almost surely)
    uint8_t* const second = fb.blocks[1];
    // Fewer, smaller blocks with keep: reused.
    const matrix_window smaller{0, 0, 8, 8};
    // Two 64-byte blocks fit the three 144-byte blocks held, so with keep they are reused.
    ASSERT_EQ(fb_resize(&fb, &smaller, 2, 1, 8, 1), NO_ERROR);
    EXPECT_EQ(fb.blocks[1], second);
    EXPECT_EQ(fb.alloc_blocks, 3);
    // More blocks than allocated: reallocated.
    ASSERT_EQ(fb_resize(&fb, &smaller, 4, 1, 8, 1), NO_ERROR);
    // Four blocks exceed the three held, so all are allocated afresh at 8 x 8 x 1 = 64 bytes.
    EXPECT_EQ(fb.alloc_blocks, 4);
    EXPECT_EQ(fb.alloc_blocksize, 64);
    std::vector<uint8_t*> rows(8);
    // A null window means the requested one: 8 rows of 8 bytes in block 3, the last at 7 x 8 = 56.
    ASSERT_EQ(fb_row_pointers(&fb, nullptr, 3, rows.data()), NO_ERROR);
    EXPECT_EQ(rows[0], fb.blocks[3]);
    EXPECT_EQ(rows[7], fb.blocks[3] + 56);
}

TEST_F(FrameStore, ClearZeroesEveryAllocatedByte) {
    for (const int separate : {0, 1}) {
        fb.separate_blocks = separate;
        ASSERT_EQ(fb_alloc(&fb, &kExample, 2, 2, 12), NO_ERROR);
        for (int b = 0; b < 2; ++b) std::memset(fb.blocks[b], 0xAB, 288);
        fb_clear(&fb);
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < 288; ++i) ASSERT_EQ(fb.blocks[b][i], 0) << separate << " " << b << " " << i;
        fb_free(&fb);
    }
    fb_clear(nullptr);
    fb_free(nullptr);
    fb_init(nullptr);
}

TEST_F(FrameStore, RowPointersOfAWindow) {
    ASSERT_EQ(fb_alloc(&fb, &kExample, 2, 2, 12), NO_ERROR);
    uint8_t* rows[6] = {};
    const matrix_window part{6, 4, 4, 2};
    ASSERT_EQ(fb_row_pointers(&fb, &part, 0, rows), NO_ERROR);
    // Rows are 12 x 2 = 24 bytes apart; (6, 4) lies 4 rows and 2 columns past the stored origin
    // (4, 0): 4 x 24 + 2 x 2 = 100.
    EXPECT_EQ(rows[0], fb.matrix + 100);
    EXPECT_EQ(rows[1], fb.matrix + 124);
    ASSERT_EQ(fb_row_pointers(&fb, &part, 1, rows), NO_ERROR);
    EXPECT_EQ(rows[0], fb.matrix + 288 + 100);
    ASSERT_EQ(fb_row_pointers(&fb, nullptr, 0, rows), NO_ERROR);  // the store's window: 6 rows
    // The requested window starts 3 rows and 1 column into the stored one; its sixth row is row 8.
    EXPECT_EQ(rows[0], fb.matrix + 3 * 24 + 1 * 2);
    EXPECT_EQ(rows[5], fb.matrix + 8 * 24 + 2);
}

TEST_F(FrameStore, Refusals) {
    struct Request {
        const char* what;
        matrix_window window;
        int32_t count, elem_size, elem_res;
    };
    const Request refused[] = {
        {"no blocks", kExample, 0, 2, 12},          {"negative count", kExample, -1, 2, 12},
        {"element size 0", kExample, 2, 0, 12},     {"resolution 0", kExample, 2, 2, 0},
        {"width 0 after widening", {4, 0, 0, 4}, 1, 1, 8},
        {"negative height", {0, 0, 4, -4}, 1, 1, 8},
        {"beyond 32 bits", {0, 0, 32000, 32000}, 2, 2, 12},
        {"beyond 16 bits after widening", {-32767, 0, 32767, 4}, 1, 1, 8},
    };
    for (const Request& r : refused) {
        SCOPED_TRACE(r.what);
        // A good allocation precedes each refusal, so a null matrix afterwards shows the refused
        // call released it.
        ASSERT_EQ(fb_alloc(&fb, &kExample, 1, 1, 8), NO_ERROR);
        EXPECT_EQ(fb_alloc(&fb, &r.window, r.count, r.elem_size, r.elem_res), ERR_PARAM_OUT_OF_RANGE);
        EXPECT_EQ(fb.matrix, nullptr);  // left released
        ASSERT_EQ(fb_alloc(&fb, &kExample, 1, 1, 8), NO_ERROR);
        if (r.count != 0) {  // a count of 0 releases (a need of 0 bytes)
            EXPECT_EQ(fb_resize(&fb, &r.window, r.count, r.elem_size, r.elem_res, 1), ERR_PARAM_OUT_OF_RANGE);
        }
    }
    EXPECT_EQ(fb_alloc(nullptr, &kExample, 1, 1, 8), ERR_INVALID_PARAM);
    EXPECT_EQ(fb_resize(nullptr, &kExample, 1, 1, 8, 0), ERR_INVALID_PARAM);

    ASSERT_EQ(fb_alloc(&fb, &kExample, 2, 2, 12), NO_ERROR);
    uint8_t* rows[16] = {};
    // Left of column 4, wider than 12, past row 12, above row 0 of the stored (4, 0, 12, 12).
    const matrix_window outside[] = {{3, 0, 4, 4}, {4, 0, 13, 4}, {4, 10, 4, 3}, {4, -1, 4, 1}};
    for (const matrix_window& w : outside) EXPECT_EQ(fb_row_pointers(&fb, &w, 0, rows), ERR_IMPROPER_WINDOW);
    // Only blocks 0 and 1 exist; rows stays untouched on refusal.
    EXPECT_EQ(fb_row_pointers(&fb, nullptr, 2, rows), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(fb_row_pointers(&fb, nullptr, -1, rows), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(rows[0], nullptr);
    fb_free(&fb);
    EXPECT_EQ(fb_row_pointers(&fb, nullptr, 0, rows), ERR_INVALID_PARAM);
}

// Fails every allocation after the first `g_allowed`.
int g_allowed = 0;
// Post-decrement: g_allowed calls succeed, then every later one fails as the counter goes
// negative.
void* failing_alloc(size_t bytes) { return g_allowed-- > 0 ? std::malloc(bytes) : nullptr; }
void* failing_calloc(size_t n, size_t size) { return g_allowed-- > 0 ? std::calloc(n, size) : nullptr; }

TEST_F(FrameStore, OutOfMemoryReleasesEverything) {
    auto* const saved_alloc = gl_mem_alloc;
    auto* const saved_calloc = gl_mem_calloc;
    gl_mem_alloc = failing_alloc;
    gl_mem_calloc = failing_calloc;
    for (const int separate : {0, 1}) {
        // The pointer array, then one data block or three.
        for (int allowed = 0; allowed < (separate ? 4 : 2); ++allowed) {
            fb.separate_blocks = separate;
            g_allowed = allowed;
            // Each pass lets one more allocation through, reaching every failure point of
            // fb_alloc; each must leave nothing held.
            EXPECT_EQ(fb_alloc(&fb, &kExample, 3, 2, 12), ERR_NO_MEM);
            EXPECT_EQ(fb.matrix, nullptr);
            EXPECT_EQ(fb.blocks, nullptr);
            EXPECT_EQ(fb.alloc_size, 0);
        }
    }
    gl_mem_alloc = saved_alloc;
    gl_mem_calloc = saved_calloc;
}

}  // namespace
