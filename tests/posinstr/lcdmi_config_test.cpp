// The LCDMI configuration reader: every kind of line, each failing value
// with its detail text and line number, line ends, comments, and the
// report cut at the caller's capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "posinstr/drivers/lcdmi_config.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// A valid Channel line: ID 1, enabled, six more integer fields, scale factor 1.5 and label X; the
// bad cases either put it before any Version line or change one of its fields through value_line.
constexpr const char* kGood = "Channel 1 0 0 0 1 2 3 1.5 X\n";

// What one read gives back: the result code, the report with its header line stripped, and the
// record as far as the reader filled it.
struct Outcome {
    int32_t result;
    std::string message;
    LcdmiConfig config;
};

// Writes the text to a fresh file in a temporary directory and reads it with a message buffer of
// the given capacity. It then checks that the byte just past the capacity is untouched. For
// example, capacity 17 makes an 18-byte vector whose index 17 must still hold '@'. With capacity 0
// the buffer is never read as a string, so message stays empty.
Outcome read_text(const std::string& text, size_t capacity = 4096) {
    TempDir dir;
    const std::string path = dir.file("lcdmi.cfg");
    write_file(path, text);
    Outcome out{};
    // The buffer is filled with '@', not zeroed, so the string built below ends only at a
    // terminator the reader itself wrote.
    std::vector<char> message(capacity + 1, '@');  // one guard byte past the capacity
    out.result = lcdmi_read_config(path.c_str(), &out.config, message.data(), capacity);
    EXPECT_EQ(message[capacity], '@') << "written past the capacity";
    out.message = capacity > 0 ? std::string(message.data()) : std::string();
    // The detail only: the header names the scratch file.
    const size_t header = out.message.find("\"\r\n");
    // The header is stripped only when the report starts with it and its closing quote and CR LF
    // are found; the +3 skips those three characters. The open-failure text, or a report cut
    // inside the header, is kept whole.
    if (header != std::string::npos && out.message.rfind("Error reading LCDMI configuration file \"", 0) == 0)
        out.message = out.message.substr(header + 3);
    return out;
}

// One failing file: a name for the test, the file's text and the report expected after the header.
struct BadCase {
    const char* what;
    std::string text;
    std::string detail;  // the whole report after the header line
};

// Builds a Channel line from the good values with one field replaced, without a line end. Slot 0
// is the channel ID, 7 the scale factor and 8 the label. For example, value_line(8, "ABCDEFGHIJK")
// gives "Channel 1 0 0 0 1 2 3 1.5 ABCDEFGHIJK".
std::string value_line(int slot, const char* value) {
    std::vector<std::string> v = {"1", "0", "0", "0", "1", "2", "3", "1.5", "X"};
    v[static_cast<size_t>(slot)] = value;
    std::string line = "Channel";
    for (const std::string& s : v) line += " " + s;
    return line;
}

// The two lines of a number's detail are joined by a plain LF, while the line report after them
// uses CR LF. For example, range_detail("disabled", 0, 1) ends with "in the range [0,1]\n".
std::string range_detail(const char* label, int lo, int hi) {
    return std::string("Number out of range.\nExpected '") + label + "' an integer value in the range [" +
           std::to_string(lo) + "," + std::to_string(hi) + "]\n";
}

