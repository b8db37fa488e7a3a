// mapinfo end to end: the real program on files written by the library, its
// report on standard output, its exit codes and messages on standard error,
// and its pictures read back with libpng.
#include <gtest/gtest.h>

#if !defined(__clang__)  // clang has no such warning
#pragma GCC diagnostic ignored "-Wrestrict"  // GCC 12 bug 105329 in string concatenation
#endif

#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/mapinfo/bitmap_font.h"
#include "convert/mapinfo/colour_map.h"
#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "errors/err_codes.h"
#include "kelm/version.h"
#include "platform/file.h"
#include "sample_set.h"
#include "support/test_support.h"

namespace {

using mapinfo::colour_at;
using mapinfo::Rgb;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// The exit code is -1 when WIFEXITED reports that the program did not end through a normal exit,
// for example when it was killed by a signal.
struct RunResult {
    int exit_code;
    std::string out;
    std::string err;
};

// A picture read back with libpng's simplified interface.
struct Png {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
    // Returns a copy of one pixel's channel bytes, indexed (y * width + x) * channels; this
    // assumes packed rows with no padding, which read_png requests by passing stride 0.
    std::vector<uint8_t> at(int x, int y) const {
        const auto* p = &pixels[(size_t(y) * width + x) * channels];
        return {p, p + channels};
    }
};

// On an open failure it returns a Png with width 0, and on a decode failure it resets to one, so
// the callers' size assertions catch either. The format is set after begin_read and before
// PNG_IMAGE_SIZE because the buffer size depends on it. libpng converts whatever the file stores
// to grey or RGB.
Png read_png(const std::string& path, bool grey) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png png;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
    image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    png.channels = grey ? 1 : 3;
    png.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.pixels.data(), 0, nullptr)) png = {};
    return png;
}

// Puts a colour into the same vector form that Png::at returns, so pixels compare directly against
// the map's colours.
std::vector<uint8_t> rgb(Rgb c) { return {c.r, c.g, c.b}; }

// A known set: 2 frames of 4 x 3 intensities and 4 x 3 phase values with a
// peak, a valley and a point without data at chosen places.
constexpr int32_t kPhase[12] = {100, 250, 300, 150,          //
                                -50, PHASE_NO_DATA, 400, 0,  //
                                200, 2147483647, 50, 100};
// Values are stored row by row, 4 per row. Frame 0 runs from 10 to 120. Frame 1 is 1000 everywhere
// except 3000 at column 1, row 1 and 2000 at column 2, row 1, which
// FramePictureIsGreyBetweenTheFramesExtremes checks.
constexpr uint16_t kFrames[24] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120,  //
                                  1000, 1000, 1000, 1000, 1000, 3000, 2000, 1000, 1000, 1000, 1000, 1000};

