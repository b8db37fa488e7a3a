/*
 * Checks the data file forms against each other. Sample sets of many shapes are written as ASCII
 * in format 1 or 2 and read back, then compared with the originals. They are written again as
 * ASCII and as binary, and the binary bytes are checked at their offsets. Further tests check the
 * generated sample surface at several sizes, and what the text form keeps of long texts, floats
 * and values too wide for a narrow field. A last test follows line breaks in header texts from a
 * binary file through ASCII and back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "datafile/phase_stats.h"
#include "errors/err_codes.h"
#include "sample_set.h"
#include "support/test_support.h"
#include "util/byteorder.h"

namespace {

using testing_support::CaptureMessages;
using testing_support::read_file;
using testing_support::TempDir;

// A sample shape paired with the ASCII format number given to write_sample_ascii.
struct Shape {
    SampleShape sample;
    int format;
};

// Shapes from one value to files larger than the reader's buffer, with
// either block missing, in both formats.
const Shape kShapes[] = {
    {{1, 1, 1, true, true, 1}, 2},    {{3, 7, 5, true, true, 2}, 1},     {{2, 9, 4, false, true, 3}, 2},
    {{4, 6, 6, true, false, 4}, 1},   {{4, 256, 200, true, true, 5}, 2}, {{1, 333, 111, true, true, 6}, 1},
    {{4, 40, 30, true, true, 7, true}, 2},
};

TEST(RoundTrip, WrittenAsciiReadsBackAndConverts) {
    TempDir dir;
    for (const Shape& shape : kShapes) {
        const SampleSet set(shape.sample);
        const std::string ascii = dir.file("set.asc");
        ASSERT_EQ(write_sample_ascii(ascii.c_str(), shape.format, set), NO_ERROR);

        datafile_ident ident{};
        datafile_record record{};
        intens_matrix intens{};
        phase_matrix phase{};
        // The reader allocates the matrices, which are freed at the end of each round.
        ASSERT_EQ(datafile_read_ascii(ascii.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
        SCOPED_TRACE(testing::Message() << shape.sample.width << "x" << shape.sample.height << " format "
                                        << shape.format);
        EXPECT_EQ(intens.size, set.intens.size);
        EXPECT_EQ(phase.size, set.phase.size);
        if (set.intens.size != 0) {
            EXPECT_EQ(std::memcmp(intens.matrix, set.intens.matrix, set.intens.size * 2), 0);
        }
        if (set.phase.size != 0) {
            EXPECT_EQ(std::memcmp(phase.matrix, set.phase.matrix, set.phase.size * 4), 0);
        }
        EXPECT_STREQ(ident.l2_5, set.ident.l2_5);
        // Unary plus hands the macros a copy of each scalar field, or a pointer for an array,
        // instead of binding a reference to the field itself.
        EXPECT_STREQ(+record.l5_1, +set.record.l5_1);
        EXPECT_EQ(+record.l10_10, +set.record.l10_10);
        EXPECT_EQ(+record.l11_3, +set.record.l11_3);
        EXPECT_FLOAT_EQ(+record.l8_2, +set.record.l8_2);
        EXPECT_FLOAT_EQ(+record.l13_2, +set.record.l13_2);
        // Format 1 carries no l14_1, so it reads back empty.
        EXPECT_STREQ(+record.l14_1, shape.format == 2 ? +set.record.l14_1 : "");

        // Writing it again gives the same text (format 2 files only).
        if (shape.format == 2) {
            const std::string again = dir.file("again.asc");
            // Blocks absent from the sample set are passed as null, so the rewrite leaves them out
            // just as the first write did.
            ASSERT_EQ(datafile_write_ascii(again.c_str(), &ident, &record, set.intens.matrix ? &intens : nullptr,
                                           set.phase.matrix ? &phase : nullptr),
                      NO_ERROR);
            EXPECT_EQ(read_file(again), read_file(ascii));
        }

        const std::string binary = dir.file("set.dat");
        ASSERT_EQ(datafile_write_binary(binary.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
        const std::string bytes = read_file(binary);
        // The file holds 834 header bytes, then 2 bytes per intensity and 4 per phase value. For
        // example, 10 intensities and 5 phase values give 834 + 20 + 20 = 874 bytes.
        ASSERT_EQ(bytes.size(), 834u + set.intens.size * 2 + set.phase.size * 4);
        // Values are stored big-endian. Checking every 97th intensity and every 89th phase value
        // spreads the checks over large blocks at low cost.
        for (uint32_t i = 0; i < set.intens.size; i += 97)
            EXPECT_EQ(kelm::load_be<uint16_t>(bytes.data() + 834 + 2 * i), set.intens.matrix[i]);
        // The phase block follows the intensities directly.
        const size_t phase_at = 834 + set.intens.size * 2;
        for (uint32_t i = 0; i < set.phase.size; i += 89)
            EXPECT_EQ(kelm::load_be<int32_t>(bytes.data() + phase_at + 4 * i), set.phase.matrix[i]);
        intens_matrix_free(&intens);
        phase_matrix_free(&phase);
    }
}

// The made-up measurement at several sizes: statistics that make sense, a
// few points without data, frames that differ by their phase shift.
TEST(SampleSurface, IsPlausibleAtAnySize) {
    const int16_t sizes[][2] = {{1, 1}, {2, 3}, {16, 8}, {40, 30}, {640, 480}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        const SampleSet set(SampleShape{4, size[0], size[1], true, true, 1, true});
        ASSERT_NE(set.phase.matrix, nullptr);
        uint32_t no_data = 0;
        // Any value at or above PHASE_NO_DATA counts as missing.
        for (uint32_t i = 0; i < set.phase.size; ++i) no_data += set.phase.matrix[i] >= PHASE_NO_DATA;
        matrix_stats_t stats{};
        // Only sets of more than four points are required to hold missing points and to give
        // statistics.
        if (set.phase.size > 4) {
            EXPECT_GE(no_data, 1u);
            // This allows at most one missing point in fifty, plus one: 640x480 = 307200 points
            // allow 6145.
            EXPECT_LE(no_data * 50, set.phase.size + 50u);  // a few, not a hole
            ASSERT_EQ(matrix_stats(&set.phase, nullptr, &stats), NO_ERROR);
            EXPECT_GT(stats.pv, 0);
            EXPECT_LT(stats.pv, 100000);
        }
        if (set.intens.size > 16) {
            const size_t plane = static_cast<size_t>(size[0]) * size[1];
            // The second frame starts one width * height plane after the first, and differing
            // bytes show it is not a copy.
            EXPECT_NE(std::memcmp(set.intens.matrix, set.intens.matrix + plane, plane * 2), 0);
        }
    }
}

TEST(RoundTrip, LimitsOfTheTextForm) {
    TempDir dir;
    datafile_ident ident{};
    datafile_record record{};
    std::memset(record.l5_1, 'x', 81);  // 81 characters, no blanks
    record.l8_2 = 1.2345678f;           // six significant digits survive
    // l9_5 keeps only the low 16 bits: 100000 & 0xFFFF = 34464, which as int16_t is 34464 - 65536
    // = -31072. l9_5_wide keeps the full 100000.
    record.l9_5 = static_cast<int16_t>(100000 & 0xFFFF);
    record.l9_5_wide = 100000;
    std::strcpy(record.l6_1, "  padded  ");
    int32_t value = 1;
    // A 1x1 phase block over a local value. The intensity block is passed as null, both when
    // writing and when reading.
    phase_matrix phase{1, 0, 0, 1, 1, &value};
    const std::string path = dir.file("limits.asc");
    ASSERT_EQ(datafile_write_ascii(path.c_str(), &ident, &record, nullptr, &phase), NO_ERROR);
    datafile_record back{};
    phase_matrix read_phase{};
    ASSERT_EQ(datafile_read_ascii(path.c_str(), &ident, &back, nullptr, &read_phase), NO_ERROR);
    EXPECT_EQ(std::string(+back.l5_1), std::string(81, 'x'));
    // 1.2345678 kept to six significant digits is 1.23457.
    EXPECT_FLOAT_EQ(+back.l8_2, 1.23457f);
    EXPECT_EQ(+back.l9_5, -31072);
    EXPECT_EQ(+back.l9_5_wide, 100000);
    // Blanks around the text are dropped on reading.
    EXPECT_STREQ(+back.l6_1, "padded");
    phase_matrix_free(&read_phase);
}

// A binary file may hold line breaks inside its header texts; the ASCII
// file carries each of them as a blank and says so, so that it reads back
// and converts to the same binary file but for those bytes. Each text fills
// its field, so that nothing follows its NUL for the two forms to differ in.
TEST(RoundTrip, LineBreaksInTextsBecomeBlanks) {
    // Each header text to fill: its array, the array's full size in bytes, and the text to place
    // in it.
    struct Text {
        char* field;
        size_t size;
        std::string inner;  // stands after the first character
    };
    TempDir dir;
    SampleSet set(SampleShape{2, 5, 3, true, true, 9});
    const Text texts[] = {
        {set.ident.l2_5, sizeof set.ident.l2_5, "two\r\nlines"}, {set.record.l5_1, sizeof set.record.l5_1, "a\nb\n\nc"},
        {set.record.l6_1, sizeof set.record.l6_1, ""},             {set.record.l7_1, sizeof set.record.l7_1, "cr\rlf\n"},
        {set.record.l9_7, sizeof set.record.l9_7, "o\n10x"},       {set.record.l12_2, sizeof set.record.l12_2, "p\r42"},
        {set.record.l14_1, sizeof set.record.l14_1, "v\n2"},
    };
    // Every text, with its line breaks or as written.
    const auto fill_texts = [&](bool as_written) {
        for (const Text& t : texts) {
            // size - 1 characters leave the last byte for the NUL that c_str supplies, so memcpy
            // copies exactly size bytes. For example, l5_1 becomes "xa\nb\n\ncxxx..." up to its
            // end.
            std::string text(t.size - 1, 'x');
            text.replace(1, t.inner.size(), t.inner);
            // Each CR and each LF becomes its own blank, so "\r\n" turns into two blanks.
            if (as_written) std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
            std::memcpy(t.field, text.c_str(), t.size);
        }
    };
    fill_texts(false);
    const std::string original = dir.file("original.dat");
    ASSERT_EQ(datafile_write_binary(original.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);

    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    // The texts come back from the binary reader with their line breaks included.
    ASSERT_EQ(datafile_read_binary(original.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
    const std::string ascii = dir.file("converted.asc");
    {
        CaptureMessages messages;
        ASSERT_EQ(datafile_write_ascii(ascii.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
        std::string expected;
        for (int line : {2, 5, 7, 9, 12, 14})
            expected += "datafile_write_ascii: line " + std::to_string(line) +
                        ": a line break in the text is written as a blank\n";
        EXPECT_EQ(messages.text(), expected);
    }
    EXPECT_EQ(std::string(+record.l5_1).substr(0, 8), "xa\nb\n\ncx") << "the caller's record is left as it was";
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);

    // Reading the ASCII file and writing binary again carries the blanked texts into the new file.
    ASSERT_EQ(datafile_read_ascii(ascii.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
    const std::string again = dir.file("again.dat");
    ASSERT_EQ(datafile_write_binary(again.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);

    // Refilling the texts with blanks in place of breaks builds the file the conversion should
    // equal. The matrices are unchanged, so only the texts can differ.
    fill_texts(true);
    const std::string expected = dir.file("expected.dat");
    ASSERT_EQ(datafile_write_binary(expected.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);
    // Equal files show that nothing but the line-break bytes changed on the way through ASCII.
    EXPECT_EQ(read_file(again), read_file(expected));
}

}  // namespace
