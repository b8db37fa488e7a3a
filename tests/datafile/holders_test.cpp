/*
 * Tests the datafile memory holders and the coordinate pair file reader and writer. RefuseMemory
 * swaps the global allocator hooks so that every request fails, which drives the ERR_NO_MEM paths.
 * Each test then checks what the holder kept or cleared. Most holders keep size, the number of
 * allocated elements, apart from count or window, the logical extent. With true as the last
 * argument, a smaller resize reuses the buffer; with false the buffer is reallocated to fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "datafile/matrix_kinds.h"
#include "datafile/pair_file.h"
#include "datafile/typed_array.h"
#include "datafile/vector_holder.h"
#include "errors/err_codes.h"
#include "support/test_support.h"
#include "util/memhooks.h"

namespace {

using testing_support::CaptureMessages;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Return null for every request, as an allocator that is out of memory does.
void* refuse_alloc(size_t) { return nullptr; }
void* refuse_calloc(size_t, size_t) { return nullptr; }

// Makes the allocator hooks refuse every request while it lives.
class RefuseMemory {
public:
    // Saves the current hooks before replacing them, so the previous allocator comes back when the
    // object goes out of scope.
    RefuseMemory() : alloc_(gl_mem_alloc), calloc_(gl_mem_calloc) {
        gl_mem_alloc = refuse_alloc;
        gl_mem_calloc = refuse_calloc;
    }
    ~RefuseMemory() {
        gl_mem_alloc = alloc_;
        gl_mem_calloc = calloc_;
    }

private:
    mem_alloc_fn alloc_;
    mem_calloc_fn calloc_;
};

TEST(VectorHolder, ResizeKeepsOrReallocates) {
    vec_f64 v;
    vec_f64_init(&v);
    // size is the allocated capacity and count the logical length.
    EXPECT_EQ(vec_f64_resize(&v, 10, false), NO_ERROR);
    double* first = v.data;
    EXPECT_EQ(v.size, 10u);
    // With true a smaller count reuses the buffer: size stays 10, count becomes 4 and data is
    // unchanged.
    EXPECT_EQ(vec_f64_resize(&v, 4, true), NO_ERROR);
    EXPECT_EQ(v.size, 10u);
    EXPECT_EQ(v.count, 4u);
    EXPECT_EQ(v.data, first);
    // With false the buffer is cut to exactly 4.
    EXPECT_EQ(vec_f64_resize(&v, 4, false), NO_ERROR);
    EXPECT_EQ(v.size, 4u);
    EXPECT_EQ(v.count, 4u);
    // A count of 0 frees the buffer even with true.
    EXPECT_EQ(vec_f64_resize(&v, 0, true), NO_ERROR);
    EXPECT_EQ(v.size, 0u);
    EXPECT_EQ(v.count, 0u);
    EXPECT_EQ(v.data, nullptr);
    vec_f64_free(&v);
}

TEST(VectorHolder, AllocNeedsACount) {
    vec_u8 v;
    vec_u8_init(&v);
    // alloc takes its length from count, and a count of 0 is refused.
    EXPECT_EQ(vec_u8_alloc(&v), ERR_PARAM_OUT_OF_RANGE);
    v.count = 5;
    EXPECT_EQ(vec_u8_alloc(&v), NO_ERROR);
    EXPECT_EQ(v.size, 5u);
    vec_u8_free(&v);
    // free clears size, count and data together.
    EXPECT_EQ(v.size, 0u);
    EXPECT_EQ(v.count, 0u);
    EXPECT_EQ(v.data, nullptr);
}

TEST(VectorHolder, FailuresLeaveNothingToIndex) {
    BadPixelList v;
    BadPixelList_init(&v);
    ASSERT_EQ(BadPixelList_resize(&v, 3, false), NO_ERROR);
    RefuseMemory refuse;
    // A failed resize also drops the 3 old entries, leaving an empty holder rather than a stale
    // buffer.
    EXPECT_EQ(BadPixelList_resize(&v, 8, false), ERR_NO_MEM);
    EXPECT_EQ(v.size, 0u);
    EXPECT_EQ(v.count, 0u);
    EXPECT_EQ(v.data, nullptr);
    // A failed alloc likewise leaves size 0.
    v.count = 2;
    EXPECT_EQ(BadPixelList_alloc(&v), ERR_NO_MEM);
    EXPECT_EQ(v.size, 0u);
}

// A count whose bytes a vector cannot describe (a caller's -1 taken as an
// unsigned count among them) is refused before anything is asked of the
// allocator, and the holder keeps what it had.
TEST(VectorHolder, CountsBeyondWhatTheHolderDescribesAreRefused) {
    // INT32_MAX / 8 = 268435455 doubles is 2147483640 bytes, which fits in int32 and reaches the
    // refusing allocator; one more is 2147483648 bytes and fails the range check. -1 cast to
    // uint32 is 4294967295.
    const struct {
        const char* what;
        int32_t (*resize)(void*);
        int32_t result;  // with the allocator refusing every request
    } cases[] = {
        {"f64 -1", [](void* v) { return vec_f64_resize(static_cast<vec_f64*>(v), static_cast<uint32_t>(-1), false); },
         ERR_PARAM_OUT_OF_RANGE},
        {"u8 -1", [](void* v) { return vec_u8_resize(static_cast<vec_u8*>(v), static_cast<uint32_t>(-1), false); },
         ERR_PARAM_OUT_OF_RANGE},
        {"f64 largest", [](void* v) { return vec_f64_resize(static_cast<vec_f64*>(v), INT32_MAX / 8, false); },
         ERR_NO_MEM},
        {"f64 one more", [](void* v) { return vec_f64_resize(static_cast<vec_f64*>(v), INT32_MAX / 8 + 1, false); },
         ERR_PARAM_OUT_OF_RANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vec_f64 f;
        vec_f64_init(&f);
        ASSERT_EQ(vec_f64_resize(&f, 3, false), NO_ERROR);
        vec_u8 u;
        vec_u8_init(&u);
        ASSERT_EQ(vec_u8_resize(&u, 3, false), NO_ERROR);
        // Picks the holder by the label's prefix; the other holder is left untouched.
        void* holder = std::string_view(c.what).starts_with("u8") ? static_cast<void*>(&u) : static_cast<void*>(&f);
        {
            RefuseMemory refuse;
            EXPECT_EQ(c.resize(holder), c.result);
        }
        // Holders are checked only where the range check fired; both must still hold their 3
        // entries.
        if (c.result == ERR_PARAM_OUT_OF_RANGE) {
            EXPECT_EQ(f.count, 3u);
            EXPECT_EQ(u.count, 3u);
            EXPECT_NE(f.data, nullptr);
            EXPECT_NE(u.data, nullptr);
        }
        vec_f64_free(&f);
        vec_u8_free(&u);
    }
    vec_u8 v;
    vec_u8_init(&v);
    // alloc applies the same range check to count, so it also refuses before reaching the
    // allocator.
    v.count = static_cast<uint32_t>(-1);
    RefuseMemory refuse;
    EXPECT_EQ(vec_u8_alloc(&v), ERR_PARAM_OUT_OF_RANGE);
}

TEST(PtrVector, AllocFreesEveryEntry) {
    ptr_vector v;
    ptr_vector_init(&v);
    // An empty count is refused, as for the other vectors.
    EXPECT_EQ(ptr_vector_alloc(&v), ERR_PARAM_OUT_OF_RANGE);
    v.count = 3;
    ASSERT_EQ(ptr_vector_alloc(&v), NO_ERROR);
    // alloc leaves entries null; free must release the two set below along with the table.
    EXPECT_EQ(v.data[2], nullptr);
    v.data[0] = gl_mem_alloc(16);
    v.data[2] = gl_mem_alloc(16);
    ptr_vector_free(&v);  // the sanitizers catch a leaked entry
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.data, nullptr);
    v.count = 2;
    RefuseMemory refuse;
    EXPECT_EQ(ptr_vector_alloc(&v), ERR_NO_MEM);
    // After a failed alloc, count is reset to 0.
    EXPECT_EQ(v.count, 0);
}

TEST(MatrixHolder, ResizeReusesAndCopiesTheWindow) {
    float_matrix m;
    float_matrix_init(&m);
    // A window is the origin x, y followed by width and height; 10 x 10 gives size 100.
    const matrix_window big{2, 3, 10, 10};
    ASSERT_EQ(float_matrix_resize(&m, &big, false), NO_ERROR);
    EXPECT_EQ(m.size, 100u);
    float* data = m.matrix;
    const matrix_window small{0, 0, 5, 5};
    // Shrinking to 5 x 5 with true keeps the 100-element buffer and updates the window.
    ASSERT_EQ(float_matrix_resize(&m, &small, true), NO_ERROR);
    EXPECT_EQ(m.matrix, data);
    EXPECT_EQ(m.size, 100u);
    EXPECT_EQ(m.width, 5);
    // A window of width 0 frees the storage.
    const matrix_window empty{1, 1, 0, 4};
    ASSERT_EQ(float_matrix_resize(&m, &empty, true), NO_ERROR);
    EXPECT_EQ(m.matrix, nullptr);
    EXPECT_EQ(m.size, 0u);
    EXPECT_EQ(m.width, 5);  // window unchanged
    float_matrix_free(&m);
}

TEST(MatrixHolder, FailedResizeKeepsThePreviousWindow) {
    u16_matrix m;
    u16_matrix_init(&m);
    const matrix_window first{1, 2, 3, 4};
    ASSERT_EQ(u16_matrix_resize(&m, &first, false), NO_ERROR);
    RefuseMemory refuse;
    const matrix_window bigger{0, 0, 30, 40};
    // After the failed resize the storage is gone, but the window still holds the earlier 1, 2, 3,
    // 4 rather than the requested 30 x 40.
    EXPECT_EQ(u16_matrix_resize(&m, &bigger, false), ERR_NO_MEM);
    EXPECT_EQ(m.size, 0u);
    EXPECT_EQ(m.matrix, nullptr);
    EXPECT_EQ(m.x, 1);
    EXPECT_EQ(m.width, 3);
    EXPECT_EQ(m.height, 4);
}

// Kinds differ on failure: float_matrix keeps the requested dimensions while u16_matrix zeroes
// them, so code for one kind cannot assume the other's behaviour.
TEST(MatrixHolder, AllocFailureSideEffectsPerKind) {
    RefuseMemory refuse;
    float_matrix f{};
    f.width = 3;
    f.height = 2;
    EXPECT_EQ(float_matrix_alloc(&f), ERR_NO_MEM);
    EXPECT_EQ(f.width, 3);  // kept
    u16_matrix u{};
    u.width = 3;
    u.height = 2;
    EXPECT_EQ(u16_matrix_alloc(&u), ERR_NO_MEM);
    EXPECT_EQ(u.width, 0);  // cleared
    EXPECT_EQ(u.height, 0);
}

TEST(MatrixHolder, NegativeAndZeroDimensions) {
    double_matrix m{};
    m.width = -2;
    m.height = 3;
    // Both allocation variants refuse a negative width, alloc refuses width 0, and resize refuses
    // a window with a negative height.
    EXPECT_EQ(double_matrix_alloc(&m), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(double_matrix_alloc_zero(&m), ERR_PARAM_OUT_OF_RANGE);
    m.width = 0;
    EXPECT_EQ(double_matrix_alloc(&m), ERR_PARAM_OUT_OF_RANGE);
    const matrix_window negative{0, 0, 4, -1};
    EXPECT_EQ(double_matrix_resize(&m, &negative, false), ERR_PARAM_OUT_OF_RANGE);
}

TEST(MatrixHolder, ZeroFilledAlloc) {
    double_matrix m{};
    m.width = 3;
    m.height = 2;
    // alloc_zero sets every element to 0.0; free then clears width.
    ASSERT_EQ(double_matrix_alloc_zero(&m), NO_ERROR);
    EXPECT_EQ(m.size, 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.matrix[i], 0.0);
    double_matrix_free(&m);
    EXPECT_EQ(m.width, 0);
}

TEST(MatrixHolder, AlignedResizeWidensToMultiplesOfFour) {
    double_matrix m{};
    m.x = 5;
    m.y = 2;
    m.width = 6;  // columns 5..10
    m.height = 3;  // rows 2..4
    // The window grows outward to multiples of 4. x 5 rounds down to 4 and the last column 10 up
    // to 11, giving width 8. y 2 rounds down to 0 and the last row 4 up to 7, giving height 8 and
    // size 64.
    ASSERT_EQ(double_matrix_resize_aligned(&m), NO_ERROR);
    EXPECT_EQ(m.x, 4);
    EXPECT_EQ(m.y, 0);
    EXPECT_EQ(m.width, 8);   // 4..11
    EXPECT_EQ(m.height, 8);  // 0..7
    EXPECT_EQ(m.size, 64u);
    double_matrix_free(&m);
    EXPECT_EQ(m.x, 4);  // origin kept by free
}

TEST(ByteMatrix, PaddedBottomUpAddressing) {
    byte_matrix m;
    byte_matrix_init(&m);
    m.width = 10;
    m.height = 3;
    ASSERT_EQ(byte_matrix_alloc(&m), NO_ERROR);
    // Rows are padded to a multiple of 4 bytes: width 10 gives stride 12, and 3 rows give size 36.
    EXPECT_EQ(m.size, 36u);
    EXPECT_EQ(byte_matrix_stride(&m), 12);
    // Row 0 is stored last: column 2 of row 0 is at (3 - 1 - 0) x 12 + 2 = 26, and row 2 is stored
    // first, at 2.
    EXPECT_EQ(byte_matrix_offset(&m, 2, 0), 26);
    EXPECT_EQ(byte_matrix_offset(&m, 2, 2), 2);
    byte_matrix_free(&m);
}

TEST(ByteMatrix, ResizeRestoresWindowOnFailureOrEmpty) {
    byte_matrix m{};
    const matrix_window first{0, 0, 5, 2};
    ASSERT_EQ(byte_matrix_resize(&m, &first, false), NO_ERROR);
    // Width 5 pads to stride 8, and 8 x 2 = 16 bytes.
    EXPECT_EQ(m.size, 16u);
    const matrix_window empty{3, 3, 0, 7};
    // A zero-width window frees the storage but keeps the old window, whereas the grid below
    // clears its height.
    ASSERT_EQ(byte_matrix_resize(&m, &empty, false), NO_ERROR);
    EXPECT_EQ(m.matrix, nullptr);
    EXPECT_EQ(m.width, 5);
    ASSERT_EQ(byte_matrix_resize(&m, &first, false), NO_ERROR);
    RefuseMemory refuse;
    const matrix_window big{1, 1, 100, 100};
    // The refused resize keeps the previous window (x 0, width 5) while size drops to 0.
    EXPECT_EQ(byte_matrix_resize(&m, &big, false), ERR_NO_MEM);
    EXPECT_EQ(m.width, 5);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.size, 0u);
}

TEST(Grid, AllocResizeFree) {
    grid_f32 g;
    grid_f32_init(&g);
    // A grid with no dimensions cannot be allocated.
    EXPECT_EQ(grid_f32_alloc(&g), ERR_PARAM_OUT_OF_RANGE);
    ASSERT_EQ(grid_f32_resize(&g, 4, 3, false), NO_ERROR);
    EXPECT_EQ(g.size, 12u);
    // With true the 2 x 2 shrink keeps the 12-element buffer.
    ASSERT_EQ(grid_f32_resize(&g, 2, 2, true), NO_ERROR);
    EXPECT_EQ(g.size, 12u);
    EXPECT_EQ(g.width, 2);
    // A zero width frees the data and also clears height.
    ASSERT_EQ(grid_f32_resize(&g, 0, 2, true), NO_ERROR);
    EXPECT_EQ(g.data, nullptr);
    EXPECT_EQ(g.height, 0);
    RefuseMemory refuse;
    g.width = 2;
    g.height = 2;
    // A failed alloc clears the dimensions.
    EXPECT_EQ(grid_f32_alloc(&g), ERR_NO_MEM);
    EXPECT_EQ(g.width, 0);
}

TEST(RowTable, RowsFollowThePointers) {
    // One allocation holds 3 row pointers followed by the rows; 4 elements of 2 bytes make each
    // row 8 bytes, so row i starts at first + 8i, and a single gl_mem_free releases it all.
    void** table = u_row_table_alloc(3, 4, 2);
    ASSERT_NE(table, nullptr);
    auto* first = reinterpret_cast<unsigned char*>(table + 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(table[i], first + i * 8);
    std::memset(table[2], 0xAB, 8);  // the last row is inside the allocation
    gl_mem_free(table);
    // Zero rows give null, and so does a zero row width in the nonzero variant, while the plain
    // call still returns a table of pointers only.
    EXPECT_EQ(u_row_table_alloc(0, 4, 2), nullptr);
    EXPECT_EQ(u_row_table_alloc_nonzero(3, 0, 2), nullptr);
    void** only_pointers = u_row_table_alloc(2, 0, 5);
    EXPECT_NE(only_pointers, nullptr);
    gl_mem_free(only_pointers);
}

TEST(TypedArray, NoDataValues) {
    struct Case {
        int32_t type;
        int32_t elem_size;
        double no_data;
    } cases[] = {{0, 1, 127}, {1, 1, 255}, {2, 2, 32767}, {3, 2, 65535}, {4, 4, 2147483647}, {6, 4, 2147483647},
                 {5, 4, 4294967295.0}, {7, 4, 4294967295.0}, {8, 4, 3.4028234663852886e38},
                 {9, 8, std::numeric_limits<double>::infinity()}};
    // Each type code maps to an element size and a no-data value equal to the largest value of its
    // type: the largest finite float for type 8 and infinity for type 9.
    for (const Case& c : cases) {
        typed_array* a = typed_array_create_zero(5, c.type);
        ASSERT_NE(a, nullptr) << c.type;
        EXPECT_EQ(a->elem_size, c.elem_size);
        EXPECT_EQ(a->count, 5);
        double value = 0;
        switch (c.type) {
        case 0: value = *static_cast<int8_t*>(a->no_data); break;
        case 1: value = *static_cast<uint8_t*>(a->no_data); break;
        case 2: value = *static_cast<int16_t*>(a->no_data); break;
        case 3: value = *static_cast<uint16_t*>(a->no_data); break;
        case 4:
        case 6: value = *static_cast<int32_t*>(a->no_data); break;
        case 5:
        case 7: value = *static_cast<uint32_t*>(a->no_data); break;
        case 8: value = *static_cast<float*>(a->no_data); break;
        case 9: value = *static_cast<double*>(a->no_data); break;
        }
        EXPECT_EQ(value, c.no_data) << c.type;
        // Reading the last byte of the 5 elements checks that the zero fill covers the whole
        // array.
        EXPECT_EQ(static_cast<unsigned char*>(a->data)[5 * c.elem_size - 1], 0);
        typed_array_destroy(a);
    }
    // Type 11 and a count of 0 give null, and destroy accepts null.
    EXPECT_EQ(typed_array_create(5, 11), nullptr);
    EXPECT_EQ(typed_array_create(0, 1), nullptr);
    typed_array_destroy(nullptr);
}

TEST(TypedArray, TwoDimensionalRows) {
    typed_array2d* a = typed_array2d_create(4, 3, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 12);
    EXPECT_EQ(a->width, 4);
    EXPECT_EQ(a->height, 3);
    // The third argument is a type code; 2 means 2-byte elements, so row 2 starts 2 x 4 x 2 = 16
    // bytes into data.
    EXPECT_EQ(a->rows[2], static_cast<unsigned char*>(a->data) + 2 * 4 * 2);
    typed_array2d_destroy(a);
    // Zero width and type 10 both give null, and so does the zero-filled create when memory is
    // refused.
    EXPECT_EQ(typed_array2d_create(0, 3, 2), nullptr);
    EXPECT_EQ(typed_array2d_create(4, 3, 10), nullptr);
    RefuseMemory refuse;
    EXPECT_EQ(typed_array2d_create_zero(4, 3, 2), nullptr);
}

// Gives each test a fresh directory, a pair vector freed after the test and the captured messages.
class PairFile : public ::testing::Test {
protected:
    ~PairFile() override { vec_pair_f_free(&pairs_); }
    std::string path() const { return dir_.file("pairs.txt"); }
    TempDir dir_;
    vec_pair_f pairs_{};
    CaptureMessages capture_;
};

TEST_F(PairFile, ReadsPairsSkippingCommentsAndBlankLines) {
    // Lines starting with # and blank lines are skipped. A comma or whitespace separates the pair,
    // CRLF and LF both end a line, and a third number on a line is ignored.
    write_file(path(), "# comment\r\n\r\n1.5, 2\r\n3 4 5\n");
    ASSERT_EQ(u_read_pair_file(path().c_str(), &pairs_), NO_ERROR);
    ASSERT_EQ(pairs_.count, 2u);
    EXPECT_EQ(pairs_.data[0].x, 1.5f);
    EXPECT_EQ(pairs_.data[0].y, 2.0f);
    EXPECT_EQ(pairs_.data[1].x, 3.0f);
    EXPECT_EQ(pairs_.data[1].y, 4.0f);
    EXPECT_EQ(capture_.text(), "");
}

TEST_F(PairFile, SingleNumberLineIsReportedWhole) {
    write_file(path(), "1 2\r\n3 4\r\n7  \t# one value\r\n5 6\r\n");
    ASSERT_EQ(vec_pair_f_resize(&pairs_, 3, false), NO_ERROR);
    // The failure frees the vector, including the 3 entries set up before the call.
    EXPECT_EQ(u_read_pair_file(path().c_str(), &pairs_), ERR_CANT_READ_FILE);
    EXPECT_EQ(pairs_.data, nullptr);
    EXPECT_EQ(pairs_.count, 0u);
    EXPECT_EQ(capture_.text(), "Error in data file " + path() + "\nLine 3:\n7  \t# one value\n");
}

TEST_F(PairFile, NonNumericToken) {
    write_file(path(), "1 x\n");
    EXPECT_EQ(u_read_pair_file(path().c_str(), &pairs_), ERR_CANT_READ_FILE);
    EXPECT_EQ(capture_.text(), "Error in data file " + path() + "\nLine 1:\n1 x\n");
}

TEST_F(PairFile, CommentsOnly) {
    write_file(path(), "# a\n# b\n");
    // A file with no pair at all is an error with its own message but no line report.
    EXPECT_EQ(u_read_pair_file(path().c_str(), &pairs_), ERR_CANT_READ_FILE);
    EXPECT_EQ(capture_.text(), "No coordinate pair data found.\nError in data file " + path() + "\n");
}

TEST_F(PairFile, MissingFileHasNoMessage) {
    // An open failure returns its code without printing anything.
    EXPECT_EQ(u_read_pair_file(dir_.file("none").c_str(), &pairs_), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(capture_.text(), "");
}

TEST_F(PairFile, WritesFixedWidthLinesThatReadBack) {
    ASSERT_EQ(vec_pair_f_resize(&pairs_, 2, false), NO_ERROR);
    pairs_.data[0] = {1.5f, 2.0f};
    pairs_.data[1] = {-0.000125f, 1e7f};
    ASSERT_EQ(u_write_pair_file(path().c_str(), &pairs_), NO_ERROR);
    // Each value is right-aligned in 13 columns and the two are separated by a space. Values print
    // in shortest form, such as 1e+07, and lines end in CRLF.
    EXPECT_EQ(read_file(path()), "          1.5             2\r\n    -0.000125         1e+07\r\n");
    vec_pair_f back{};
    ASSERT_EQ(u_read_pair_file(path().c_str(), &back), NO_ERROR);
    EXPECT_EQ(back.count, 2u);
    EXPECT_EQ(back.data[1].x, -0.000125f);
    vec_pair_f_free(&back);
    // A null vector is refused, and a path in a missing directory gives ERR_CANT_OPEN_FILE.
    EXPECT_EQ(u_write_pair_file(path().c_str(), nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(u_write_pair_file(dir_.file("no/dir/x").c_str(), &pairs_), ERR_CANT_OPEN_FILE);
}

}  // namespace