// Each test gets a fresh TempDir holding the known set, written by the library both as binary and
// as ASCII, so the program's output can be compared with the library's own files.
class Mapinfo : public ::testing::Test {
protected:
    void SetUp() override {
        SampleSet set({2, 4, 3, true, true, 5});
        std::copy(std::begin(kPhase), std::end(kPhase), set.phase.matrix);
        std::copy(std::begin(kFrames), std::end(kFrames), set.intens.matrix);
        // Header format 2 is what the report's kind line names, "header format 2 (834-byte
        // header)".
        set.record.l11_1 = 2;  // header format 2
        input = dir.file("known.dat");
        // An ASSERT in SetUp stops the test before any run when the library cannot write the
        // input.
        ASSERT_EQ(datafile_write_binary(input.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);
        ascii = dir.file("known.asc");
        ASSERT_EQ(datafile_write_ascii(ascii.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);
    }

    // Each argument is wrapped in single quotes so that paths survive the shell. Standard output
    // and standard error go to files in the temp dir, which are overwritten on every run and read
    // back afterwards.
    RunResult run(const std::vector<std::string>& args) {
        std::string command = "'" MAPINFO_PATH "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + dir.file("stdout") + "' 2>'" + dir.file("stderr") + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir.file("stdout")),
                read_file(dir.file("stderr"))};
    }

    TempDir dir;
    std::string input;
    std::string ascii;
};

// The statistics follow from kPhase. The peak is 400 at index 6, column 2, row 1. The valley is
// -50 at index 4, column 0, row 1. PHASE_NO_DATA and 2147483647 are both left out, which leaves 10
// points summing to 1500 and a mean of 150.000. PV is 400 - (-50) = 450.
const char* const kReport =
    "kind        binary data file, header format 2 (834-byte header)\n"
    "intensity   2 frames of 4 x 3 at (0, 0), aux 0\n"
    "phase       4 x 3 at (0, 0)\n"
    "ident\n"
    "  l2_1       3\n"
    "  l2_2       1\n"
    "  l2_3       0\n"
    "  l2_4       -2\n"
    "  l2_5       \"Generated sample\"\n"
    "record\n"
    "  l8_8       123456\n"
    "  l5_1       \"Made-up measurement of a flat test surface\"\n"
    "  l8_1       7\n"
    "  l8_2       0.6328\n"
    "  l8_3       1.5\n"
    "  l8_4       -2.25\n"
    "  l8_5       1e-06\n"
    "  l8_6       3.14159\n"
    "  l8_7       0\n"
    "  l10_1      1\n"
    "  l10_2      2\n"
    "  l10_3      3\n"
    "  l10_5      5\n"
    "  l10_4      4\n"
    "  l13_2      250000\n"
    "  l10_6      6\n"
    "  l10_7      0.5\n"
    "  l10_9      100000\n"
    "  l10_10     -100000\n"
    "  l11_1      2\n"
    "  l11_3      70000\n"
    "  l11_4      4\n"
    "  l11_5      0.25\n"
    "  l11_6      6\n"
    "  l11_8      8\n"
    "  l9_1       10\n"
    "  l9_2       20\n"
    "  l9_3       30\n"
    "  l9_4       40\n"
    "  l9_5       50\n"
    "  l9_6       60\n"
    "  l9_7       \"objective\"\n"
    "  l7_1       \"sample comment\"\n"
    "  l11_9      9\n"
    "  l11_2      2\n"
    "  l12_1      1\n"
    "  l6_1       \"gen_ascii\"\n"
    "  l13_1      0.001\n"
    "  l11_7      7\n"
    "  l10_8      12.75\n"
    "  l12_2      \"part 0042\"\n"
    "  l14_1      \"v2\"\n"
    "  l9_5_wide  0\n"
    "  reserved   0 non-zero bytes\n"
    "phase statistics\n"
    "  peak         400 at (2, 1)\n"
    "  valley       -50 at (0, 1)\n"
    "  PV           450\n"
    "  mean         150.000\n"
    "  valid points 10 of 12\n";

// The option may come before or after the file, and both file kinds give the same report apart
// from the kind line.
TEST_F(Mapinfo, ReportsHeaderAndStatisticsOfBothKinds) {
    const RunResult r = run({"--raw", input});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "file        " + input + "\n" + kReport);
    EXPECT_EQ(r.err, "");

    // The same set as an ASCII file: the same report but for the kind line.
    const RunResult a = run({ascii, "--raw"});
    EXPECT_EQ(a.exit_code, 0) << a.err;
    std::string expected = "file        " + ascii + "\n" + kReport;
    // Swaps only the kind text, so every other line of the ASCII report must equal the binary one.
    expected.replace(expected.find("binary data file, header format 2 (834-byte header)"),
                     std::string_view("binary data file, header format 2 (834-byte header)").size(),
                     "ASCII data file, format 2");
    EXPECT_EQ(a.out, expected);
}

