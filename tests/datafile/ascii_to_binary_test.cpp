// The streaming conversion, with one thread and with two: the bytes of
// reading the whole file and writing it, whatever the text around the
// split; the reader's error wherever the fault is.
#include "datafile/ascii_to_binary.h"

#include <gtest/gtest.h>

// GCC 12 reports a false overlap in std::string concatenation (its bug
// 105329).
#if !defined(__clang__)  // clang has no such warning
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_file.h"
#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "datafile/value_parser.h"
#include "errors/err_codes.h"
#include "platform/replace_file.h"
#include "support/test_support.h"

namespace {

using kelm::datafile::ConversionOptions;
using kelm::datafile::ValueParser;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// A format-2 file of `frames` x 40 x 30 intensities and 40 x 30 phase values,
// with the whitespace given.
std::string data_file(int frames, const std::string& gap, uint32_t seed) {
    std::mt19937 random(seed);
    AsciiFile f = AsciiFile::valid();
    f.header[2] = "5 6 40 30 " + std::to_string(frames) + " 7";
    f.header[3] = "8 9 40 30";
    f.body = "#\n";
    for (int i = 0; i < frames * 1200; ++i) f.body += std::to_string(random() % 65536) + gap;
    f.body += "\n#\n";
    for (int i = 0; i < 1200; ++i) f.body += std::to_string(static_cast<int32_t>(random())) + gap;
    f.body += "\n#\n";
    return f.text();
}

// The ways of converting: one thread; two sharing the blocks as for large
// files; two sharing them in small pieces, so that a small file is read
// from both ends of a block, with each thread getting ahead in turn.
using Ahead = kelm::datafile::SplitOptions::Ahead;
struct Way {
    const char* name;
    ConversionOptions options;
};
const Way kWays[] = {
    {"one thread", {1, 0, {}}},
    {"two threads", {2, 0, {}}},
    {"two threads in small pieces", {2, 0, {16, 256, Ahead::Either}}},
    {"two threads, the first ahead", {2, 0, {16, 256, Ahead::First}}},
    {"two threads, the second ahead", {2, 0, {16, 256, Ahead::Second}}},
};

class Conversion : public ::testing::Test {
protected:
    // The binary file by the library's reader and writer, or the error.
    std::string expected(const std::string& text, int32_t& error) {
        write_file(dir.file("in.asc"), text);
        datafile_ident ident{};
        datafile_record record{};
        intens_matrix intens{};
        phase_matrix phase{};
        testing_support::CaptureMessages quiet;
        error = datafile_read_ascii(dir.file("in.asc").c_str(), &ident, &record, &intens, &phase);
        if (error != NO_ERROR) return {};
        const std::string path = dir.file("expected.dat");
        EXPECT_EQ(datafile_write_binary(path.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
        intens_matrix_free(&intens);
        phase_matrix_free(&phase);
        return read_file(path);
    }

    kelm::datafile::ConversionResult convert(const ConversionOptions& options, std::string& bytes) {
        plat::FileReplacement out;
        EXPECT_EQ(out.open(dir.file("out.dat").c_str(), plat::FileReplacement::Mode::Binary), 0);
        testing_support::CaptureMessages quiet;
        const auto result = kelm::datafile::convert_ascii_to_binary(dir.file("in.asc").c_str(),
                                                                    {out.stream(), out.descriptor(), true}, options);
        EXPECT_EQ(out.commit(), 0);
        bytes = read_file(dir.file("out.dat"));
        return result;
    }

    // Every way gives the reader's result and the writer's bytes.
    void expect_as_reader_and_writer(const std::string& text, const std::string& what) {
        int32_t error = NO_ERROR;
        const std::string want = expected(text, error);
        for (const Way& way : kWays) {
            std::string bytes;
            const auto result = convert(way.options, bytes);
            EXPECT_EQ(result.read_error, error) << what << ", " << way.name;
            if (error == NO_ERROR) {
                EXPECT_EQ(result.write_error, NO_ERROR) << what;
                EXPECT_TRUE(bytes == want) << what << ", " << way.name;
            }
        }
    }

    TempDir dir;
};

TEST_F(Conversion, TwoThreadsWriteTheSameBytesAsOne) {
    for (const std::string& gap : std::vector<std::string>{" ", "\n", " \t ", std::string(90, ' ')}) {
        for (const int frames : {1, 2, 5}) expect_as_reader_and_writer(data_file(frames, gap, frames), "plain");
    }
}

// A thread done with its own block takes pieces from the back of the
// other's, and the values land where one thread puts them.
TEST_F(Conversion, ThreadsAheadTakePiecesOfTheOtherBlock) {
    for (const int frames : {1, 8}) {
        int32_t error = NO_ERROR;
        const std::string want = expected(data_file(frames, " ", 21), error);
        ASSERT_EQ(error, NO_ERROR);
        for (const Way& way : {kWays[3], kWays[4]}) {
            std::string bytes;
            const auto result = convert(way.options, bytes);
            ASSERT_EQ(result.read_error, NO_ERROR) << way.name;
            EXPECT_TRUE(bytes == want) << frames << " frames, " << way.name;
            const bool first = way.options.split.ahead == Ahead::First;
            EXPECT_GT(first ? result.pieces.phase : result.pieces.intens, 0u) << frames << " frames, " << way.name;
            EXPECT_EQ(first ? result.pieces.intens : result.pieces.phase, 0u) << frames << " frames, " << way.name;
        }
    }
}

TEST_F(Conversion, TextThatIsNotPlainIsReadByOneThreadAlike) {
    std::string text = data_file(3, " ", 9);
    // A '+' early in the intensity block: the first half is not plain.
    text.insert(text.find("#\r\n") + 3, "+");
    expect_as_reader_and_writer(text, "plus sign");
    // Leading zeros and a negative zero among the intensities.
    text = data_file(3, " ", 10);
    text.insert(text.find("#\r\n") + 3, "00000000000000000000007 -0 ");
    expect_as_reader_and_writer(text, "long digit runs");
    // Late in the intensity block, in the second thread's part; and a '+'
    // among the phase values.
    text = data_file(3, " ", 11);
    const size_t separator = text.find("#\r\n", text.find("#\r\n") + 3);
    text.insert(text.rfind(' ', separator - 40) + 1, "+");
    expect_as_reader_and_writer(text, "plus sign in the second part");
    text.insert(text.find("#\r\n", separator) + 3, "+");
    expect_as_reader_and_writer(text, "plus sign among the phase values");
}

// The reader takes any short line between the blocks and as many numbers
// before it as there are: where the two threads' parts do not meet, one
// thread reads again and the result is the reader's.
TEST_F(Conversion, BlocksThatDoNotSplitWhereExpectedAreReadAlike) {
    const std::string good = data_file(4, " ", 12);
    const size_t first = good.find("#\r\n") + 3;
    const size_t separator = good.find("#\r\n", first);
    std::string text = good;
    text.replace(separator, 1, "x");
    expect_as_reader_and_writer(text, "separator without '#'");
    // More numbers than intensity values before the separator: the extra
    // ones are read as the separator line and phase values.
    text = good;
    text.insert(separator, "1 2 3 4 5 6 7 ");
    expect_as_reader_and_writer(text, "numbers to spare");
    // No closing line after the phase values.
    text = good.substr(0, good.rfind("#"));
    expect_as_reader_and_writer(text, "no closing line");
    // Phase values with '#' after them on the last line.
    text = good + "# a comment\r\n";
    expect_as_reader_and_writer(text, "two closing lines");
}

TEST_F(Conversion, FaultsInEitherHalfAreTheReadersFaults) {
    const std::string good = data_file(4, " ", 4);
    const size_t values = good.find("#\r\n") + 3;
    for (const double at : {0.1, 0.45, 0.55, 0.9, 0.99}) {
        std::string text = good;
        size_t pos = values + static_cast<size_t>(static_cast<double>(good.size() - values) * at);
        pos = text.find(' ', pos) + 1;
        text.insert(pos, "x ");
        expect_as_reader_and_writer(text, "garbage at " + std::to_string(at));
        text = good;
        text.insert(pos, "70000 ");
        expect_as_reader_and_writer(text, "out of range at " + std::to_string(at));
    }
    // One intensity value too few: the separator is read as a value.
    std::string text = good;
    text.erase(values, text.find(' ', values) + 1 - values);
    expect_as_reader_and_writer(text, "one value too few");
}

// Values at every boundary, written every way the format allows, in blocks
// larger than the output buffer and split between the threads: on every
// parser path, with one thread and two, the data after the header is each
// value in big-endian order, and the library reader gives the same values.
class BoundaryValues : public Conversion {
protected:
    void TearDown() override {
        kelm::datafile::use_value_parser(kelm::datafile::available_value_parsers().back());
    }

    struct Written {
        const char* text;
        int64_t value;
    };
    static constexpr Written kIntensities[] = {
        {"0", 0},        {"65535", 65535}, {"00065535", 65535}, {"0000000000000000000000000042", 42},
        {"-0", 0},       {"+7", 7},        {"40000", 40000},    {"1", 1},
        {"000000000", 0}};
    static constexpr Written kPhases[] = {
        {"-2147483648", INT32_MIN},          {"2147483647", INT32_MAX}, {"0", 0},      {"-0", 0},
        {"-0000000000002147483648", INT32_MIN}, {"2147483640", 2147483640}, {"00000123", 123}, {"-1", -1},
        {"-9999999", -9999999},              {"+2147483647", INT32_MAX}, {"99999999", 99999999}};

    static std::string gap(size_t i) {
        static const char* const kGaps[] = {" ", "\t", "  \t ", "\r\n", " \r\n", "\t\t\t\t", "\n", " \n\n "};
        return kGaps[(i * 7 + i / 5) % std::size(kGaps)];
    }

    // Only the texts of at most eight characters without '+': the numbers
    // that the vector paths convert several at a time.
    template <size_t N>
    static std::vector<Written> choose(const Written (&all)[N], bool short_only) {
        std::vector<Written> chosen;
        for (const Written& w : all)
            if (!short_only || (std::string_view(w.text).size() <= 8 && w.text[0] != '+')) chosen.push_back(w);
        return chosen;
    }

    // 2 frames of 300 x 300 intensities (more than one output buffer) and
    // 300 x 300 phase values.
    std::string file(std::vector<uint16_t>& intens, std::vector<int32_t>& phase, bool short_only = false) {
        const std::vector<Written> intens_texts = choose(kIntensities, short_only);
        const std::vector<Written> phase_texts = choose(kPhases, short_only);
        AsciiFile f = AsciiFile::valid();
        f.header[2] = "0 0 300 300 2 0";
        f.header[3] = "0 0 300 300";
        f.body = "#\r\n";
        for (size_t i = 0; i < 180000; ++i) {
            const Written& w = intens_texts[(i * 5 + i / 3) % intens_texts.size()];
            f.body += std::string(w.text) + gap(i);
            intens.push_back(static_cast<uint16_t>(w.value));
        }
        f.body += "\r\n#\r\n";
        for (size_t i = 0; i < 90000; ++i) {
            const Written& w = phase_texts[(i * 3 + i / 7) % phase_texts.size()];
            f.body += std::string(w.text) + gap(i + 1);
            phase.push_back(static_cast<int32_t>(w.value));
        }
        f.body += "\r\n#\r\n";
        return f.text();
    }
};

template <typename T>
void append_big_endian(std::string& bytes, T value) {
    for (size_t i = sizeof(T); i-- > 0;) bytes += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
}

TEST_F(BoundaryValues, EveryParserAndThreadCountGiveTheValuesBigEndian) {
    for (const bool short_only : {false, true}) {
        SCOPED_TRACE(short_only ? "short numbers only" : "all numbers");
        std::vector<uint16_t> intens;
        std::vector<int32_t> phase;
        const std::string text = file(intens, phase, short_only);
        int32_t error = NO_ERROR;
        const std::string reference = expected(text, error);
        ASSERT_EQ(error, NO_ERROR);
        std::string data;
        for (uint16_t v : intens) append_big_endian(data, v);
        for (int32_t v : phase) append_big_endian(data, v);
        ASSERT_GT(reference.size(), data.size());
        const std::string want = reference.substr(0, reference.size() - data.size()) + data;
        for (ValueParser parser : kelm::datafile::available_value_parsers()) {
            ASSERT_TRUE(kelm::datafile::use_value_parser(parser));
            const char* name = kelm::datafile::value_parser_name(parser);
            for (const Way& way : kWays) {
                std::string bytes;
                const auto result = convert(way.options, bytes);
                EXPECT_EQ(result.read_error, NO_ERROR) << name << ", " << way.name;
                EXPECT_TRUE(bytes == want) << name << ", " << way.name;
            }
            datafile_ident ident{};
            datafile_record record{};
            intens_matrix im{};
            phase_matrix pm{};
            ASSERT_EQ(datafile_read_ascii(dir.file("in.asc").c_str(), &ident, &record, &im, &pm), NO_ERROR) << name;
            EXPECT_TRUE(std::equal(intens.begin(), intens.end(), im.matrix)) << name;
            EXPECT_TRUE(std::equal(phase.begin(), phase.end(), pm.matrix)) << name;
            intens_matrix_free(&im);
            phase_matrix_free(&pm);
        }
    }
}

// A value just out of its range anywhere, in either half: the reader's
// error on every parser path, with one thread and two.
TEST_F(BoundaryValues, JustOutOfRangeIsTheReadersErrorEverywhere) {
    std::vector<uint16_t> intens;
    std::vector<int32_t> phase;
    const std::string good = file(intens, phase);
    // The separators are the file's only '#'.
    const size_t intensities = good.find('#') + 1;
    const size_t phases = good.find('#', intensities);
    struct Fault {
        const char* text;
        double at;  // where in its block
        bool in_phase;
    };
    for (const Fault fault : {Fault{"65536", 0.2, false}, Fault{"65536", 0.7, false}, Fault{"-1", 0.99, false},
                              Fault{"2147483648", 0.5, true}, Fault{"-2147483649", 0.01, true},
                              Fault{"99999999999", 0.9, true}}) {
        std::string text = good;
        const size_t from = fault.in_phase ? phases + 1 : intensities;
        const size_t to = fault.in_phase ? good.size() : phases;
        size_t pos = from + static_cast<size_t>(static_cast<double>(to - from) * fault.at);
        pos = text.find_first_of(" \t\n", pos);
        pos = text.find_first_not_of(" \t\r\n", pos);
        ASSERT_LT(pos, to) << fault.text << " at " << fault.at;
        text.insert(pos, std::string(fault.text) + " ");
        write_file(dir.file("in.asc"), text);
        for (ValueParser parser : kelm::datafile::available_value_parsers()) {
            ASSERT_TRUE(kelm::datafile::use_value_parser(parser));
            for (const Way& way : kWays) {
                std::string bytes;
                EXPECT_EQ(convert(way.options, bytes).read_error, ERR_CANT_READ_FILE)
                    << fault.text << " at " << fault.at << " on " << kelm::datafile::value_parser_name(parser)
                    << ", " << way.name;
            }
        }
    }
}

}  // namespace