std::vector<BadCase> bad_cases() {
    const std::string v2 = "Version 2\n";
    std::vector<BadCase> cases = {
        {"channel before version", "# comment\n\n" + std::string(kGood),
         "The first non-comment line must be a Version statement.\r\nError in line 3:\r\n  " +
             std::string(kGood).substr(0, std::strlen(kGood) - 1) + "\r\n"},
        {"version 4", "Version 4\n",
         "This program requires a version 2 or 3 configuration file.\r\nError in line 1:\r\n  Version 4\r\n"},
        {"version 100", "Version 100\n", range_detail("version number", 0, 99) + "Error in line 1:\r\n  Version 100\r\n"},
        {"version missing", "Version\n",
         "Missing number.\nExpected 'version number' an integer value in the range [0,99]\nError in line 1:\r\n  Version\r\n"},
        {"line of 101 characters", v2 + "#" + std::string(99, 'x') + "\n",
         "Line longer than 100 characters\r\nError in line 2\r\n"},
        {"unknown token", v2 + "Speed 3\n", "Unrecognized token \"Speed\"\r\nError in line 2:\r\n  Speed 3\r\n"},
        {"unknown token cut at 40", v2 + std::string(50, 'K') + "\n",
         "Unrecognized token \"" + std::string(40, 'K') + "\"\r\nError in line 2:\r\n  " + std::string(50, 'K') +
             "\r\n"},
        {"avg channels 4", v2 + "AvgChannels 1 4\n",
         "Invalid channel number 4.\r\nError in line 2:\r\n  AvgChannels 1 4\r\n"},
        {"avg channels 0", v2 + "AvgChannels 0\n", "Invalid channel number 0.\r\nError in line 2:\r\n  AvgChannels 0\r\n"},
        {"avg channels 257", v2 + "AvgChannels 257\n",
         range_detail("average input option", 0, 256) + "Error in line 2:\r\n  AvgChannels 257\r\n"},
        {"diag opts 257", v2 + "DiagOpts 1 257\n",
         range_detail("diagnostic option", 0, 256) + "Error in line 2:\r\n  DiagOpts 1 257\r\n"},
        {"diag opts negative", v2 + "DiagOpts -1\n",
         range_detail("diagnostic option", 0, 256) + "Error in line 2:\r\n  DiagOpts -1\r\n"},
        {"scale factor 100", v2 + value_line(7, "100"),
         "Number out of range.\nExpected 'scale factor' a floating point value in the range"},
        {"label of 11 characters", v2 + value_line(8, "ABCDEFGHIJK"),
         "String longer than maximum of 10 characters.\nExpected label, a string of up to 10 characters\n"},
        {"label missing", v2 + "Channel 1 0 0 0 1 2 3 1.5",
         "Missing string.\nExpected label, a string of up to 10 characters\n"},
    };
    // Each integer value of a Channel line out of range, above and below.
    const struct {
        // The label used in the field's range message.
        const char* label;
        // The inclusive range the field accepts.
        int lo, hi;
    } ints[] = {{"channel ID", 1, 3},     {"disabled", 0, 1},   {"output type", 0, 1},
                {"polarity", 0, 1},       {"resolution", 0, 3}, {"filter cutoff frequency", 0, 7},
                {"nominal data rate", 0, 3}};
    // Only the first seven slots are integers. Each field gets one value just below and one just
    // above its range, 14 cases in all. For example, channel ID tries 0 and 4.
    for (int slot = 0; slot < 7; ++slot) {
        for (const int bad : {ints[slot].lo - 1, ints[slot].hi + 1}) {
            // The echoed line in the detail has no LF, while the file's line gets one.
            const std::string line = value_line(slot, std::to_string(bad).c_str());
            cases.push_back({ints[slot].label, v2 + line + "\n",
                             range_detail(ints[slot].label, ints[slot].lo, ints[slot].hi) + "Error in line 2:\r\n  " +
                                 line + "\r\n"});
        }
    }
    return cases;
}

class BadFile : public ::testing::TestWithParam<BadCase> {};

// The report is compared only up to the expected detail's length, and whatever follows must still
// end in CR LF.
TEST_P(BadFile, FailsWithItsDetailAndLine) {
    const BadCase& c = GetParam();
    // The default capacity of 4096 is large enough that no report here is cut.
    const Outcome out = read_text(c.text);
    EXPECT_EQ(out.result, ERR_LCDMI_CONFIG);
    // Cases whose line is long give only the detail's start.
    EXPECT_EQ(out.message.substr(0, c.detail.size()), c.detail);
    EXPECT_TRUE(out.message.ends_with("\r\n")) << out.message;
}

INSTANTIATE_TEST_SUITE_P(Lcdmi, BadFile, ::testing::ValuesIn(bad_cases()),
                         testing_support::named_by([](const BadCase& c) { return c.what; }));

