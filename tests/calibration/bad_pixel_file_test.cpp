/*
 * Loads bad-pixel files through bad_pixel_file_load: the accepted forms, the error text for each
 * refusal and the section and pixel limits. It normalises pixel lists into sorted lists without
 * repeats. It also builds a slot's table with gen_cam_ped_filename, either from the configuration
 * file named after the serial number or from the slot's own list of pixel pairs. Helpers copy the
 * loader's C tables into comparable vectors. Each case frees the pixel lists it received, and the
 * slot fixture releases the slot's table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/bad_pixel_file.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "companion_fixture.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "support/test_support.h"

namespace {

using companion_test::ConfigDir;
using companion_test::FailingAllocation;
using testing_support::CaptureMessages;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

// A pixel without the list entry's value field, so that lists compare with ==.
struct Pixel {
    int32_t x, y;
    bool operator==(const Pixel&) const = default;
};

struct Section {
    int32_t mode, under;
    int16_t sizeX, sizeY;
    float rate;
    std::vector<Pixel> pixels;
    bool operator==(const Section&) const = default;
};

// Copies the first count entries and also checks that the loader left every value field at 0.
std::vector<Pixel> pixels_of(const BadPixelList& list) {
    std::vector<Pixel> out;
    for (uint32_t i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.data[i].value, 0);
        out.push_back({list.data[i].x, list.data[i].y});
    }
    return out;
}

// Copies count sections, with their header numbers and pixels, into comparable form.
std::vector<Section> sections_of(const BadPixelSection* sections, int32_t count) {
    std::vector<Section> out;
    for (int32_t i = 0; i < count; ++i) {
        const BadPixelSection& s = sections[i];
        out.push_back({s.grabMode, s.grabUnder, s.sizeX, s.sizeY, s.grabRate, pixels_of(s.pixels)});
    }
    return out;
}

// Loads a file written from `text`; keeps what came out.
struct Load {
    int32_t result = 0;
    std::vector<Section> sections;
    std::string message;
    std::string path;
};

// The file lives in a temporary folder that is gone when this returns; only its path is kept, to
// build expected messages. After copying, the pixel lists and the section array are freed here, so
// callers hold only vectors.
Load load_text(const std::string& text) {
    TempDir dir;
    Load load;
    load.path = dir.file("bpix.dat");
    write_file(load.path, text);
    BadPixelTable table{};
    // Zero-initialised, so pixel lists of sections the loader never fills stay empty.
    table.sections = new BadPixelSection[kBadPixelMaxSections]{};
    char message[8192];
    load.result = bad_pixel_file_load(load.path.c_str(), table.sections, kBadPixelMaxSections, &table.count, message,
                                      sizeof message);
    load.message = message;
    load.sections = sections_of(table.sections, table.count);
    for (int32_t i = 0; i < table.count; ++i) BadPixelList_free(&table.sections[i].pixels);
    delete[] table.sections;
    return load;
}

struct AcceptCase {
    const char* name;
    std::string text;
    std::vector<Section> sections;
};

class BadPixelFileAccepts : public ::testing::TestWithParam<AcceptCase> {};

// On success the message must be the empty string, not just unused.
TEST_P(BadPixelFileAccepts, ReadsEverySection) {
    const Load load = load_text(GetParam().text);
    ASSERT_EQ(load.result, NO_ERROR) << load.message;
    EXPECT_EQ(load.message, "");
    EXPECT_EQ(load.sections, GetParam().sections);
}

// The loader keeps the file order and repeats (5 2 appears twice). Words after the five header
// numbers or the two coordinates are ignored. A line of exactly 100 characters is accepted. A
// header may fill in no pixels, and an empty file gives no sections.
INSTANTIATE_TEST_SUITE_P(
    Forms, BadPixelFileAccepts,
    ::testing::Values(
        AcceptCase{"TwoSectionsOfThreeAndNone",
                   "[mode0] 0 1 640 480 30\n5 2\n1 9\n5 2\n[mode1] 1 2 320 240 60.5\n",
                   {{0, 1, 640, 480, 30.0f, {{5, 2}, {1, 9}, {5, 2}}}, {1, 2, 320, 240, 60.5f, {}}}},
        AcceptCase{"CommentsBlankLinesCrLfAndExtraWords",
                   "# camera of unit 7\r\n\r\n   \t\r\n[ 2 1 100 50 0 extra words ]\r\n"
                   "  # not a pixel\r\n99 49 ignored\r\n0\t0\r\n",
                   {{2, 1, 100, 50, 0.0f, {{99, 49}, {0, 0}}}}},
        AcceptCase{"HeaderAtTheEndOfTheFile", "[last] 10 10 32767 32767 500", {{10, 10, 32767, 32767, 500.0f, {}}}},
        AcceptCase{"LastPixelWithoutLineEnd", "[a] 0 1 4 4 1\n3 3", {{0, 1, 4, 4, 1.0f, {{3, 3}}}}},
        AcceptCase{"CommentOfExactlyTheLongestLine", "#" + std::string(99, 'c') + "\n[a] 0 1 2 2 1\n",
                   {{0, 1, 2, 2, 1.0f, {}}}},
        AcceptCase{"EmptyFile", "", {}}, AcceptCase{"CommentsOnly", "# nothing yet\n\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefuseCase {
    const char* name;
    std::string text;
    int32_t result;
    // The expected text mixes \r\n and \n exactly as the loader writes them.
    std::string details;  // after the "Error reading bad pixel file" line
};

class BadPixelFileRefuses : public ::testing::TestWithParam<RefuseCase> {};

// Any refusal leaves no sections, and the message starts with the file's path in quotes.
TEST_P(BadPixelFileRefuses, ExplainsTheLineAndKeepsNothing) {
    const Load load = load_text(GetParam().text);
    EXPECT_EQ(load.result, GetParam().result);
    EXPECT_TRUE(load.sections.empty());
    EXPECT_EQ(load.message, "Error reading bad pixel file \"" + load.path + "\"\r\n" + GetParam().details);
}

std::string many_pixels(int count) {
    std::string text = "[a] 0 1 100 100 25\n";
    for (int i = 0; i < count; ++i) text += std::to_string(i % 100) + " " + std::to_string(i / 100 % 100) + "\n";
    return text;
}

// Each section has a header and one pixel, so count sections take 2 × count lines.
std::string many_sections(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "[s] 0 1 8 8 25\n1 1\n";
    return text;
}

// A coordinate range is [0, size − 1]: size 640 gives [0,639], and size 4 in the second section
// gives [0,3]. Line numbers count comment and blank lines. Only the too-many-sections message
// names no line.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadPixelFileRefuses,
    ::testing::Values(
        RefuseCase{"PixelBeforeAnyHeader", "# first\n3 4\n", ERR_CB_FILE_INVALID,
                   "Missing camera information.\r\nError in line 2:\r\n  3 4\n"},
        RefuseCase{"CoordXEqualToSizeX", "[a] 0 1 640 480 30\n1 1\n640 1\n", ERR_CB_FILE_INVALID,
                   "Number out of range.\nExpected 'coord x' an integer value in the range [0,639]\n"
                   "Error in line 3:\r\n  640 1\n"},
        RefuseCase{"CoordYMissing", "[a] 0 1 640 480 30\n12\r\n", ERR_CB_FILE_INVALID,
                   "Missing number.\nExpected 'coord y' an integer value in the range [0,479]\n"
                   "Error in line 2:\r\n  12\n"},
        RefuseCase{"CoordWithExtraCharacters", "[a] 0 1 640 480 30\n12x 3\n", ERR_CB_FILE_INVALID,
                   "Extra characters after number.\nExpected 'coord x' an integer value in the range [0,639]\n"
                   "Error in line 2:\r\n  12x 3\n"},
        RefuseCase{"GrabModeAboveTen", "[a] 11 1 640 480 30\n", ERR_CB_FILE_INVALID,
                   "Number out of range.\nExpected 'grab mode' an integer value in the range [0,10]\n"
                   "Error in line 1:\r\n  [a] 11 1 640 480 30\n"},
        RefuseCase{"GrabUnderNotANumber", "[a] 1 x 640 480 30\n", ERR_CB_FILE_INVALID,
                   "Not a number.\nExpected 'grab under' an integer value in the range [0,10]\n"
                   "Error in line 1:\r\n  [a] 1 x 640 480 30\n"},
        RefuseCase{"SizeYTooLarge", "[a] 1 1 640 32768 30\n", ERR_CB_FILE_INVALID,
                   "Number out of range.\nExpected 'size y' an integer value in the range [0,32767]\n"
                   "Error in line 1:\r\n  [a] 1 1 640 32768 30\n"},
        RefuseCase{"SizeXMissing", "[a] 1 1\n", ERR_CB_FILE_INVALID,
                   "Missing number.\nExpected 'size x' an integer value in the range [0,32767]\n"
                   "Error in line 1:\r\n  [a] 1 1\n"},
        RefuseCase{"GrabRateMissing", "[a] 0 1 640 480\n", ERR_CB_FILE_INVALID,
                   "Missing number.\nExpected 'grab rate' a floating point value in the range [0,500]\n"
                   "Error in line 1:\r\n  [a] 0 1 640 480\n"},
        // Decimal numbers only: nan is no number at all.
        RefuseCase{"GrabRateNaN", "[a] 0 1 640 480 nan\n", ERR_CB_FILE_INVALID,
                   "Not a number.\nExpected 'grab rate' a floating point value in the range [0,500]\n"
                   "Error in line 1:\r\n  [a] 0 1 640 480 nan\n"},
        RefuseCase{"LineOfOneHundredAndOneCharacters", "[a] 0 1 640 480 30\n#" + std::string(100, 'c') + "\n",
                   ERR_CB_FILE_INVALID, "Line longer than 100 characters\r\nError in line 2\r\n"},
        RefuseCase{"FaultInTheSecondSection", "[a] 0 1 8 8 30\n1 1\n\n[b] 0 1 4 4 30\n4 0\n", ERR_CB_FILE_INVALID,
                   "Number out of range.\nExpected 'coord x' an integer value in the range [0,3]\n"
                   "Error in line 5:\r\n  4 0\n"},
        RefuseCase{"MorePixelsThanASectionHolds", many_pixels(kBadPixelMaxPixels + 1), ERR_CB_FILE_INVALID,
                   "Too many pixels: a section holds at most 8192.\r\nError in line 8194:\r\n  92 81\n"},
        RefuseCase{"MoreSectionsThanTheTableHolds", many_sections(kBadPixelMaxSections + 1), ERR_CB_FILE_INVALID,
                   "Too many sections: a bad pixel file holds at most 100.\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Exactly the maximum of pixels in a section, and of sections in a table, loads. A comment after
// the last full section adds nothing.
TEST(BadPixelFileLimits, FullSectionsAndAFullTableAreAccepted) {
    const Load pixels = load_text(many_pixels(kBadPixelMaxPixels));
    ASSERT_EQ(pixels.result, NO_ERROR) << pixels.message;
    ASSERT_EQ(pixels.sections.size(), 1u);
    EXPECT_EQ(pixels.sections[0].pixels.size(), static_cast<size_t>(kBadPixelMaxPixels));
    const Load sections = load_text(many_sections(kBadPixelMaxSections) + "# trailing comment\n");
    ASSERT_EQ(sections.result, NO_ERROR) << sections.message;
    EXPECT_EQ(sections.sections.size(), static_cast<size_t>(kBadPixelMaxSections));
}

// The count preset to 7 must be reset to 0 when the file cannot be opened.
TEST(BadPixelFileLoad, MissingFileCannotBeOpened) {
    TempDir dir;
    const std::string path = dir.file("none.dat");
    BadPixelSection sections[2]{};
    int32_t count = 7;
    char message[512];
    EXPECT_EQ(bad_pixel_file_load(path.c_str(), sections, 2, &count, message, sizeof message), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::string(message), "Cannot open camera bad file \"" + path + "\"\r\n");
}

// A buffer size of 5 leaves 4 characters and a terminator. Byte 5 and beyond are not touched, so
// the 'x' there survives.
TEST(BadPixelFileLoad, MessageIsCutToTheBuffer) {
    TempDir dir;
    const std::string path = dir.file("none.dat");
    BadPixelSection sections[1]{};
    int32_t count = 0;
    char message[8] = "xxxxxxx";
    EXPECT_EQ(bad_pixel_file_load(path.c_str(), sections, 1, &count, message, 5), ERR_CANT_OPEN_FILE);
    EXPECT_STREQ(message, "Cann");
    EXPECT_EQ(message[5], 'x');
}

struct NormaliseCase {
    const char* name;
    std::vector<Pixel> in;
    std::vector<Pixel> out;
};

class BadPixelNormalise : public ::testing::TestWithParam<NormaliseCase> {};

// Only a non-empty list is allocated. After normalising, the count may shrink below the allocated
// size but never exceed it.
TEST_P(BadPixelNormalise, SortsByXThenYWithoutRepeats) {
    BadPixelList list{};
    list.count = static_cast<uint32_t>(GetParam().in.size());
    if (list.count > 0) {
        ASSERT_EQ(BadPixelList_alloc(&list), NO_ERROR);
        for (uint32_t i = 0; i < list.count; ++i) list.data[i] = {GetParam().in[i].x, GetParam().in[i].y, 0};
    }
    bad_pixel_list_normalise(&list);
    EXPECT_EQ(pixels_of(list), GetParam().out);
    EXPECT_LE(list.count, list.size);
    BadPixelList_free(&list);
}

// Repeats collapse to one entry, and equal x values sort by y: (2,9), (2,1), (2,5) become (2,1),
// (2,5), (2,9). An empty list stays empty.
INSTANTIATE_TEST_SUITE_P(
    Lists, BadPixelNormalise,
    ::testing::Values(NormaliseCase{"Example", {{5, 2}, {1, 9}, {5, 2}, {1, 3}}, {{1, 3}, {1, 9}, {5, 2}}},
                      NormaliseCase{"AllTheSame", {{4, 4}, {4, 4}, {4, 4}}, {{4, 4}}},
                      NormaliseCase{"YOrdersWithinX", {{2, 9}, {2, 1}, {1, 5}, {2, 5}}, {{1, 5}, {2, 1}, {2, 5}, {2, 9}}},
                      NormaliseCase{"Single", {{0, 0}}, {{0, 0}}}, NormaliseCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A slot whose configuration directory is a fresh folder; frees its table.
struct GenSlot : ::testing::Test {
    ConfigDir config;
    SystemInfo si{};
    CaptureMessages messages;

    // Every list entry starts as (-1, -1), which gen_cam_ped_filename treats as no pixel. Serial
    // 1234 selects bpix_1234.dat.
    GenSlot() {
        for (PixelXY& p : si.badPixels) p = {-1, -1};
        si.serialNumber = 1234;
        si.acq.grabMode = 3;
        si.acq.grabUnder = 2;
        si.acq.grabWidth = 1280;
        si.acq.grabHeight = 1024;
        si.acq.grabRate = 29.97;
    }
    // Frees whatever table the test left in the slot.
    ~GenSlot() override { sb_release(&si); }

    std::vector<Section> table() const { return sections_of(si.badPixelTable.sections, si.badPixelTable.count); }
};

// Unlike the raw load, each section comes out sorted and without the repeated (5, 2).
TEST_F(GenSlot, LoadsTheDefaultFileAndNormalisesEverySection) {
    config.write("bpix_1234.dat", "[a] 0 1 640 480 30\n5 2\n1 9\n5 2\n1 3\n[b] 1 2 320 240 60\n");
    si.badPixelFileFlag = 1;
    ASSERT_EQ(gen_cam_ped_filename(&si), NO_ERROR) << messages.text();
    EXPECT_EQ(table(), (std::vector<Section>{{0, 1, 640, 480, 30.0f, {{1, 3}, {1, 9}, {5, 2}}},
                                             {1, 2, 320, 240, 60.0f, {}}}));
    EXPECT_EQ(messages.text(), "");
}

// The stored name uses a backslash, yet the file is found under the subfolder cam.
TEST_F(GenSlot, LoadsTheNamedFileWithWindowsSeparators) {
    ASSERT_EQ(plat::make_dir((config.path() + "/cam").c_str()), 0);
    config.write("cam/unit.dat", "[a] 0 1 8 8 30\n7 7\n");
    si.badPixelFileFlag = 1;
    si.badPixelFile.set("cam\\unit.dat");
    ASSERT_EQ(gen_cam_ped_filename(&si), NO_ERROR) << messages.text();
    EXPECT_EQ(table(), (std::vector<Section>{{0, 1, 8, 8, 30.0f, {{7, 7}}}}));
}

// The first load succeeds. A failed load of bpix_99.dat then also drops that earlier table.
TEST_F(GenSlot, MissingFileLeavesNoTable) {
    config.write("bpix_1234.dat", "[a] 0 1 8 8 30\n1 1\n");
    si.badPixelFileFlag = 1;
    ASSERT_EQ(gen_cam_ped_filename(&si), NO_ERROR);
    si.serialNumber = 99;
    EXPECT_EQ(gen_cam_ped_filename(&si), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(messages.text(), "Cannot open camera bad file \"" + config.file("bpix_99.dat") + "\"\r\n");
    EXPECT_EQ(si.badPixelTable.count, 0);
    EXPECT_EQ(si.badPixelTable.sections, nullptr);
}

// The slot prints the loader's full report and keeps no table.
TEST_F(GenSlot, FaultyFilePrintsTheLoadersReport) {
    config.write("bpix_1234.dat", "[a] 0 1 8 8 30\n1 1\n9 1\n");
    si.badPixelFileFlag = 1;
    EXPECT_EQ(gen_cam_ped_filename(&si), ERR_CB_FILE_INVALID);
    EXPECT_EQ(messages.text(), "Error reading bad pixel file \"" + config.file("bpix_1234.dat") +
                                   "\"\r\nNumber out of range.\nExpected 'coord x' an integer value in the range "
                                   "[0,7]\nError in line 3:\r\n  9 1\n");
    EXPECT_EQ(si.badPixelTable.count, 0);
}

// With no configuration directory, the call fails with ERR_INVALID_PARAM before any file is looked
// for.
TEST_F(GenSlot, WithoutConfigurationDirectoryThereIsNoTable) {
    ScopedEnv config_env("TQ_CONFIG_DIR", nullptr);
    ScopedEnv install_env("TQ_INSTALL_DIR", "");
    kelm::reset_dirs_for_test();
    si.badPixelFileFlag = 1;
    EXPECT_EQ(gen_cam_ped_filename(&si), ERR_INVALID_PARAM);
    EXPECT_EQ(messages.text(), "gen_cam_ped_filename: invalid config directory.\n");
    EXPECT_EQ(si.badPixelTable.count, 0);
}

// The list gives one section from the acquisition settings. Its size is divided by grabUnder: 1280
// / 2 = 640 and 1024 / 2 = 512. Its pixels are sorted with the repeat (40, 7) removed.
TEST_F(GenSlot, ListBuildsOneSectionOfTheGrabModeAndSetsTheFileFlag) {
    si.badPixels[0] = {40, 7};
    si.badPixels[1] = {3, 300};
    si.badPixels[2] = {40, 7};
    ASSERT_EQ(gen_cam_ped_filename(&si), NO_ERROR);
    EXPECT_EQ(table(), (std::vector<Section>{{3, 2, 640, 512, 29.97f, {{3, 300}, {40, 7}}}}));
    EXPECT_EQ(si.badPixelFileFlag, 1);
    // The flag now sends the next call to the file named after the serial number.
    EXPECT_EQ(gen_cam_ped_filename(&si), ERR_CANT_OPEN_FILE);
}

// A grabUnder of 0 counts as 1: the size stays 1280 × 1024 and the section records 1.
TEST_F(GenSlot, ListBeforeAcquisitionStartsCountsNoUnderSampling) {
    si.acq.grabUnder = 0;
    si.badPixels[0] = {1, 2};
    ASSERT_EQ(gen_cam_ped_filename(&si), NO_ERROR);
    EXPECT_EQ(table(), (std::vector<Section>{{3, 1, 1280, 1024, 29.97f, {{1, 2}}}}));
}

TEST_F(GenSlot, FullListOfFortyPairs) {
    // The x values run from kCalBadPixels down to 1, so sorting must reverse the whole list.
    for (int i = 0; i < kCalBadPixels; ++i) si.badPixels[i] = {static_cast<int16_t>(kCalBadPixels - i), 1};
    ASSERT_EQ(gen_cam_ped_filename(&si), NO_ERROR);
    ASSERT_EQ(si.badPixelTable.count, 1);
    const std::vector<Pixel> pixels = pixels_of(si.badPixelTable.sections[0].pixels);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kCalBadPixels));
    EXPECT_EQ(pixels.front(), (Pixel{1, 1}));
    EXPECT_EQ(pixels.back(), (Pixel{kCalBadPixels, 1}));
}

// With the flag cleared and no pixel in the list, the call succeeds and releases the table built
// before.
TEST_F(GenSlot, NoListAndNoFileReleasesThePreviousTable) {
    si.badPixels[0] = {1, 2};
    ASSERT_EQ(gen_cam_ped_filename(&si), NO_ERROR);
    si.badPixelFileFlag = 0;
    si.badPixels[0] = {-1, -1};
    EXPECT_EQ(gen_cam_ped_filename(&si), NO_ERROR);
    EXPECT_EQ(si.badPixelTable.count, 0);
    EXPECT_EQ(si.badPixelTable.sections, nullptr);
}

// The first call builds a table. With allocation failing, the second call returns ERR_NO_MEM and
// must not leave that earlier table behind.
TEST_F(GenSlot, OutOfMemoryLeavesNoTable) {
    si.badPixels[0] = {1, 2};
    ASSERT_EQ(gen_cam_ped_filename(&si), NO_ERROR);
    {
        FailingAllocation failing;
        EXPECT_EQ(gen_cam_ped_filename(&si), ERR_NO_MEM);
    }
    EXPECT_EQ(si.badPixelTable.count, 0);
    EXPECT_EQ(si.badPixelTable.sections, nullptr);
}

// A null slot is refused before anything is read.
TEST(GenCamPedFilename, NoSlot) { EXPECT_EQ(gen_cam_ped_filename(nullptr), ERR_SYS_INFO_NOT_AVAIL); }

}  // namespace

namespace {

// The example file shipped in examples/cal reads as documented.
TEST(BadPixelFileExample, ShippedExampleReads) {
    // The source path may be relative (compiler caches rewrite it): the
    // build names the examples folder.
    const std::string path = std::string(KELM_EXAMPLES_DIR) + "/cal/bpix_1234.dat";
    // The example file holds two sections and fits the full table without the heap.
    BadPixelSection sections[kBadPixelMaxSections]{};
    int32_t count = 0;
    char message[1024];
    ASSERT_EQ(bad_pixel_file_load(path.c_str(), sections, kBadPixelMaxSections, &count, message, sizeof message),
              NO_ERROR)
        << message;
    ASSERT_EQ(count, 2);
    // The loader keeps file order, so the first section is normalised here before comparing.
    bad_pixel_list_normalise(&sections[0].pixels);
    EXPECT_EQ(pixels_of(sections[0].pixels), (std::vector<Pixel>{{0, 0}, {17, 402}, {640, 511}, {902, 33},
                                                                   {1279, 1023}}));
    EXPECT_EQ(sections[1].sizeX, 640);
    EXPECT_EQ(sections[1].pixels.count, 3u);
    // Only the count sections the loader filled are freed; the other sections keep their zeroed,
    // empty lists.
    for (int32_t i = 0; i < count; ++i) BadPixelList_free(&sections[i].pixels);
}

}  // namespace
