/*
 * Tests datafile_read_binary against files written by datafile_write_binary and against byte-level
 * damage to one valid file. The round-trip test writes each SampleSet, checks the header format
 * stored in the file, reads the file back through ReadSet and compares the bytes. It then runs an
 * ASCII to binary to ASCII chain that must reproduce the text. The damage table changes an
 * 882-byte reference file at fixed big-endian offsets. Each entry expects a given error code, a
 * message that starts with the reader's name, no matrices left behind and no request through
 * gl_mem_alloc.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "errors/err_codes.h"
#include "read_set.h"
#include "sample_set.h"
#include "support/test_support.h"
#include "util/byteorder.h"
#include "util/memhooks.h"

namespace {

using testing_support::CaptureMessages;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

using ReadSet = ReadSetWith<datafile_read_binary>;

// Pairs a sample shape with the header format that the written file must carry, checked at offset
// 4 after writing.
struct Case {
    SampleShape shape;
    int header_format;
};

// Every header format with shapes from one point to blocks larger than the
// writer's 64 KiB buffer, and either block missing.
const Case kCases[] = {
    {{1, 1, 1, true, true, 1}, 1},      {{2, 7, 5, true, true, 2}, 2},   {{3, 9, 4, false, true, 3}, 3},
    {{4, 6, 6, true, false, 4}, 1},     {{4, 256, 70, true, true, 5}, 2}, {{1, 333, 111, true, true, 6}, 3},
    {{2, 5, 3, false, true, 7}, 2},
};

// Prepares the record for the given format: l11_1 becomes 2 for formats 2 and 3 and 1 otherwise,
// and format 3 also gets nonzero values in res_1446 and at index 2000 of res_1454.
void shape_record_for(datafile_record& record, int header_format) {
    record.l11_1 = static_cast<int16_t>(header_format >= 2 ? 2 : 1);
    if (header_format == 3) {
        record.res_1446 = 0x01020304;       // a number of the long header
        record.res_1454[2000] = 0x5A;      // and a byte near its end
    }
}

TEST(ReadBinary, ReadsBackWhatTheWriterWroteInEveryFormat) {
    TempDir dir;
    for (const Case& c : kCases) {
        SampleSet set(c.shape);
        shape_record_for(set.record, c.header_format);
        if (c.header_format == 2) {
            // The narrow field holds 70000 & 0xFFFF = 4464 while l9_5_wide keeps 70000; the
            // bytewise record comparison below requires both to come back unchanged from a format
            // 2 file.
            set.record.l9_5 = static_cast<int16_t>(70000 & 0xFFFF);
            set.record.l9_5_wide = 70000;
        }
        SCOPED_TRACE(testing::Message() << c.shape.width << "x" << c.shape.height << " format " << c.header_format);
        const std::string binary = dir.file("set.dat");
        // A block whose matrix is null is passed as null, so the writer leaves it out of the file.
        ASSERT_EQ(datafile_write_binary(binary.c_str(), &set.ident, &set.record,
                                        set.intens.matrix ? &set.intens : nullptr,
                                        set.phase.matrix ? &set.phase : nullptr),
                  NO_ERROR);
        // The header format is a big-endian int16 at offset 4, right after the 4-byte magic
        // number.
        ASSERT_EQ(kelm::load_be<int16_t>(read_file(binary).data() + 4), c.header_format);

        ReadSet back;
        ASSERT_EQ(back.read(binary), NO_ERROR);
        // ident and record are compared as raw bytes, so every field, reserved ones included, must
        // survive the round trip.
        EXPECT_EQ(std::memcmp(&back.ident, &set.ident, sizeof back.ident), 0);
        EXPECT_EQ(std::memcmp(&back.record, &set.record, sizeof back.record), 0);
        // A block left out of the file reads back with size 0.
        EXPECT_EQ(back.intens.size, set.intens.matrix ? set.intens.size : 0u);
        EXPECT_EQ(back.phase.size, set.phase.matrix ? set.phase.size : 0u);
        if (set.intens.matrix != nullptr) {
            EXPECT_EQ(back.intens.n_buckets, set.intens.n_buckets);
            EXPECT_EQ(back.intens.aux, set.intens.aux);
            // Intensities take 2 bytes per element and phase values 4, hence the byte counts given
            // to memcmp.
            EXPECT_EQ(std::memcmp(back.intens.matrix, set.intens.matrix, set.intens.size * 2), 0);
        }
        if (set.phase.matrix != nullptr) {
            EXPECT_EQ(back.phase.width, set.phase.width);
            EXPECT_EQ(std::memcmp(back.phase.matrix, set.phase.matrix, set.phase.size * 4), 0);
        }

        // ASCII -> binary -> binary reader -> ASCII gives the same text.
        const std::string ascii = dir.file("set.asc");
        const std::string again = dir.file("again.asc");
        ASSERT_EQ(datafile_write_ascii(ascii.c_str(), &set.ident, &set.record, set.intens.matrix ? &set.intens : nullptr,
                                       set.phase.matrix ? &set.phase : nullptr),
                  NO_ERROR);
        ReadSet from_ascii;
        ASSERT_EQ(datafile_read_ascii(ascii.c_str(), &from_ascii.ident, &from_ascii.record, &from_ascii.intens,
                                      &from_ascii.phase),
                  NO_ERROR);
        // Overwrites set.dat with what the ASCII reader produced, so the second binary read sees
        // only what survived the text form.
        ASSERT_EQ(datafile_write_binary(binary.c_str(), &from_ascii.ident, &from_ascii.record, &from_ascii.intens,
                                        &from_ascii.phase),
                  NO_ERROR);
        ReadSet through_binary;
        ASSERT_EQ(through_binary.read(binary), NO_ERROR);
        // Blocks are chosen by the original set rather than by through_binary, as in the first
        // ASCII write, so the two texts can be compared whole.
        ASSERT_EQ(datafile_write_ascii(again.c_str(), &through_binary.ident, &through_binary.record,
                                       set.intens.matrix ? &through_binary.intens : nullptr,
                                       set.phase.matrix ? &through_binary.phase : nullptr),
                  NO_ERROR);
        EXPECT_EQ(read_file(again), read_file(ascii));
    }
}

TEST(ReadBinary, AbsentMatricesSkipTheirBlocks) {
    TempDir dir;
    // Phase is 4 x 3, giving 12 values and 48 bytes; the null intensity pointer makes the reader
    // skip that block, which lies before phase in the file.
    SampleSet set({2, 4, 3, true, true, 9});
    const std::string path = dir.file("set.dat");
    ASSERT_EQ(datafile_write_binary(path.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);
    datafile_ident ident{};
    datafile_record record{};
    phase_matrix phase{};
    ASSERT_EQ(datafile_read_binary(path.c_str(), &ident, &record, nullptr, &phase), NO_ERROR);
    ASSERT_EQ(phase.size, 12u);
    EXPECT_EQ(std::memcmp(phase.matrix, set.phase.matrix, 48), 0);
    phase_matrix_free(&phase);
    // A null ident is refused with ERR_INVALID_PARAM.
    EXPECT_EQ(datafile_read_binary(path.c_str(), nullptr, &record, nullptr, nullptr), ERR_INVALID_PARAM);
}

TEST(ReadBinary, MissingFileCannotBeOpened) {
    TempDir dir;
    CaptureMessages messages;
    ReadSet set;
    EXPECT_EQ(set.read(dir.file("none.dat")), ERR_CANT_OPEN_FILE);
    // The message names the path that could not be opened.
    EXPECT_NE(messages.text().find("none.dat: the file cannot be opened"), std::string::npos);
}

// A valid file: 2 frames of 3 x 2 intensities and 3 x 2 phase values,
// header format 1 (834 + 24 + 24 bytes).
std::string valid_file(const TempDir& dir) {
    // The header fills bytes 0..834, the intensities 834..858 and the phase values 858..882; the
    // damage offsets below depend on this layout.
    SampleSet set({2, 3, 2, true, true, 11});
    const std::string path = dir.file("valid.dat");
    EXPECT_EQ(datafile_write_binary(path.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);
    return read_file(path);
}

// Writes value big-endian at offset, the file's byte order; offset plus the size of T must lie
// inside bytes.
template <typename T>
void put(std::string& bytes, size_t offset, T value) {
    kelm::store_be(bytes.data() + offset, value);
}

// One way to damage the valid file: a label for the trace, the change made, the expected error
// code and a text that the captured messages must contain.
struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
    int32_t error;
    const char* message;
};

// Offsets as the expected messages show: magic at 0, format at 4, header size at 6, an intensity
// dimension at 52, frame count at 56, intensity byte count at 60, phase dimensions at 68 and 70,
// phase byte count at 72. Setting the frame count to 3, for example, makes the dimensions call for
// 3 x 3 x 2 x 2 = 36 bytes against the stored 24.
const Damage kDamages[] = {
    {"empty", [](std::string& b) { b.clear(); }, ERR_PREMATURE_EOF, "within the magic number at offset 0"},
    {"cut in the magic", [](std::string& b) { b.resize(3); }, ERR_PREMATURE_EOF, "ends at byte 3"},
    {"cut before the header size", [](std::string& b) { b.resize(8); }, ERR_PREMATURE_EOF, "header format and size"},
    {"cut in the header", [](std::string& b) { b.resize(500); }, ERR_PREMATURE_EOF, "within the 834-byte header"},
    {"cut in the intensities", [](std::string& b) { b.resize(850); }, ERR_PREMATURE_EOF,
     "intensity block of 24 bytes (offset 60) ends at byte 858"},
    {"cut in the phase values", [](std::string& b) { b.pop_back(); }, ERR_PREMATURE_EOF,
     "phase block of 24 bytes (offset 72) ends at byte 882, beyond the file's 881 bytes"},
    {"a trailing byte", [](std::string& b) { b.push_back('x'); }, ERR_CORRUPT_DATA_FILE,
     "1 bytes follow the data blocks, which end at byte 882"},
    {"wrong magic", [](std::string& b) { put<uint32_t>(b, 0, 0x881B0372); }, ERR_NOT_A_DATA_FILE,
     "magic number 0x881B0372 at offset 0"},
    {"an ASCII file", [](std::string& b) { b = "Kelm ASCII Data File - Format 2\r\n"; }, ERR_NOT_A_DATA_FILE,
     "is not one of a data file"},
    {"format against magic", [](std::string& b) { put<int16_t>(b, 4, 2); }, ERR_CORRUPT_DATA_FILE,
     "header format 2 at offset 4 does not match magic number 0x881B036F"},
    {"header size against format", [](std::string& b) { put<int32_t>(b, 6, 4096); }, ERR_CORRUPT_DATA_FILE,
     "header size 4096 at offset 6 is not 834"},
    {"format 3 without its long header",
     [](std::string& b) {
         // A format 3 magic, format 3 and a 4096-byte header size agree with each other, but the
         // 882-byte file ends inside that header.
         put<uint32_t>(b, 0, DATAFILE_MAGIC_FORMAT3);
         put<int16_t>(b, 4, 3);
         put<int32_t>(b, 6, 4096);
     },
     ERR_PREMATURE_EOF, "within the 4096-byte header"},
    {"negative width", [](std::string& b) { put<int16_t>(b, 52, -3); }, ERR_CORRUPT_DATA_FILE,
     "intensity dimension -3 at offset 52 is negative"},
    {"count against dimensions", [](std::string& b) { put<int16_t>(b, 56, 3); }, ERR_CORRUPT_DATA_FILE,
     "intensity byte count 24 at offset 60 does not match its dimensions (36 bytes)"},
    {"phase count against dimensions", [](std::string& b) { put<int32_t>(b, 72, 28); }, ERR_CORRUPT_DATA_FILE,
     "phase byte count 28 at offset 72"},
    {"dimensions without a count", [](std::string& b) { put<int32_t>(b, 72, 0); }, ERR_CORRUPT_DATA_FILE,
     "phase byte count 0 at offset 72"},
    {"a huge block announced",
     [](std::string& b) {
         // 20000 x 20000 phase values at 4 bytes is 1600000000 bytes, a count that matches its
         // dimensions but that the file is far too short to hold; it must be caught before any
         // allocation.
         put<int16_t>(b, 68, 20000);
         put<int16_t>(b, 70, 20000);
         put<int32_t>(b, 72, 1600000000);
     },
     ERR_PREMATURE_EOF, "phase block of 1600000000 bytes"},
    {"a text without its end", [](std::string& b) { std::memset(b.data() + 80, 'A', 82); }, ERR_CORRUPT_DATA_FILE,
     "text l5_1 at offset 80 has no terminating NUL within 82 bytes"},
    {"an ident text without its end", [](std::string& b) { std::memset(b.data() + 12, 'A', 30); },
     ERR_CORRUPT_DATA_FILE, "text l2_5 at offset 12"},
};

// Counts the largest request made through the allocator hooks.
size_t g_largest_request = 0;
// Records the size and forwards to malloc; only gl_mem_alloc is swapped, so requests through other
// hooks are not counted.
void* counting_alloc(size_t bytes) {
    g_largest_request = std::max(g_largest_request, bytes);
    return std::malloc(bytes);
}

TEST(ReadBinary, DamagedFilesGiveTheirErrorAndAllocateNothing) {
    TempDir dir;
    const std::string valid = valid_file(dir);
    // 882 = the 834-byte header plus two 24-byte blocks.
    ASSERT_EQ(valid.size(), 882u);
    const std::string path = dir.file("damaged.dat");
    // The hook is global; the loop uses only EXPECT checks, so the restore after it is always
    // reached.
    auto* const saved_alloc = gl_mem_alloc;
    gl_mem_alloc = counting_alloc;
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        // Each damage starts from a fresh copy of the valid bytes, so the entries do not stack.
        std::string bytes = valid;
        damage.apply(bytes);
        write_file(path, bytes);
        CaptureMessages messages;
        g_largest_request = 0;
        ReadSet set;
        set.intens.x = 7;  // kept by the free on failure
        EXPECT_EQ(set.read(path), damage.error);
        EXPECT_NE(messages.text().find(damage.message), std::string::npos) << messages.text();
        // rfind at position 0 matches only at the start, so every message must begin with the
        // reader's name.
        EXPECT_EQ(messages.text().rfind("datafile_read_binary: ", 0), 0u);
        EXPECT_EQ(set.intens.matrix, nullptr);
        EXPECT_EQ(set.phase.matrix, nullptr);
        // Zero means the reader rejected the file before asking gl_mem_alloc for anything.
        EXPECT_EQ(g_largest_request, 0u);
    }
    gl_mem_alloc = saved_alloc;
}

TEST(ReadBinary, ABlockWithoutElementsKeepsItsDimensions) {
    TempDir dir;
    std::string bytes = valid_file(dir);
    // Intensity: 3 x 2 with 0 frames, no values.
    put<int16_t>(bytes, 56, 0);
    // The byte count at 60 drops to 0 and the 24 value bytes at 834 are cut out, so the phase
    // block follows the header directly and the file is 858 bytes.
    put<int32_t>(bytes, 60, 0);
    bytes.erase(834, 24);
    const std::string path = dir.file("empty_block.dat");
    write_file(path, bytes);
    ReadSet set;
    ASSERT_EQ(set.read(path), NO_ERROR);
    // Zero elements give no matrix, yet width and height are kept from the header.
    EXPECT_EQ(set.intens.matrix, nullptr);
    EXPECT_EQ(set.intens.width, 3);
    EXPECT_EQ(set.intens.height, 2);
    EXPECT_EQ(set.phase.size, 6u);
}

}  // namespace
