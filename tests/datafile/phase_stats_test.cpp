/*
 * Tests matrix_stats, the text export of phase points and the resizing of intensity and phase
 * blocks. Each phase test lays a vector out row by row as a matrix through view. The matrix origin
 * shifts every reported coordinate, and the results are checked against values worked out by hand.
 * The export tests read the written file back whole. The resize tests start from zeroed matrices
 * and free what they allocate.
 */
#include "datafile/phase_stats.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "datafile/matrix_resize.h"
#include "errors/err_codes.h"
#include "support/test_support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

// A phase matrix over caller-owned values.
phase_matrix view(std::vector<int32_t>& values, int16_t width, int16_t height, int16_t x = 0, int16_t y = 0) {
    // The matrix borrows the vector's storage and takes its element count as its size, so the
    // vector must outlive the matrix.
    return phase_matrix{static_cast<uint32_t>(values.size()), x, y, width, height, values.data()};
}

// In a 2x2 matrix laid out row by row, 30 sits at index 3 and so at (1,1). The no-data point is
// left out, so npoints is 3, pv is 30 - 10 = 20 and the mean is (10 + 20 + 30) / 3 = 20.
TEST(MatrixStats, SkipsNoDataPoints) {
    std::vector<int32_t> values = {10, 20, PHASE_NO_DATA, 30};
    const phase_matrix m = view(values, 2, 2);
    matrix_stats_t s;
    ASSERT_EQ(matrix_stats(&m, nullptr, &s), NO_ERROR);
    EXPECT_EQ(s.npoints, 3);
    EXPECT_EQ(s.peak, 30);
    EXPECT_EQ(s.peak_x, 1);
    EXPECT_EQ(s.peak_y, 1);
    EXPECT_EQ(s.valley, 10);
    EXPECT_EQ(s.valley_x, 0);
    EXPECT_EQ(s.valley_y, 0);
    EXPECT_EQ(s.pv, 20);
    EXPECT_EQ(s.mean, 20.0);
}

// With width 3 and origin (10,20), the first 7 (index 1) gives peak_x 11 and the first -5 (index
// 0) gives (10,20). 2147483647 is at or above PHASE_NO_DATA, so only 5 points count.
TEST(MatrixStats, FirstOccurrenceWinsAndNegativeValuesCount) {
    std::vector<int32_t> values = {-5, 7, 7, -5, 2147483647, 0};
    const phase_matrix m = view(values, 3, 2, 10, 20);
    matrix_stats_t s;
    ASSERT_EQ(matrix_stats(&m, nullptr, &s), NO_ERROR);
    EXPECT_EQ(s.peak, 7);
    EXPECT_EQ(s.peak_x, 11);
    EXPECT_EQ(s.peak_y, 20);
    EXPECT_EQ(s.valley, -5);
    EXPECT_EQ(s.valley_x, 10);
    EXPECT_EQ(s.valley_y, 20);
    EXPECT_EQ(s.npoints, 5);
}

// Window fields are x, y, width and height in matrix coordinates, so columns 101-102 and rows
// 201-202 take the values 5, 6, 8 and 9.
TEST(MatrixStats, SubWindowAndWindowErrors) {
    std::vector<int32_t> values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const phase_matrix m = view(values, 3, 3, 100, 200);
    const matrix_window inner{101, 201, 2, 2};
    matrix_stats_t s;
    ASSERT_EQ(matrix_stats(&m, &inner, &s), NO_ERROR);
    EXPECT_EQ(s.valley, 5);
    EXPECT_EQ(s.peak, 9);
    EXPECT_EQ(s.npoints, 4);
    // Columns 101-103 reach past the last column, 102. The failed call still resets npoints to 0.
    const matrix_window beyond{101, 201, 3, 2};
    EXPECT_EQ(matrix_stats(&m, &beyond, &s), ERR_IMPROPER_WINDOW);
    EXPECT_EQ(s.npoints, 0);
}

TEST(MatrixStats, AllBadDataAndOverflow) {
    std::vector<int32_t> markers = {PHASE_NO_DATA, PHASE_NO_DATA + 1};
    const phase_matrix bad = view(markers, 2, 1);
    matrix_stats_t s;
    // When every value is at or above PHASE_NO_DATA, no point is left to measure.
    EXPECT_EQ(matrix_stats(&bad, nullptr, &s), ERR_ALL_BAD_DATA);
    std::vector<int32_t> wide = {-2000000000, 2000000000};
    const phase_matrix over = view(wide, 2, 1);
    // 2000000000 - (-2000000000) = 4000000000, which does not fit in 32 bits.
    EXPECT_EQ(matrix_stats(&over, nullptr, &s), ERR_PEAKVAL_OVERFLOW);
}