// Without --raw the fields are grouped by ASCII line with a meaning column, while the lines before
// ident and the statistics tail stay the same as in the raw report.
TEST_F(Mapinfo, ListsTheHeaderFieldsInAsciiLineOrderWithTheirMeaning) {
    const RunResult r = run({input});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string& out = r.out;
    // The same lines before and after the fields as the raw list.
    const std::string raw(kReport);
    // rfind with position 0 can only match at the start, so this checks that the output begins
    // with the file line and the raw prefix.
    EXPECT_EQ(out.rfind("file        " + input + "\n" + raw.substr(0, raw.find("ident\n")), 0), 0u) << out;
    EXPECT_TRUE(out.ends_with(raw.substr(raw.find("phase statistics\n")))) << out;
    // Line by line as the ASCII file has them, each named field once.
    const char* const in_order[] = {
        "  line 2   l2_1       3                        identification number\n",
        "           l2_5       \"Generated sample\"       identification text\n",
        "  line 5   l5_1       \"Made-up measurement of a flat test surface\" text\n",
        "  line 8   l8_1       7                        carried number\n",
        "           l8_2       0.6328                   carried real\n",
        "           l8_8       123456                   carried number\n",
        "  line 9   l9_1       10                       carried number\n",
        "           l9_5       50                       line 9 value 5, its low 16 bits\n",
        "           l9_5_wide  0                        line 9 value 5 whole, when above 65535 (else 0)\n",
        "           l9_7       \"objective\"              text\n",
        "  line 10  l10_1      1                        carried number\n",
        "           l10_4      4                        carried number\n",
        "           l10_5      5                        carried number\n",
        "  line 11  l11_1      2                        2 or more: binary header format 2\n",
        "  line 13  l13_1      0.001                    carried real\n",
        "           l13_2      250000                   carried real\n",
        "  line 14  l14_1      \"v2\"                     text\n",
        "phase statistics\n",
    };
    // Each search starts where the previous line was found, so the listed lines must appear in
    // this order.
    size_t at = 0;
    for (const char* line : in_order) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << out;
        at = found;
    }
    // No field whose name contains "res_" may appear in the listing.
    EXPECT_EQ(out.find("res_"), std::string::npos);
}

