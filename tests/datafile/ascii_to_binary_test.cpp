// The streaming conversion, with one thread and with two: the bytes of
// reading the whole file and writing it, whatever the text around the
// split; the reader's error wherever the fault is.
#include "datafile/ascii_to_binary.h"

#include <gtest/gtest.h>

// GCC 12 reports a false overlap in std::string concatenation (its bug
// 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

#include <random>
#include <string>
#include <vector>

#include "ascii_file.h"
#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "errors/err_codes.h"
#include "platform/replace_file.h"
#include "support/test_support.h"

namespace {

using kelm::datafile::ConversionOptions;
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

    // One thread and two give the reader's result and the writer's bytes.
    void expect_as_reader_and_writer(const std::string& text, const std::string& what) {
        int32_t error = NO_ERROR;
        const std::string want = expected(text, error);
        for (const int threads : {1, 2}) {
            std::string bytes;
            const auto result = convert(ConversionOptions{threads, 0}, bytes);
            EXPECT_EQ(result.read_error, error) << what << ", threads " << threads;
            if (error == NO_ERROR) {
                EXPECT_EQ(result.write_error, NO_ERROR) << what;
                EXPECT_TRUE(bytes == want) << what << ", threads " << threads;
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

TEST_F(Conversion, TextThatIsNotPlainIsReadByOneThreadAlike) {
    std::string text = data_file(3, " ", 9);
    // A '+' early in the intensity block: the first half is not plain.
    text.insert(text.find("#\r\n") + 3, "+");
    expect_as_reader_and_writer(text, "plus sign");
    // Leading zeros and a negative zero among the intensities.
    text = data_file(3, " ", 10);
    text.insert(text.find("#\r\n") + 3, "00000000000000000000007 -0 ");
    expect_as_reader_and_writer(text, "long digit runs");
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

}  // namespace