TEST(PhasePoints, ExportText) {
    TempDir dir;
    std::vector<int32_t> values = {10, 20, PHASE_NO_DATA, 30};
    const phase_matrix m = view(values, 2, 2);
    // The file holds a count, then x, y and (value - valley) / pv for each point with data, then
    // valley and pv, each line ending in CRLF. For example, 20 becomes (20 - 10) / 20 = 0.5.
    ASSERT_EQ(datafile_write_phase_points(dir.file("p.txt").c_str(), &m), NO_ERROR);
    EXPECT_EQ(read_file(dir.file("p.txt")), "3\r\n0 0 0\r\n1 0 0.5\r\n1 1 1\r\n10\r\n20\r\n");
}

TEST(PhasePoints, EqualValuesScaleToZero) {
    TempDir dir;
    std::vector<int32_t> values = {4, 4};
    const phase_matrix m = view(values, 1, 2);
    // With pv 0, every scaled value is written as 0 rather than divided by zero.
    ASSERT_EQ(datafile_write_phase_points(dir.file("p.txt").c_str(), &m), NO_ERROR);
    EXPECT_EQ(read_file(dir.file("p.txt")), "2\r\n0 0 0\r\n0 1 0\r\n4\r\n0\r\n");
}

TEST(PhasePoints, Errors) {
    TempDir dir;
    std::vector<int32_t> values = {1};
    const phase_matrix m = view(values, 1, 1);
    ASSERT_EQ(datafile_write_phase_points(dir.file("p.txt").c_str(), &m), NO_ERROR);
    const std::string good = read_file(dir.file("p.txt"));
    // A failed export leaves the file it would replace as it was, and no
    // temporary file beside it.
    std::vector<int32_t> markers = {PHASE_NO_DATA};
    const phase_matrix bad = view(markers, 1, 1);
    EXPECT_EQ(datafile_write_phase_points(dir.file("p.txt").c_str(), &bad), ERR_ALL_BAD_DATA);
    EXPECT_EQ(read_file(dir.file("p.txt")), good);
    // A count of one entry shows that the failed export left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(datafile_write_phase_points(dir.file("p.txt").c_str(), nullptr), ERR_INVALID_PARAM);
    // A file that cannot be created or written is reported with the reason.
    testing_support::CaptureMessages messages;
    // The missing folder makes creation fail with ENOENT, and the message gives the path in
    // quotes.
    EXPECT_EQ(datafile_write_phase_points(dir.file("no/dir/p").c_str(), &m), ERR_CANT_CREATE_FILE);
    EXPECT_EQ(messages.text(), "Cannot create \"" + dir.file("no/dir/p") + "\": " + std::strerror(ENOENT) + "\n");
    messages.clear();
    // /dev/full opens, but every write to it fails with ENOSPC, so the write error is reported
    // rather than the create error.
    EXPECT_EQ(datafile_write_phase_points("/dev/full", &m), ERR_CANT_WRITE_FILE);
    EXPECT_EQ(messages.text(), std::string("Cannot write \"/dev/full\": ") + std::strerror(ENOSPC) + "\n");
}

TEST(DataBlockResize, IntensityFramesAndWindow) {
    intens_matrix m{};
    m.aux = 7;
    const matrix_window w{1, 2, 4, 3};
    // A 4x3 window with 5 frames holds 4 * 3 * 5 = 60 values.
    ASSERT_EQ(intens_matrix_resize(&m, &w, 5, false), NO_ERROR);
    EXPECT_EQ(m.size, 60u);
    EXPECT_EQ(m.n_buckets, 5);
    EXPECT_EQ(m.x, 1);
    uint16_t* data = m.matrix;
    // With fewer frames and the flag set, the same buffer is kept and size stays at 60.
    ASSERT_EQ(intens_matrix_resize(&m, &w, 2, true), NO_ERROR);
    EXPECT_EQ(m.matrix, data);
    EXPECT_EQ(m.size, 60u);
    EXPECT_EQ(m.n_buckets, 2);
    // Zero frames release the buffer but keep the last frame count.
    ASSERT_EQ(intens_matrix_resize(&m, &w, 0, true), NO_ERROR);
    EXPECT_EQ(m.matrix, nullptr);
    EXPECT_EQ(m.n_buckets, 2);  // window kept when nothing is left
    intens_matrix_free(&m);
    // Freeing the matrix leaves aux as it was.
    EXPECT_EQ(m.aux, 7);
}

TEST(DataBlockResize, PhaseAligned) {
    phase_matrix m{};
    m.x = 3;
    m.y = 4;
    m.width = 2;
    m.height = 1;
    // Here x 3 and width 2 become x 0 and width 8, and height 1 becomes 4 while y is kept, so size
    // is 8 * 4 = 32.
    ASSERT_EQ(phase_matrix_resize_aligned(&m), NO_ERROR);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, 4);
    EXPECT_EQ(m.width, 8);
    EXPECT_EQ(m.height, 4);
    EXPECT_EQ(m.size, 32u);
    const matrix_window smaller{0, 0, 2, 2};
    // Shrinking to a 2x2 window gives size 4.
    ASSERT_EQ(phase_matrix_resize(&m, &smaller, false), NO_ERROR);
    EXPECT_EQ(m.size, 4u);
    phase_matrix_free(&m);
}

}  // namespace
