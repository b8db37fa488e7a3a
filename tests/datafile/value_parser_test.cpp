// The block parser of the value blocks, on every instruction set this
// machine has and on the portable path: the same values, the same end
// position and the same failures as reading one value at a time, on values
// at every boundary, every kind of whitespace, numbers that straddle the
// 64-byte blocks, and damaged text.
#include "datafile/value_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ascii_file.h"
#include "datafile/ascii.h"
#include "errors/err_codes.h"
#include "support/test_support.h"

namespace {

using kelm::datafile::ValueOrder;
using kelm::datafile::ValueParser;

// One value at a time, as the format defines a value: optional sign, at
// least one digit, a magnitude within the type, then any whitespace.
template <typename T>
const char* reference(const char* p, size_t count, std::vector<T>& out) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (space(*p)) ++p;
    for (size_t i = 0; i < count; ++i) {
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (*p < '0' || *p > '9') return nullptr;
        long double magnitude = 0;
        while (*p >= '0' && *p <= '9') magnitude = magnitude * 10 + (*p++ - '0');
        const long double value = negative ? -magnitude : magnitude;
        const bool fits = std::is_same_v<T, uint16_t> ? value >= 0 && value <= 65535 && !(negative && magnitude != 0)
                                                      : value >= -2147483648.0L && value <= 2147483647.0L;
        if (!fits) return nullptr;
        out.push_back(static_cast<T>(static_cast<int64_t>(value)));
        while (space(*p)) ++p;
    }
    return p;
}

template <typename T>
T swapped(T v) {
    T r;
    auto* from = reinterpret_cast<const unsigned char*>(&v);
    auto* to = reinterpret_cast<unsigned char*>(&r);
    for (size_t i = 0; i < sizeof(T); ++i) to[i] = from[sizeof(T) - 1 - i];
    return r;
}

// Runs every parser over `text` (padded as the mapped file pads it) and
// compares it with the reference, in both byte orders.
template <typename T>
void expect_same_as_reference(const std::string& text, size_t count) {
    std::string padded = text + std::string(128, '\0');
    std::vector<T> expected;
    const char* expected_end = reference<T>(padded.c_str(), count, expected);
    for (ValueParser parser : kelm::datafile::available_value_parsers()) {
        ASSERT_TRUE(kelm::datafile::use_value_parser(parser));
        for (ValueOrder order : {ValueOrder::Native, ValueOrder::BigEndian}) {
            std::vector<T> got(count + 1, T{0x5A});
            const char* end = kelm::datafile::parse_values(padded.c_str(), count, got.data(), order);
            const auto where = [&] {
                return std::string(kelm::datafile::value_parser_name(parser)) +
                       (order == ValueOrder::BigEndian ? " big-endian" : " native") + " on \"" +
                       text.substr(0, 200) + "\"";
            };
            ASSERT_EQ(end == nullptr, expected_end == nullptr) << where();
            if (end == nullptr) continue;
            EXPECT_EQ(end - padded.c_str(), expected_end - padded.c_str()) << where();
            for (size_t i = 0; i < count; ++i) {
                const T value = order == ValueOrder::BigEndian ? swapped(got[i]) : got[i];
                ASSERT_EQ(value, expected[i]) << "value " << i << " of " << where();
            }
            EXPECT_EQ(got[count], T{0x5A}) << "wrote past the values: " << where();
        }
    }
}

class ValueParsers : public ::testing::Test {
protected:
    void TearDown() override {
        kelm::datafile::use_value_parser(kelm::datafile::available_value_parsers().back());
    }
};

TEST_F(ValueParsers, ThePortablePathIsAlwaysThere) {
    const auto parsers = kelm::datafile::available_value_parsers();
    ASSERT_FALSE(parsers.empty());
    EXPECT_EQ(parsers.front(), ValueParser::Portable);
    // The best one is chosen unless a test chose another.
    EXPECT_EQ(kelm::datafile::active_value_parser(), parsers.back());
}

TEST_F(ValueParsers, BoundaryValuesAndWhitespace) {
    const std::vector<std::string> texts = {
        "0 65535 65536", "0000000000000000000000065535 1", "-0 +0 +7 -7", "65535\t\t\t0\r\n1\v2\f3",
        "-2147483648 2147483647 2147483648", "-2147483649 1", "99999999 100000000 12345678 123456789",
        "1-2+3 4", "5#", "#", "", "   ", "7", "00000000 000000001 -00000000009",
        "1" + std::string(100, ' ') + "2" + std::string(63, '\t') + "3",
        "4294967296 18446744073709551616 1",
    };
    for (const std::string& text : texts) {
        for (size_t count : {size_t{1}, size_t{2}, size_t{3}, size_t{5}}) {
            expect_same_as_reference<uint16_t>(text, count);
            expect_same_as_reference<int32_t>(text, count);
        }
    }
}

