/*
 * Tests datafile_read, which decides from a file's first bytes whether it is an ASCII or a binary
 * data file and hands it to that kind's reader. It also tests datafile_identify, which reports
 * only the kind and the format number. The same sample set is written in both forms and read back
 * through ReadSet, whose destructor frees the matrices. The failure tests check the error code and
 * the message. They also check that identify resets the kind, and that a failed read frees the
 * matrices and clears the record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "datafile/read_any.h"
#include "errors/err_codes.h"
#include "read_set.h"
#include "sample_set.h"
#include "support/test_support.h"
#include "util/memhooks.h"

namespace {

using testing_support::CaptureMessages;
using testing_support::TempDir;
using testing_support::write_file;

using ReadSet = ReadSetWith<datafile_read>;

// The values survive whichever kind of file carried them.
void expect_same_values(const ReadSet& back, const SampleSet& set) {
    // The sizes are asserted first so the byte comparisons never read past either matrix.
    // Intensities take 2 bytes each and phase values 4.
    EXPECT_EQ(back.ident.l2_1, set.ident.l2_1);
    EXPECT_EQ(back.ident.l2_4, set.ident.l2_4);
    ASSERT_EQ(back.intens.size, set.intens.size);
    ASSERT_EQ(back.phase.size, set.phase.size);
    EXPECT_EQ(std::memcmp(back.intens.matrix, set.intens.matrix, set.intens.size * 2), 0);
    EXPECT_EQ(std::memcmp(back.phase.matrix, set.phase.matrix, set.phase.size * 4), 0);
}

TEST(ReadAnyDataFile, ReadsBothKindsIntoTheSameRecord) {
    TempDir dir;
    SampleSet set({2, 7, 5, true, true, 3});
    const std::string ascii = dir.file("set.asc");
    const std::string binary = dir.file("set.dat");
    ASSERT_EQ(datafile_write_ascii(ascii.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);
    ASSERT_EQ(datafile_write_binary(binary.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);

    ReadSet from_ascii;
    ASSERT_EQ(from_ascii.read(ascii), NO_ERROR);
    expect_same_values(from_ascii, set);
    ReadSet from_binary;
    ASSERT_EQ(from_binary.read(binary), NO_ERROR);
    expect_same_values(from_binary, set);
    // Exactly what the reader of each kind gives.
    ReadSet direct_binary;
    ASSERT_EQ(datafile_read_binary(binary.c_str(), &direct_binary.ident, &direct_binary.record,
                                   &direct_binary.intens, &direct_binary.phase),
              NO_ERROR);
    EXPECT_EQ(std::memcmp(&from_binary.record, &direct_binary.record, sizeof direct_binary.record), 0);
    EXPECT_EQ(std::memcmp(&from_binary.ident, &direct_binary.ident, sizeof direct_binary.ident), 0);
    ReadSet direct_ascii;
    ASSERT_EQ(datafile_read_ascii(ascii.c_str(), &direct_ascii.ident, &direct_ascii.record, &direct_ascii.intens,
                                  &direct_ascii.phase),
              NO_ERROR);
    EXPECT_EQ(std::memcmp(&from_ascii.record, &direct_ascii.record, sizeof direct_ascii.record), 0);
    EXPECT_EQ(std::memcmp(&from_ascii.ident, &direct_ascii.ident, sizeof direct_ascii.ident), 0);
}

TEST(ReadAnyDataFile, IdentifiesKindAndFormatByTheFirstBytes) {
    TempDir dir;
    SampleSet set({1, 3, 2, true, true, 5});
    struct Case {
        const char* name;
        int header_format;  // binary: 1-3; 0 for ASCII
        datafile_kind kind;
        int32_t format;
    };
    const Case cases[] = {{"f1.dat", 1, DATAFILE_KIND_BINARY, 1},
                          {"f2.dat", 2, DATAFILE_KIND_BINARY, 2},
                          {"f3.dat", 3, DATAFILE_KIND_BINARY, 3},
                          {"f2.asc", 0, DATAFILE_KIND_ASCII, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // The ASCII writer produces format 2, as the case table expects.
        if (c.header_format == 0) {
            ASSERT_EQ(datafile_write_ascii(path.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);
        } else {
            // Formats 2 and 3 both set l11_1 to 2; setting res_1446 to 1 then gives a file
            // identified as format 3.
            set.record.l11_1 = static_cast<int16_t>(c.header_format >= 2 ? 2 : 1);
            set.record.res_1446 = c.header_format == 3 ? 1 : 0;
            ASSERT_EQ(datafile_write_binary(path.c_str(), &set.ident, &set.record, &set.intens, &set.phase),
                      NO_ERROR);
        }
        datafile_kind kind = DATAFILE_KIND_NONE;
        int32_t format = -1;
        EXPECT_EQ(datafile_identify(path.c_str(), &kind, &format), NO_ERROR);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(format, c.format);
    }
    // Format 1 of the ASCII file, and a format line the reader then refuses.
    write_file(dir.file("f1.asc"), "Kelm ASCII Data File - Format 1\r\n");
    write_file(dir.file("f7.asc"), "Kelm ASCII Data File - Format 7\r\n");
    datafile_kind kind = DATAFILE_KIND_NONE;
    int32_t format = -1;
    EXPECT_EQ(datafile_identify(dir.file("f1.asc").c_str(), &kind, &format), NO_ERROR);
    EXPECT_EQ(format, 1);
    // Identification accepts format 7 here, and only the full read below rejects it. The format
    // pointer may be null.
    EXPECT_EQ(datafile_identify(dir.file("f7.asc").c_str(), &kind, nullptr), NO_ERROR);
    EXPECT_EQ(kind, DATAFILE_KIND_ASCII);
    ReadSet back;
    EXPECT_EQ(back.read(dir.file("f7.asc")), ERR_UNKNOWN_ASCII_FORMAT_TYPE);
    // The kind pointer, unlike the format pointer, must be given.
    EXPECT_EQ(datafile_identify(dir.file("f1.asc").c_str(), nullptr, nullptr), ERR_INVALID_PARAM);
}

TEST(ReadAnyDataFile, FileOfNeitherKindIsNotADataFile) {
    TempDir dir;
    // A matrix filled beforehand is freed, as the readers do on failure.
    const std::string contents[] = {"", "K", "Kelm ASCII", "hello, world\n", std::string("\x88\x1B\x03\x72", 4),
                                    std::string("\x6F\x03\x1B\x88 little-endian", 19)};
    for (const std::string& bytes : contents) {
        SCOPED_TRACE(bytes);
        const std::string path = dir.file("neither");
        write_file(path, bytes);
        // kind starts as ASCII, so the check shows that identify sets it to NONE on failure.
        datafile_kind kind = DATAFILE_KIND_ASCII;
        EXPECT_EQ(datafile_identify(path.c_str(), &kind, nullptr), ERR_NOT_A_DATA_FILE);
        EXPECT_EQ(kind, DATAFILE_KIND_NONE);

        ReadSet back;
        // The record and a 2x2 phase array are filled first, so the checks prove that the failed
        // read clears l11_1 and frees the array.
        back.record.l11_1 = 7;
        back.phase.width = 2;
        back.phase.height = 2;
        ASSERT_EQ(phase_matrix_alloc(&back.phase), NO_ERROR);
        CaptureMessages messages;
        EXPECT_EQ(back.read(path), ERR_NOT_A_DATA_FILE);
        EXPECT_EQ(messages.text(), "datafile_read: " + path + ": neither an ASCII nor a binary data file\n");
        EXPECT_EQ(back.phase.matrix, nullptr);
        EXPECT_EQ(back.record.l11_1, 0);
    }
}

TEST(ReadAnyDataFile, MissingFileOrFolderCannotBeOpened) {
    TempDir dir;
    // A missing file and a folder both fail when opened, before any identification.
    for (const std::string& path : {dir.file("absent.dat"), dir.path()}) {
        ReadSet back;
        datafile_kind kind = DATAFILE_KIND_ASCII;
        EXPECT_EQ(datafile_identify(path.c_str(), &kind, nullptr), ERR_CANT_OPEN_FILE);
        EXPECT_EQ(kind, DATAFILE_KIND_NONE);
        EXPECT_EQ(back.read(path), ERR_CANT_OPEN_FILE);
    }
    ReadSet back;
    // Null ident, intens and phase pointers are refused before the path is tried, since the absent
    // file gives ERR_INVALID_PARAM rather than ERR_CANT_OPEN_FILE.
    EXPECT_EQ(datafile_read(dir.file("x").c_str(), nullptr, &back.record, nullptr, nullptr), ERR_INVALID_PARAM);
}

}  // namespace