// Keywords are read without regard to case ("channel", "DIAGOPTS"), a tab separates as a blank
// does, and blank, whitespace-only and indented comment lines are skipped. The closing comment is
// 99 characters long.
TEST(LcdmiConfig, ReadsEveryKindOfLineWithCommentsAndBothLineEnds) {
    const std::string lines[] = {"# LCDMI board", "", "   ", "Version 3", "  # indented comment",
                                 "channel 2 1 1 1 3 5 2 -2.5 Left", "Channel 3 0 0 1 1 4 1 0.25 Right",
                                 "Channel\t1 0 1 0 2 7 3 1 Main", "DIAGOPTS 1 2 33 256", "AvgChannels 1 3",
                                 "#" + std::string(98, '-')};
    // The same lines are read once with LF ends and once with CR LF ends; both must give the same
    // record.
    for (const char* end : {"\n", "\r\n"}) {
        std::string text;
        for (const std::string& l : lines) text += l + end;
        const Outcome out = read_text(text);
        ASSERT_EQ(out.result, NO_ERROR) << out.message;
        EXPECT_EQ(out.message, "");
        const LcdmiConfig& c = out.config;
        // Option n sets bit n-1: options 1 and 2 give 3, and 33 and 256 give nothing.
        EXPECT_EQ(c.diagOpts, 3u) << "options beyond 32 set nothing";
        EXPECT_EQ(c.avgChannels, 1);
        // The ID-2 line is disabled, so the ID-3 line is the first enabled one.
        EXPECT_EQ(c.primChanId, 3) << "the first enabled Channel line";
        // A channel is stored at its ID minus one.
        EXPECT_EQ(c.channel[1].chanId, 2);
        EXPECT_EQ(c.channel[1].disabled, 1);
        EXPECT_EQ(c.channel[1].outputType, 1);
        EXPECT_EQ(c.channel[1].polarity, 1);
        EXPECT_EQ(c.channel[1].resolution, 3);
        EXPECT_EQ(c.channel[1].filterCutoff, 5);
        EXPECT_EQ(c.channel[1].dataRate, 2);
        EXPECT_DOUBLE_EQ(c.channel[1].scaleFactor, -2.5);
        EXPECT_STREQ(c.channel[1].label, "Left");
        EXPECT_STREQ(c.channel[0].label, "Main");
        // AvgChannels 1 3 marks channels 1 and 3 as averaged and leaves channel 2 unmarked.
        EXPECT_EQ(c.channel[0].averaged, 1);
        EXPECT_EQ(c.channel[1].averaged, 0);
        EXPECT_EQ(c.channel[2].averaged, 1);
        // No line of the file sets a position, so every entry keeps LCDMI_NO_POSITION.
        for (const int32_t p : c.positions) EXPECT_EQ(p, LCDMI_NO_POSITION);
    }
}

// Options 33 to 256 are accepted but set no bit (no shift beyond the word).
TEST(LcdmiConfig, DiagOptsBeyondThirtyTwoSetNothing) {
    // Option 0 is accepted as well and sets no bit.
    Outcome out = read_text("Version 2\nDiagOpts 33 64 256 0\n");
    ASSERT_EQ(out.result, NO_ERROR);
    EXPECT_EQ(out.config.diagOpts, 0u);
    out = read_text("Version 2\nDiagOpts 32\n");
    // Option 32 sets the top bit, bit 31.
    EXPECT_EQ(out.config.diagOpts, 0x80000000u);
}

// Undeclared channels stay zero: enabled, scale factor 0; no Channel line
// leaves no primary channel. A line of 99 characters and its LF fits.
TEST(LcdmiConfig, UndeclaredChannelsAndTheLongestLine) {
    // A "#" and 98 y's make 99 characters, which with the LF is 100, the most a line may hold.
    const Outcome out = read_text("Version 2\n#" + std::string(98, 'y') + "\n");
    ASSERT_EQ(out.result, NO_ERROR) << out.message;
    EXPECT_EQ(out.config.primChanId, 0);
    EXPECT_EQ(out.config.channel[0].disabled, 0);
    EXPECT_EQ(out.config.channel[0].scaleFactor, 0.0);
}

TEST(LcdmiConfig, TheFirstFailingLineEndsTheRead) {
    const Outcome out = read_text("Version 2\nChannel 1 0 0 0 0 0 0 1 A\nBogus\nChannel 2 0 0 0 0 0 0 1 B\n");
    EXPECT_EQ(out.result, ERR_LCDMI_CONFIG);
    EXPECT_EQ(out.config.channel[0].chanId, 1);
    EXPECT_EQ(out.config.channel[1].chanId, 0) << "nothing read after the failing line";
}