// Values of every length and sign, with whitespace of every kind, so that
// numbers start and end at every offset of the 64-byte blocks.
TEST_F(ValueParsers, GeneratedBlocksMatchTheOneValueReader) {
    std::mt19937 random(17);
    const std::vector<std::string> values = {
        "0",          "7",         "65535",     "65536",        "-1",        "-0",          "00012",
        "2147483647", "-2147483648", "12345678", "999",         "40000",     "2147483640",  "1",
        "314159",     "-12345678", "99999999",  "-99999999",    "100000000", "0000000002147483647",
        "-0000000002147483648", "00000000000000000000000000042"};
    // Out of range: rare, so that most rounds read on past many blocks.
    const std::vector<std::string> out_of_range = {"-2147483649", "2147483648", "1234567890123456",
                                                   "99999999999999999999"};
    // Intensity values written with leading zeros, of every length.
    const std::vector<std::string> intensity_values = {"000065535", "0000000000000001", "00000000000000000007",
                                                       "00000000", "0065536", "000000000000065536"};
    const std::vector<std::string> gaps = {" ", "  ", "\t", "\r\n", "\n", " \t \r\n", std::string(70, ' ')};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const size_t count = 1 + random() % 200;
        const bool intensities = round % 2 == 0;
        for (size_t i = 0; i < count; ++i) {
            std::string v = random() % 500 == 0 ? out_of_range[random() % out_of_range.size()]
                                                : values[random() % values.size()];
            if (intensities && (v[0] == '-' || v.size() > 5))
                v = random() % 4 == 0 ? intensity_values[random() % intensity_values.size()]
                                      : std::to_string(random() % 65536);
            text += v + gaps[random() % gaps.size()];
        }
        if (round % 3 == 0) text += "#\r\n";
        if (intensities)
            expect_same_as_reference<uint16_t>(text, count);
        else
            expect_same_as_reference<int32_t>(text, count);
        if (HasFatalFailure()) return;
    }
}

// Damaged text: every byte that matters to the parser in random places.
TEST_F(ValueParsers, DamagedTextFailsOrSucceedsAsTheOneValueReader) {
    std::mt19937 random(5);
    const char alphabet[] = {'0', '1', '5', '9', ' ', '\t', '\n', '\r', '-', '+', '#', 'x', '\0', '\x80'};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const size_t length = random() % 160;
        for (size_t i = 0; i < length; ++i) {
            // Mostly digits and blanks, as in a real block.
            const size_t pick = random() % 20;
            text += pick < 10 ? static_cast<char>('0' + pick) : pick < 15 ? ' ' : alphabet[random() % sizeof alphabet];
        }
        const size_t count = 1 + random() % 30;
        expect_same_as_reference<uint16_t>(text, count);
        expect_same_as_reference<int32_t>(text, count);
        if (HasFatalFailure()) return;
    }
}

// The whole reader on every parser: the same matrices from the same file.
TEST_F(ValueParsers, TheReaderGivesTheSameDataOnEveryParser) {
    testing_support::TempDir dir;
    AsciiFile f = AsciiFile::valid();
    std::mt19937 random(3);
    f.header[2] = "5 6 37 3 2 7";  // 222 intensity values
    f.header[3] = "8 9 37 3";      // 111 phase values
    f.body = "#\n";
    for (int i = 0; i < 222; ++i) f.body += std::to_string(random() % 65536) + (i % 10 == 9 ? " \n" : " ");
    f.body += "\n#\n";
    for (int i = 0; i < 111; ++i) f.body += std::to_string(static_cast<int32_t>(random())) + (i % 7 ? " " : "\n");
    f.body += "\n#\n";
    const std::string path = dir.file("values.asc");
    testing_support::write_file(path, f.text());

    std::vector<uint16_t> first_intens;
    std::vector<int32_t> first_phase;
    for (ValueParser parser : kelm::datafile::available_value_parsers()) {
        ASSERT_TRUE(kelm::datafile::use_value_parser(parser));
        datafile_ident ident{};
        datafile_record record{};
        intens_matrix intens{};
        phase_matrix phase{};
        ASSERT_EQ(datafile_read_ascii(path.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
        const std::vector<uint16_t> i_values(intens.matrix, intens.matrix + 222);
        const std::vector<int32_t> p_values(phase.matrix, phase.matrix + 111);
        if (first_intens.empty()) {
            first_intens = i_values;
            first_phase = p_values;
        }
        EXPECT_EQ(i_values, first_intens) << kelm::datafile::value_parser_name(parser);
        EXPECT_EQ(p_values, first_phase) << kelm::datafile::value_parser_name(parser);
        intens_matrix_free(&intens);
        phase_matrix_free(&phase);
    }
}

}  // namespace
