/*
 * Tests reading a materials file into a list and loading it into a slot's FTP record. read_text
 * writes the text to a fresh temporary file and reads it with ftp_read_materials_file while
 * capturing messages, then strips the leading "Reading" line; each test then checks the result
 * code, the remaining messages and the list. Line-level faults are parameterised cases in which
 * one line is dropped and the rest are kept. File-level faults stop the read and leave an earlier
 * list untouched. The FtpSlot fixture gives a slot an FTP record and covers magnification mapping
 * and how ftp_load_materials finds the file from its stored name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "calibration/cal_subrecords_alloc.h"
#include "calibration/ftp_materials.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "companion_fixture.h"
#include "errors/err_codes.h"
#include "support/test_support.h"

namespace {

using companion_test::ConfigDir;
using testing_support::CaptureMessages;
using testing_support::ScopedCwd;
using testing_support::TempDir;
using testing_support::write_file;

// Fields written as "*" or "?" read back as infinity, as the Fused Silica line and the shipped
// example show.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Comment lines may come before it, but the first other line must be this heading, and format 1 is
// the only one accepted.
const std::string kHeading = "## Phasorix FTP Materials File - Format 1\n";
// One valid material: a quoted name, then N, K and PCOR, then four dispersion values, all within
// their ranges.
const std::string kGood = "\"Gold\" 0.2 3.5 0.1 0.01 0.02 0.03 0.04\n";

// A materials list that frees itself.
struct Materials {
    FtpMaterials m{};
    // Frees the list the reader allocated, if any, so a failed assertion does not leak it.
    ~Materials() {
        if (m.list != nullptr) gl_mem_free(m.list);
    }
};

// Reads `text` as a materials file; the messages after the "Reading" line.
struct Read {
    int32_t result = 0;
    std::string messages;
};

// Each call uses a new TempDir, so the file is gone once the read returns and the list must hold
// everything the tests check.
Read read_text(const std::string& text, FtpMaterials& materials) {
    TempDir dir;
    const std::string path = dir.file("mat.txt");
    write_file(path, text);
    CaptureMessages capture;
    Read read;
    read.result = ftp_read_materials_file(path.c_str(), &materials);
    const std::string reading = "Reading FTP materials file \"" + path + "\"\n";
    read.messages = capture.text();
    // rfind at offset 0 makes this a starts-with test for the "Reading" line, whose length is then
    // erased from the front.
    EXPECT_EQ(read.messages.rfind(reading, 0), 0u) << read.messages;
    read.messages.erase(0, reading.size());
    return read;
}

// Compares the raw bytes of a spec; it is used on the record one past the last, which the reader
// leaves zeroed as an end marker.
bool all_zero(const MaterialSpec& spec) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&spec);
    for (size_t i = 0; i < sizeof spec; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

TEST(FtpMaterialsFile, KeepsCommentsAndNumbersMaterialsInFileOrder) {
    Materials mat;
    // The text mixes CRLF line ends, leading zeros, a trailing comment, a comment line longer than
    // 100 characters, a blank line, a single-quoted name with tab separators, and a line with
    // leading spaces.
    const std::string text = "# site materials\r\n" + kHeading +
                             "## Name  N  K  PCOR ...\n"
                             "\"Aluminum\"  023.000000  085.000000  00.035766  0 0 0 0  # 606\r\n"
                             "# second comment " + std::string(120, 'c') + "\n"
                             "\n"
                             "'Fused Silica'\t1.45 * -6.2831 ? 0.5 -0.5 6.28\n"
                             "   \"Polished Aluminum 60\" 0 0 0 0 0 0 0\n";
    const Read read = read_text(text, mat.m);
    ASSERT_EQ(read.result, NO_ERROR) << read.messages;
    EXPECT_EQ(read.messages, "");
    // Five entries: two comments and three materials. The heading, the "##" description line and
    // the blank line are not kept.
    ASSERT_EQ(mat.m.listCount, 5);
    // The capacity stays a multiple of the growth step and above the count, leaving room for the
    // zeroed end record.
    EXPECT_EQ(mat.m.listCapacity % kFtpMaterialsGrowBy, 0);
    ASSERT_GT(mat.m.listCapacity, mat.m.listCount);
    EXPECT_TRUE(all_zero(mat.m.list[mat.m.listCount]));

    const MaterialSpec* l = mat.m.list;
    // An index of -1 marks a comment entry; materials are numbered 0, 1, 2 in file order, skipping
    // comments.
    EXPECT_EQ(l[0].index, -1);
    EXPECT_STREQ(l[0].comment.c_str(), "# site materials");
    EXPECT_EQ(l[1].index, 0);
    EXPECT_STREQ(l[1].name.c_str(), "Aluminum");
    EXPECT_EQ(l[1].n, 23.0);
    EXPECT_EQ(l[1].k, 85.0);
    EXPECT_DOUBLE_EQ(l[1].pcor, 0.035766);
    // A trailing comment is kept with its '#' but without the CR.
    EXPECT_STREQ(l[1].comment.c_str(), "# 606");
    EXPECT_EQ(l[2].index, -1);
    // The comment line has 17 + 120 = 137 characters and is stored cut to its first 100.
    EXPECT_EQ(l[2].comment.view(), ("# second comment " + std::string(120, 'c')).substr(0, 100));
    EXPECT_EQ(l[3].index, 1);
    EXPECT_STREQ(l[3].name.c_str(), "Fused Silica");
    EXPECT_EQ(l[3].k, kInf);
    // -6.2831 lies just inside the PCOR range of ±6.28319, so it is kept exactly.
    EXPECT_EQ(l[3].pcor, -6.2831);
    EXPECT_EQ(l[3].disper[0], kInf);
    EXPECT_EQ(l[3].disper[3], 6.28);
    EXPECT_STREQ(l[3].comment.c_str(), "");
    EXPECT_EQ(l[4].index, 2);
    EXPECT_STREQ(l[4].name.c_str(), "Polished Aluminum 60");
}

// Ten records need room for an eleventh, zeroed one, so growing by five gives a capacity of 15
// rather than 10.
TEST(FtpMaterialsFile, ListGrowsFiveRecordsAtATime) {
    Materials mat;
    std::string text = kHeading;
    for (int i = 0; i < 10; ++i) text += kGood;
    ASSERT_EQ(read_text(text, mat.m).result, NO_ERROR);
    EXPECT_EQ(mat.m.listCount, 10);
    EXPECT_EQ(mat.m.listCapacity, 15);
    EXPECT_TRUE(all_zero(mat.m.list[10]));
    EXPECT_EQ(mat.m.list[9].index, 9);
}

// `message` is the first error line, and `detail` is the optional explanation printed after the
// offending line; an empty detail prints nothing.
struct LineCase {
    const char* name;
    std::string line;
    std::string message;
    std::string detail;
};

class FtpMaterialLineErrors : public ::testing::TestWithParam<LineCase> {};

TEST_P(FtpMaterialLineErrors, DropTheLineAndKeepTheOthers) {
    Materials mat;
    const Read read = read_text(kHeading + GetParam().line + "\n" + kGood, mat.m);
    ASSERT_EQ(read.result, NO_ERROR);
    // Order of the report: heading, error, line number with the line text, optional detail, and
    // the accepted count.
    EXPECT_EQ(read.messages, "Error(s) reading FTP materials file:\n\t" + GetParam().message +
                                 "\n\tError in line 2:\n  " + GetParam().line + "\n" +
                                 (GetParam().detail.empty() ? "" : "\t" + GetParam().detail) +
                                 "Accepted 1 of 2 material specs\n");
    ASSERT_EQ(mat.m.listCount, 1);
    EXPECT_STREQ(mat.m.list[0].name.c_str(), "Gold");
    EXPECT_EQ(mat.m.list[0].index, 0);
}

// The expectation prepends a tab to each detail, so this text starts untabbed while kNDetail's own
// leading tab gives two.
const std::string kNameDetail = "The Name must be quoted text up to 20 characters long\n";
const std::string kNDetail = "\tThe N value must be a number\n\tgreater than or equal to 0 and\n\tless than or equal to 100\n";
const std::string kPcorDetail =
    "\tThe PCOR value must be a number\n\tgreater than or equal to -6.28319 and\n\tless than or equal to 6.28319\n";

// Covers a 21-character name against the 20 limit, unquoted and unclosed names (the whole rest of
// the line is reported), a word fused to a closing quote, missing fields counted by position, a
// comment cutting the line short, N over 100, junk after a number, a NaN PCOR, a dispersion below
// range, and a token after field 8.
INSTANTIATE_TEST_SUITE_P(
    Lines, FtpMaterialLineErrors,
    ::testing::Values(
        LineCase{"NameOfTwentyOneCharacters", "\"Polished Aluminum 606\" 1 2 0 0 0 0 0",
                 "Invalid Name value \"Polished Aluminum 606\" (field 1)", kNameDetail},
        LineCase{"NameWithoutQuotes", "Aluminum 1 2 0 0 0 0 0", "Invalid Name value \"Aluminum\" (field 1)",
                 kNameDetail},
        LineCase{"NameNotClosed", "\"Aluminum 1 2", "Invalid Name value \"\"Aluminum 1 2\" (field 1)", kNameDetail},
        LineCase{"NameRunningIntoAWord", "'Al'x 1 2 0 0 0 0 0", "Invalid Name value \"'Al'x\" (field 1)", kNameDetail},
        LineCase{"KMissing", "\"Al\" 1", "Missing K value (field 3)", ""},
        LineCase{"CommentHidesPcor", "\"Al\" 1 2 # short", "Missing PCOR value (field 4)", ""},
        LineCase{"NAboveRange", "\"Al\" 100.5 2 0 0 0 0 0", "Invalid N value \"100.5\" (field 2)", kNDetail},
        LineCase{"NNotANumber", "\"Al\" 1.5x 2 0 0 0 0 0", "Invalid N value \"1.5x\" (field 2)", kNDetail},
        LineCase{"PcorNaN", "\"Al\" 1 2 nan 0 0 0 0", "Invalid PCOR value \"nan\" (field 4)", kPcorDetail},
        LineCase{"Disper3BelowRange", "\"Al\" 1 2 0 0 0 0 -7",
                 "Invalid Disper[3] value \"-7\" (field 8)",
                 "\tThe Disper[3] value must be a number\n\tgreater than or equal to -6.28319 and\n"
                 "\tless than or equal to 6.28319\n"},
        LineCase{"WordAfterTheLastField", "\"Al\" 1 2 0 0 0 0 0 extra", "Unexpected token \"extra\" (field 9)", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct FatalCase {
    const char* name;
    std::string text;
    std::string messages;
};

class FtpMaterialsFatal : public ::testing::TestWithParam<FatalCase> {};

// A good list is read first. A fatal read must then return ERR_FTP_CORRUPT_MATLS_FILE and leave
// the same list pointer and count.
TEST_P(FtpMaterialsFatal, StopsAndKeepsTheOldList) {
    Materials mat;
    ASSERT_EQ(read_text(kHeading + kGood, mat.m).result, NO_ERROR);
    const MaterialSpec* old = mat.m.list;
    const Read read = read_text(GetParam().text, mat.m);
    EXPECT_EQ(read.result, ERR_FTP_CORRUPT_MATLS_FILE);
    EXPECT_EQ(read.messages, GetParam().messages);
    EXPECT_EQ(mat.m.list, old);
    EXPECT_EQ(mat.m.listCount, 1);
}

std::string lines(int bad, int good) {
    std::string text = kHeading;
    for (int i = 0; i < bad; ++i) text += "\"Al\" 1\n";
    for (int i = 0; i < good; ++i) text += kGood;
    return text;
}

std::string error_reports(int count) {
    std::string text = "Error(s) reading FTP materials file:\n";
    for (int i = 0; i < count; ++i)
        text += "\tMissing K value (field 3)\n\tError in line " + std::to_string(i + 2) + ":\n  \"Al\" 1\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FtpMaterialsFatal,
    ::testing::Values(
        FatalCase{"MissingHeading", "# comment\n" + kGood,
                  "Error(s) reading FTP materials file:\n\tMissing heading\n\tError in line 2\n"},
        FatalCase{"FormatTwo", "## Phasorix FTP Materials File - Format 2\n" + kGood,
                  "Error(s) reading FTP materials file:\n\tFile format 2 is not supported\n\tError in line 1:\n"
                  "  ## Phasorix FTP Materials File - Format 2\n"},
        FatalCase{"HeadingWithoutFormat", "# Phasorix FTP Materials File\n" + kGood,
                  "Error(s) reading FTP materials file:\n\tHeading is missing a file format specification\n"
                  "\tError in line 1:\n  # Phasorix FTP Materials File\n"},
        FatalCase{"HeadingWithAWordForTheFormat", "## Phasorix FTP Materials File - Format one\n" + kGood,
                  "Error(s) reading FTP materials file:\n\tHeading is missing a file format specification\n"
                  "\tError in line 1:\n  ## Phasorix FTP Materials File - Format one\n"},
        FatalCase{"LineOfTwoHundredAndOneCharacters", kHeading + "#" + std::string(200, 'c') + "\n" + kGood,
                  "Error(s) reading FTP materials file:\n\tLine longer than 200 characters\n\tError in line 2\n"},
        FatalCase{"ElevenFaultyLines", lines(11, 1),
                  error_reports(10) + "Too many errors reading FTP materials file\n"},
        FatalCase{"NoMaterialAtAll", kHeading + "# only a comment\n",
                  "No acceptable material specs found\n"
                  "File heading (required):\n\n## Phasorix FTP Materials File - Format 1\n"
                  "Line format description:\n\n"
                  "##\n## Name      = Material name in quotes (up to 20 chars)\n## N         = N [0,100]\n"
                  "## K         = K [0,100]\n## PCOR      = Phase Change On Reflection [-6.28319,6.28319] rad \n"
                  "## Disper[0] = Dispersion for 0.8X mag (75mm FOV) [-6.28319,6.28319] rad \n"
                  "## Disper[1] = Dispersion for 1.0X mag (65mm FOV) [-6.28319,6.28319] rad \n"
                  "## Disper[2] = Dispersion for 1.7X mag (35mm FOV) [-6.28319,6.28319] rad \n"
                  "## Disper[3] = Dispersion for 4.0X mag (15mm FOV) [-6.28319,6.28319] rad \n"
                  "## Comment   = Optional comment beginning with '#' (up to 100 chars)\n##\n"
                  "Sample line:\n\n\"Aluminum\"              023.000000  085.000000  00.035766  00.000000  "
                  "00.000000  00.000000  00.000000  # 606\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten faults are still tolerated; the eleventh ends the read, as ElevenFaultyLines shows.
TEST(FtpMaterialsFile, TenFaultyLinesAreStillAccepted) {
    Materials mat;
    const Read read = read_text(lines(10, 1), mat.m);
    EXPECT_EQ(read.result, NO_ERROR);
    EXPECT_EQ(read.messages, error_reports(10) + "Accepted 1 of 11 material specs\n");
}

TEST(FtpMaterialsFile, LineOfTwoHundredCharactersIsRead) {
    Materials mat;
    // The good line without its newline is 38 characters, so after " #" the comment runs 161
    // characters once the line is cut to exactly 200.
    const std::string line = kGood.substr(0, kGood.size() - 1) + " #" + std::string(200, 'c');
    const std::string exact = line.substr(0, 200);
    // 200 characters is the longest line allowed, and the over-long comment is then stored cut to
    // 100.
    ASSERT_EQ(read_text(kHeading + exact + "\n", mat.m).result, NO_ERROR);
    EXPECT_EQ(mat.m.list[0].comment.view().size(), 100u);
}

// An unopenable path prints only the "Cannot open" line, with no "Reading" line before it. An
// empty or null name and a null list are refused as invalid parameters.
TEST(FtpMaterialsFile, MissingFileAndBadArguments) {
    TempDir dir;
    const std::string path = dir.file("none.txt");
    Materials mat;
    CaptureMessages capture;
    EXPECT_EQ(ftp_read_materials_file(path.c_str(), &mat.m), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(capture.text(), "Cannot open FTP materials file \"" + path + "\"\n");
    EXPECT_EQ(ftp_read_materials_file("", &mat.m), ERR_INVALID_PARAM);
    EXPECT_EQ(ftp_read_materials_file(nullptr, &mat.m), ERR_INVALID_PARAM);
    EXPECT_EQ(ftp_read_materials_file(path.c_str(), nullptr), ERR_INVALID_PARAM);
}

// A slot with an FTP record and magnifications; frees both.
struct FtpSlot : ::testing::Test {
    SystemInfo si{};
    FtpInfo* ftp = nullptr;
    // sb_need_ftp_info gives the slot its FTP record, and sb_release in the destructor frees it.
    FtpSlot() { ftp = sb_need_ftp_info(si); }
    ~FtpSlot() override { sb_release(&si); }
    // Sets magCount and the first nominal magnifications; entries past the count keep their old
    // values.
    void mags(std::vector<double> values) {
        si.magCount = static_cast<int32_t>(values.size());
        for (size_t i = 0; i < values.size(); ++i) si.nomMag[i] = values[i];
    }
    // Copies the whole magIndex array, all kCalMaxMags entries.
    std::vector<int32_t> map() const { return {ftp->magIndex, ftp->magIndex + kCalMaxMags}; }
};

// Pads the given head with -1, the value for an unmapped magnification, up to kCalMaxMags.
std::vector<int32_t> expected_map(std::vector<int32_t> head) {
    head.resize(kCalMaxMags, -1);
    return head;
}

// Each magnification maps to its allowed position: 1.0 → 1, 1.7 → 2, 0.8005 → 0 (close enough to
// 0.8) and 4.0 → 3. The stale 3 planted at index 10 must come back as -1, so the check resets
// entries past magCount.
TEST_F(FtpSlot, MagnificationsMapToTheAllowedOnes) {
    ASSERT_NE(ftp, nullptr);
    mags({1.0, 1.7, 0.8005, 4.0});
    ftp->magIndex[10] = 3;
    EXPECT_EQ(ftp_check_magnifications(&si, ftp), NO_ERROR);
    EXPECT_EQ(map(), expected_map({1, 2, 0, 3}));
}

// Mapping stops at the first magnification not allowed: 1.0 maps to 1, 2.0 fails, and 1.7 after it
// stays -1. 1.0011 is too far from 1.0, and NaN never matches.
TEST_F(FtpSlot, UnknownMagnificationStopsTheMapping) {
    CaptureMessages capture;
    mags({1.0, 2.0, 1.7});
    EXPECT_EQ(ftp_check_magnifications(&si, ftp), ERR_FTP_INVALID_MAGNIFICATION);
    EXPECT_EQ(capture.text(), "Magnification 2.0 is not allowed on an FTP system\n");
    EXPECT_EQ(map(), expected_map({1}));
    mags({1.0011});
    EXPECT_EQ(ftp_check_magnifications(&si, ftp), ERR_FTP_INVALID_MAGNIFICATION);
    mags({std::nan("")});
    EXPECT_EQ(ftp_check_magnifications(&si, ftp), ERR_FTP_INVALID_MAGNIFICATION);
}

// A null slot and a slot without an FTP record give different errors, both for the check and for
// the load.
TEST_F(FtpSlot, CheckWithoutSlotOrRecord) {
    EXPECT_EQ(ftp_check_magnifications(nullptr, ftp), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(ftp_check_magnifications(&si, nullptr), ERR_FTP_NO_FTP_INFO);
    EXPECT_EQ(ftp_load_materials(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    SystemInfo bare{};
    EXPECT_EQ(ftp_load_materials(&bare), ERR_FTP_NO_FTP_INFO);
}

// An empty name is refused before any lookup, and the message calls it NULL.
TEST_F(FtpSlot, EmptyNameIsRefused) {
    CaptureMessages capture;
    ftp->materialsFile.clear();
    EXPECT_EQ(ftp_load_materials(&si), ERR_INVALID_PARAM);
    EXPECT_EQ(capture.text(), "FTP materials file name is NULL\n");
}

TEST_F(FtpSlot, NameFromTheRootIsReadAsGivenWithWindowsSeparators) {
    TempDir dir;
    write_file(dir.file("m.txt"), kHeading + kGood);
    std::string windows = dir.file("m.txt");
    for (char& c : windows)
        if (c == '/') c = '\\';
    // materialsFile has a fixed capacity, so the temporary path must fit before set() is called.
    ASSERT_LE(windows.size(), ftp->materialsFile.capacity());
    ftp->materialsFile.set(windows);
    mags({1.0});
    CaptureMessages capture;
    ASSERT_EQ(ftp_load_materials(&si), NO_ERROR) << capture.text();
    EXPECT_EQ(ftp->materials.listCount, 1);
    // A path from the root is opened as given, even with backslash separators, and is stored
    // unchanged; loading also maps the magnifications.
    EXPECT_EQ(ftp->materialsFile.view(), windows);
    EXPECT_EQ(map(), expected_map({1}));
}

// The fresh FTP record names FtpMaterials.txt. That file is not in the working directory, so it is
// found in the configuration directory and its full path is stored. A bare name present in both
// places is taken from the working directory: 1 material, not 3.
TEST_F(FtpSlot, BareNameIsFoundInTheCurrentThenTheConfigurationDirectory) {
    ConfigDir config;
    TempDir work;
    ScopedCwd cwd(work.path());
    config.write("FtpMaterials.txt", kHeading + kGood + kGood);
    CaptureMessages capture;
    ASSERT_EQ(ftp_load_materials(&si), NO_ERROR) << capture.text();
    EXPECT_EQ(ftp->materials.listCount, 2);
    EXPECT_EQ(ftp->materialsFile.view(), config.file("FtpMaterials.txt"));

    write_file(work.file("local.txt"), kHeading + kGood);
    config.write("local.txt", kHeading + kGood + kGood + kGood);
    ftp->materialsFile.set("local.txt");
    ASSERT_EQ(ftp_load_materials(&si), NO_ERROR) << capture.text();
    EXPECT_EQ(ftp->materials.listCount, 1);
}

// A name from a calibration setting line is narrow whatever its first
// bytes: one starting with FE FF is not taken for a wide-character path
// (whose decoding would read past the name looking for a zero unit).
TEST_F(FtpSlot, NameStartingWithAByteOrderMarkIsANarrowName) {
    TempDir work;
    ScopedCwd cwd(work.path());
    // Both byte-order-mark orders are tried, one as a longer name without an extension.
    for (const std::string& name : {"\xFE\xFF" + std::string(25, 'm'), std::string("\xFF\xFEm.txt")}) {
        SCOPED_TRACE(name.size());
        write_file(work.file(name), kHeading + kGood);
        ftp->materialsFile.set(name);
        CaptureMessages capture;
        ASSERT_EQ(ftp_load_materials(&si), NO_ERROR) << capture.text();
        EXPECT_EQ(ftp->materials.listCount, 1);
    }
}

// A bare name found in neither directory gives ERR_FTP_CANT_READ_MATLS_FILE, and the underlying
// error name is printed on its own line.
TEST_F(FtpSlot, NameThatIsNowhereCannotBeRead) {
    ConfigDir config;
    TempDir work;
    ScopedCwd cwd(work.path());
    ftp->materialsFile.set("nothere.txt");
    CaptureMessages capture;
    EXPECT_EQ(ftp_load_materials(&si), ERR_FTP_CANT_READ_MATLS_FILE);
    EXPECT_EQ(capture.text(), "Cannot access FTP materials file \"nothere.txt\"\nERR_CANT_READ_FILE\n");
}

// After a good load, a file without a heading fails, and the messages end by naming the file and
// the reader's error. Unlike a direct ftp_read_materials_file call, the load leaves no materials
// rather than the earlier list.
TEST_F(FtpSlot, FaultyFileLeavesNoMaterials) {
    TempDir dir;
    write_file(dir.file("good.txt"), kHeading + kGood);
    write_file(dir.file("bad.txt"), kGood);
    ftp->materialsFile.set(dir.file("good.txt"));
    CaptureMessages capture;
    ASSERT_EQ(ftp_load_materials(&si), NO_ERROR);
    ftp->materialsFile.set(dir.file("bad.txt"));
    capture.clear();
    EXPECT_EQ(ftp_load_materials(&si), ERR_FTP_CANT_READ_MATLS_FILE);
    const std::string tail = "Error reading FTP materials file \"" + dir.file("bad.txt") +
                             "\"\nERR_FTP_CORRUPT_MATLS_FILE\n";
    ASSERT_GE(capture.text().size(), tail.size());
    EXPECT_EQ(capture.text().substr(capture.text().size() - tail.size()), tail);
    EXPECT_EQ(ftp->materials.list, nullptr);
    EXPECT_EQ(ftp->materials.listCount, 0);
}

// The list is loaded before the magnifications are checked. So 5.0 returns an error but keeps the
// one material and the mapping made up to it (0.8 → 0).
TEST_F(FtpSlot, MaterialsStayWhenAMagnificationIsNotAllowed) {
    TempDir dir;
    write_file(dir.file("m.txt"), kHeading + kGood);
    ftp->materialsFile.set(dir.file("m.txt"));
    mags({0.8, 5.0});
    CaptureMessages capture;
    EXPECT_EQ(ftp_load_materials(&si), ERR_FTP_INVALID_MAGNIFICATION);
    EXPECT_EQ(ftp->materials.listCount, 1);
    EXPECT_EQ(map(), expected_map({0}));
}

}  // namespace

namespace {

// The example file shipped in examples/cal reads as documented.
TEST(FtpMaterialsExample, ShippedExampleReads) {
    // The source path may be relative (compiler caches rewrite it): the
    // build names the examples folder.
    const std::string path = std::string(KELM_EXAMPLES_DIR) + "/cal/FtpMaterials.txt";
    Materials mat;
    CaptureMessages capture;
    ASSERT_EQ(ftp_read_materials_file(path.c_str(), &mat.m), NO_ERROR) << capture.text();
    EXPECT_EQ(capture.text(), "Reading FTP materials file \"" + path + "\"\n");
    // Of the six entries only position 3 is a comment, so the five materials are numbered 0 to 4
    // and the last one, at position 5, has index 4.
    ASSERT_EQ(mat.m.listCount, 6);
    EXPECT_EQ(mat.m.list[3].index, -1);
    EXPECT_STREQ(mat.m.list[4].name.c_str(), "Stainless Steel");
    EXPECT_EQ(mat.m.list[4].disper[2], kInf);
    EXPECT_EQ(mat.m.list[5].index, 4);
}

}  // namespace