// The converted file must be byte-identical to what the library's ASCII writer produced in SetUp,
// and the only message is the "wrote" line on standard error.
TEST_F(Mapinfo, ConvertsBinaryToAscii) {
    const std::string out = dir.file("back.asc");
    const RunResult r = run({input, "--to-ascii", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "mapinfo: wrote \"" + out + "\"\n");
    EXPECT_EQ(read_file(out), read_file(ascii));
}

TEST_F(Mapinfo, PhasePictureHasTheMapColoursAndAColourBar) {
    const std::string out = dir.file("phase.png");
    const RunResult r = run({input, "--png", out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Each point 128 pixels square, gap, bar, gap, labels ("valley -50" the
    // widest: 10 characters of 6 x 2 pixels but the last one's gap).
    constexpr int kLabelsX = 4 * 128 + 8 + 16 + 4;
    // kLabelsX is 512 + 8 + 16 + 4 = 540. The label column is 118 pixels wide, the width of
    // "valley -50": 10 glyphs of 6 columns less the last gap, 59 columns, doubled to 118. That
    // makes the picture 658 x 384.
    EXPECT_EQ(r.err, "mapinfo: wrote \"" + out + "\" (" + std::to_string(kLabelsX + 118) + " x 384 pixels)\n");
    const Png png = read_png(out, false);
    ASSERT_EQ(png.width, kLabelsX + 118);
    ASSERT_EQ(png.height, 3 * 128);
    // Samples the centre of each 128-pixel point square.
    auto point = [&](int col, int row) { return png.at(col * 128 + 64, row * 128 + 64); };
    EXPECT_EQ(point(2, 1), rgb(colour_at(1.0)));   // peak
    EXPECT_EQ(point(0, 1), rgb(colour_at(0.0)));   // valley
    EXPECT_EQ(point(1, 1), rgb(mapinfo::kNoDataColour));
    EXPECT_EQ(point(1, 2), rgb(mapinfo::kNoDataColour));  // the largest marker value too
    // Colours are scaled from valley to peak: (100 - (-50)) / 450 = 150/450.
    EXPECT_EQ(point(0, 0), rgb(colour_at(150.0 / 450)));
    EXPECT_EQ(png.at(512 + 3, 100), std::vector<uint8_t>({255, 255, 255}));  // the gap
    // The bar spans x 520 to 535, after the 512 points and an 8-pixel gap, so 530 lies inside it.
    EXPECT_EQ(png.at(530, 0), rgb(colour_at(1.0)));                           // bar top: peak
    EXPECT_EQ(png.at(530, 383), rgb(colour_at(0.0)));                         // bar bottom: valley
    // Beside the bar: the peak at the top, the unit in the middle, the
    // valley at the bottom, in the built-in font at twice its size.
    mapinfo::Image labels{png.width, png.height, 3, std::vector<uint8_t>(size_t(png.width) * png.height * 3, 255)};
    mapinfo::draw_text(labels, kLabelsX, 0, "peak 400", 2, {0, 0, 0});
    mapinfo::draw_text(labels, kLabelsX, (384 - 14) / 2, "counts", 2, {0, 0, 0});
    mapinfo::draw_text(labels, kLabelsX, 384 - 14, "valley -50", 2, {0, 0, 0});
    int differing = 0;
    int black = 0;
    // The comparison starts at x 536, just past the bar, so the whole label area must match the
    // reference exactly.
    for (int y = 0; y < png.height; ++y)
        for (int x = kLabelsX - 4; x < png.width; ++x) {
            differing += png.at(x, y) != std::vector<uint8_t>(labels.at(x, y), labels.at(x, y) + 3);
            black += png.at(x, y) == std::vector<uint8_t>({0, 0, 0});
        }
    EXPECT_EQ(differing, 0);
    // The black count shows that text was actually drawn, because a draw_text that drew nothing
    // would leave both images white and still match.
    EXPECT_GT(black, 200);
}

// A glyph advances 6 columns at scale 1 with the last gap dropped: "1" is 5 wide, and "-1" at
// scale 2 is (12 - 1) * 2 = 22.
TEST(BitmapFont, DrawsGlyphsAtTheirScaleAndSkipsWhatItHasNoGlyphFor) {
    mapinfo::Image image{20, 10, 3, std::vector<uint8_t>(20 * 10 * 3, 255)};
    EXPECT_EQ(mapinfo::text_width("1", 1), 5);
    EXPECT_EQ(mapinfo::text_width("-1", 2), 22);
    EXPECT_EQ(mapinfo::text_height(2), 14);
    // '1' at scale 1: its stem is column 2 of rows 0-6, its foot row 6.
    mapinfo::draw_text(image, 0, 0, "?1", 1, {0, 0, 0});
    std::string drawn;
    for (int y = 0; y < 7; ++y) {
        for (int x = 6; x < 11; ++x) drawn += image.at(x, y)[0] == 0 ? '#' : '.';
        drawn += '\n';
    }
    EXPECT_EQ(drawn, "..#..\n.##..\n..#..\n..#..\n..#..\n..#..\n.###.\n");
    for (int x = 0; x < 6; ++x) EXPECT_EQ(image.at(x, 3)[0], 255) << x;  // no glyph for '?'
    // Drawing past the edges leaves them out.
    mapinfo::draw_text(image, 18, 8, "77", 3, {0, 0, 0});  // the top bar of a 7
    EXPECT_EQ(image.at(19, 9)[0], 0);
}

// The frame picture has no colour bar, so it is exactly 4 x 3 points of 128 pixels. Grey is scaled
// between the frame's own minimum and maximum: (2000 - 1000) / 2000 * 255 = 127.5, expected as
// 128.
TEST_F(Mapinfo, FramePictureIsGreyBetweenTheFramesExtremes) {
    const std::string out = dir.file("frame.png");
    ASSERT_EQ(run({input, "--frame", "1", "--png", out}).exit_code, 0);
    const Png png = read_png(out, true);
    ASSERT_EQ(png.width, 512);
    ASSERT_EQ(png.height, 384);
    auto grey = [&](int col, int row) { return int{png.at(col * 128 + 64, row * 128 + 64)[0]}; };
    EXPECT_EQ(grey(1, 1), 255);  // 3000, the frame's largest
    EXPECT_EQ(grey(0, 0), 0);    // 1000, its smallest
    EXPECT_EQ(grey(2, 1), 128);  // 2000, half way
    // -f lets the second run replace the first picture. In frame 0 the largest value, 120, is the
    // last point, column 3, row 2, so that point is white.
    ASSERT_EQ(run({input, "--frame", "0", "--png", out, "-f"}).exit_code, 0);
    EXPECT_EQ(int{read_png(out, true).at(3 * 128 + 64, 2 * 128 + 64)[0]}, 255);  // 120 in frame 0
}

// Exit codes are 1 for usage, 2 for a missing or directory input, 3 for an existing output without
// -f, 4 for a read error, 5 for an unwritable output and 6 for nothing to draw. After every case,
// including those with -f, the existing picture must still hold "keep me".
TEST_F(Mapinfo, FailuresGiveTheirExitCodeAndLeaveOutputsAlone) {
    const std::string png = dir.file("p.png");
    const std::string junk = dir.file("junk.dat");
    write_file(junk, "not a data file at all\n");
    std::string cut = read_file(input);
    // 900 bytes keeps the 834-byte header but cuts into the values, so the reader runs out early.
    cut.resize(900);
    const std::string truncated = dir.file("cut.dat");
    write_file(truncated, cut);
    write_file(png, "keep me");
    SampleSet no_phase({1, 2, 2, true, false, 3});
    const std::string intens_only = dir.file("intens.dat");
    ASSERT_EQ(datafile_write_binary(intens_only.c_str(), &no_phase.ident, &no_phase.record, &no_phase.intens, nullptr),
              NO_ERROR);

    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, 1, "Usage:  mapinfo [options] file"},
        {{input, "--frame", "1"}, 1, "Usage:"},
        {{input, "--frame", "x", "--png", png}, 1, "mapinfo: --frame takes a frame number from 0, not x\n\nUsage:"},
        {{input, "--bogus"}, 1, "mapinfo: unknown option --bogus\n\nUsage:"},
        {{input, "--png"}, 1, "mapinfo: option --png needs a value\n\nUsage:"},
        {{input, ascii}, 1, "mapinfo: one file at a time (" + input + " and " + ascii + ")\n\nUsage:"},
        {{dir.file("none.dat")}, 2, "does not exist"},
        {{input, "--png", png}, 3, "\"" + png + "\" already exists (-f replaces it)"},
        {{junk}, 4, "ERR_NOT_A_DATA_FILE"},
        {{truncated}, 4, "ERR_PREMATURE_EOF"},
        {{intens_only, "--png", png, "-f"}, 6, "has no phase values to draw"},
        {{input, "--frame", "2", "--png", png, "-f"}, 6, "has no intensity frame 2 (it has 2)"},
        {{input, "--png", dir.file("no/such/folder.png")}, 5, "ERR_CANT_CREATE_FILE\n\tNo such file or directory\n"},
        {{dir.path()}, 2, "mapinfo: \"" + dir.path() + "\" is a directory\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(read_file(png), "keep me");
    }
    // No temporary file is left behind.
    const auto names = plat::list_dir(dir.path().c_str());
    ASSERT_TRUE(names);
    for (const std::string& name : *names)
        EXPECT_EQ(name.find(".part-"), std::string::npos) << name;
}

TEST_F(Mapinfo, ABadValueOfAnAsciiFileIsFoundOnItsRealLine) {
    // known.asc: 14 header lines, "#", 24 intensity values on lines 16-18,
    // "#", 12 phase values on lines 20-21, "#".
    std::vector<std::string> lines;
    const std::string text = read_file(ascii);
    // Splits at each '\n' and keeps it, so each entry holds its own "\r\n" ending and the pieces
    // rejoin byte for byte.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end + 1 - start));
    ASSERT_EQ(lines.size(), 22u);
    ASSERT_EQ(lines[18], "#\r\n");
    const auto with_line = [&](size_t line, const std::string& replacement, size_t keep = 22) {
        std::string bytes;
        for (size_t i = 0; i < keep; ++i) bytes += i + 1 == line ? replacement : lines[i];
        return bytes;
    };
    struct Case {
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {with_line(21, "7x 100 \r\n"), "\tline 21: \"7x\" is no phase value (value 11 of 12)\n"},
        {with_line(17, "1 2 3 4 5 6 7 8 70000 10\r\n"), "\tline 17: \"70000\" is no intensity value (value 19 of 24)\n"},
        {with_line(16, "1 2 +3 0x4 5 6 7 8 9 10\r\n"), "\tline 16: \"0x4\" is no intensity value (value 4 of 24)\n"},
        {with_line(0, "", 17), "\tthe file ends at line 17, after 20 of 24 intensity values\n"},
        {with_line(0, "", 20), "\tthe file ends at line 20, after 10 of 12 phase values\n"},
    };
    const std::string bad = dir.file("bad.asc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        write_file(bad, c.bytes);
        const RunResult r = run({bad});
        EXPECT_EQ(r.exit_code, 4);
        // The reader's own lines come first, unchanged.
        EXPECT_EQ(r.err, "-***- Error in Line 14 -***-\nmapinfo: there was an error reading the file \"" + bad +
                             "\"\n\tERR_CANT_READ_FILE\n" + c.reason);
    }
}

// Help and version must print to standard output with nothing on standard error. The help text
// must begin with the usage line and list exit codes 5 and 6.
TEST_F(Mapinfo, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "-h"}) {
        const RunResult help = run({option});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.out.rfind("\nUsage:  mapinfo [options] file\n", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("5 an output cannot be written, 6 no phase values or no such frame to draw"),
                  std::string::npos);
        EXPECT_EQ(help.err, "");
    }
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "mapinfo (Kelm library) " KELM_VERSION_STRING "\n");
    EXPECT_EQ(version.err, "");
}