TEST(LcdmiConfig, RefusalsWithoutAFileOrRecord) {
    LcdmiConfig config{};
    char message[200] = "stale";
    // An empty path and a null path are both refused before any open is tried.
    EXPECT_EQ(lcdmi_read_config("", &config, message, sizeof message), ERR_INVALID_PARAM);
    EXPECT_EQ(lcdmi_read_config(nullptr, &config, message, sizeof message), ERR_INVALID_PARAM);
    EXPECT_EQ(lcdmi_read_config("x.cfg", nullptr, message, sizeof message), ERR_INVALID_PARAM);
    // A file that cannot be opened gets a one-line report naming the path, with no header
    // stripped.
    EXPECT_EQ(lcdmi_read_config("/nonexistent/lcdmi.cfg", &config, message, sizeof message), ERR_CANT_OPEN_FILE);
    EXPECT_STREQ(message, "Cannot open LCDMI configuration file \"/nonexistent/lcdmi.cfg\"\r\n");
    // With no buffer and capacity 0 the code is still returned.
    EXPECT_EQ(lcdmi_read_config("/nonexistent/lcdmi.cfg", &config, nullptr, 0), ERR_CANT_OPEN_FILE);
}

// The report is cut at the caller's capacity, never overrun.
TEST(LcdmiConfig, TheReportIsCutAtTheCapacity) {
    // The 90 Z's form an unknown token, so the report holds a header, the quoted token and the
    // echoed line.
    const std::string text = "Version 2\n" + std::string(90, 'Z') + "\n";
    const Outcome whole = read_text(text);
    ASSERT_EQ(whole.result, ERR_LCDMI_CONFIG);
    for (const size_t capacity : {size_t{0}, size_t{1}, size_t{2}, size_t{17}, size_t{60}}) {
        const Outcome cut = read_text(text, capacity);
        EXPECT_EQ(cut.result, ERR_LCDMI_CONFIG);
        if (capacity > 0) {
            // The reader writes capacity-1 characters and a terminator. Capacity 1 gives an empty
            // string, and capacity 17 gives 16 characters.
            EXPECT_EQ(cut.message.size(), capacity - 1);
        }
    }
}

// The header line names the file.
TEST(LcdmiConfig, TheReportNamesTheFile) {
    TempDir dir;
    const std::string path = dir.file("named.cfg");
    write_file(path, "Version 5\n");
    LcdmiConfig config{};
    char message[400];
    ASSERT_EQ(lcdmi_read_config(path.c_str(), &config, message, sizeof message), ERR_LCDMI_CONFIG);
    // Version 5 is refused, and the whole report, header included, must start with the header
    // naming the scratch path.
    EXPECT_EQ(std::string(message).rfind("Error reading LCDMI configuration file \"" + path + "\"\r\n", 0), 0u);
}

}  // namespace

namespace {

// The example files shipped in examples/lcdmi read as their comments say.
TEST(LcdmiConfig, ShippedExamplesRead) {
    // The macro is a string literal joined at compile time with "/lcdmi/".
    const std::string dir = KELM_EXAMPLES_DIR "/lcdmi/";
    LcdmiConfig config{};
    char message[1024];
    ASSERT_EQ(lcdmi_read_config((dir + "single_axis.cfg").c_str(), &config, message, sizeof message), NO_ERROR)
        << message;
    EXPECT_EQ(config.primChanId, 1);
    EXPECT_EQ(config.avgChannels, 0);
    // DiagOpts 1 in that file sets bit 0.
    EXPECT_EQ(config.diagOpts, 1u);
    EXPECT_STREQ(config.channel[0].label, "Z-axis");

    // The same record is read into again for the second file.
    ASSERT_EQ(lcdmi_read_config((dir + "averaged_pair.cfg").c_str(), &config, message, sizeof message), NO_ERROR)
        << message;
    EXPECT_EQ(config.avgChannels, 1);
    EXPECT_EQ(config.channel[0].averaged + config.channel[1].averaged + config.channel[2].averaged, 2);
    // 3 is options 1 and 2 together.
    EXPECT_EQ(config.diagOpts, 3u);
    EXPECT_DOUBLE_EQ(config.channel[1].scaleFactor, -1.0);
}

}  // namespace