// Lightness uses the Rec. 709 luma weights and must strictly rise from each stop to the next.
// Out-of-range input clamps to the end stops, NaN gives the first stop, and 0.5 must land on stop
// size / 2.
TEST(ColourMap, LightnessRisesFromStopToStop) {
    const auto stops = mapinfo::colour_map_stops();
    ASSERT_GE(stops.size(), 2u);
    auto lightness = [](Rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; };
    for (size_t i = 1; i < stops.size(); ++i) EXPECT_GT(lightness(stops[i]), lightness(stops[i - 1])) << i;
    EXPECT_EQ(colour_at(0.0), stops.front());
    EXPECT_EQ(colour_at(1.0), stops.back());
    EXPECT_EQ(colour_at(-3.0), stops.front());
    EXPECT_EQ(colour_at(7.0), stops.back());
    EXPECT_EQ(colour_at(NAN), stops.front());
    EXPECT_EQ(colour_at(0.5), stops[stops.size() / 2]);
}

// Samples 1001 evenly spaced positions from 0 to 1, and each colour must be more than 150 apart
// from the no-data colour in straight RGB distance.
TEST(ColourMap, NoDataColourStandsApartFromEveryMapColour) {
    for (int i = 0; i <= 1000; ++i) {
        const Rgb c = colour_at(i / 1000.0);
        const Rgb n = mapinfo::kNoDataColour;
        const double distance = std::hypot(c.r - n.r, c.g - n.g, c.b - n.b);
        EXPECT_GT(distance, 150.0) << i;
    }
}

}  // namespace
