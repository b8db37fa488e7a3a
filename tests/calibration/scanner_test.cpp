// The calibration scanner on its own: word boundaries and limits, quoted
// words, the class peek, and integer and real reading with their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calibration/cal_read_error.h"
#include "calibration/cal_scan.h"
#include "calibration/cal_vocab.h"
#include "errors/err_codes.h"
#include "support/test_support.h"

namespace {

// Captures emitted messages for checking, and calls cal_clear_current before and after each test
// so that the state it holds does not carry from one test into the next.
struct Scan : ::testing::Test {
    testing_support::CaptureMessages capture;
    Scan() { cal_clear_current(); }
    ~Scan() override { cal_clear_current(); }
};

// Renders the scanner's output as text: each word in braces, "<eol>" when a line ends early,
// "<eof>" at the end. Reading stops after 20 tokens, so a scanner that never reports EOF cannot
// hang the test.
std::string words(const std::string& text) {
    CalStream in{std::string_view(text)};
    std::string out;
    for (int i = 0; i < 20; ++i) {
        int32_t status = 0;
        const auto w = cal_next_word(in, status);
        if (status == ERR_EOF) return out + "<eof>";
        if (status == ERR_EOL) {
            out += "<eol>";  // the reader discards the rest of the line
            if (!in.skip_line()) return out + "<eof>";
            continue;
        }
        out += "{" + *w + "}";
    }
    return out;
}

// "[3,4]" splits off only the opening bracket, while commas, colons and closing brackets stay
// inside words. A "#" after a blank ends the line, but inside a word it is kept. A quote ends a
// word, and quoted text keeps its spaces. A bare "\r" is dropped, so "a\rb" reads as "ab".
TEST_F(Scan, WordBoundaries) {
    EXPECT_EQ(words("ab\tcd  ef\n"), "{ab}{cd}{ef}<eol><eof>");
    EXPECT_EQ(words("[3,4] a,b:c"), "{[}{3,4]}{a,b:c}<eof>");
    EXPECT_EQ(words(", : [ ]"), "{,}{:}{[}{]}<eof>");
    EXPECT_EQ(words("a#b # rest\nx"), "{a#b}<eol>{x}<eof>");
    EXPECT_EQ(words("\"two words\"tail"), "{two words}{tail}<eof>");
    EXPECT_EQ(words("ab\"cd"), "{ab}{cd}<eof>");
    EXPECT_EQ(words("a\rb\r\n"), "{ab}<eol><eof>");
}

// An unclosed quote yields no word: status ERR_EOL if a newline comes first, ERR_EOF if the text
// ends first.
TEST_F(Scan, QuotedWordMustCloseOnItsLine) {
    int32_t status = 0;
    CalStream in{std::string_view("\"open\nnext")};
    EXPECT_FALSE(cal_next_word(in, status));
    EXPECT_EQ(status, ERR_EOL);
    status = 0;
    CalStream eof{std::string_view("\"open")};
    EXPECT_FALSE(cal_next_word(eof, status));
    EXPECT_EQ(status, ERR_EOF);
}

// An unquoted word is cut into pieces of at most 81 characters, so 200 x's read as 81, 81 and 38.
// A quoted word keeps only its first 80.
TEST_F(Scan, WordsAreBounded) {
    const std::string long_word(200, 'x');
    CalStream in{std::string_view(long_word)};
    int32_t status = 0;
    EXPECT_EQ(cal_next_word(in, status)->size(), 81u);
    EXPECT_EQ(cal_next_word(in, status)->size(), 81u);
    EXPECT_EQ(cal_next_word(in, status)->size(), 38u);
    const std::string quoted = "\"" + std::string(100, 'q') + "\"";
    CalStream q{std::string_view(quoted)};
    EXPECT_EQ(cal_next_word(q, status)->size(), 80u);
}

// Keywords match regardless of case. An unknown word gives CAL_TOK_UNRECOGNISED and a syntax
// status, and the message carries the "Error(s) reading" header. At end of line the result is
// CAL_TOK_EOL with status left at 0.
TEST_F(Scan, KeywordsIgnoreCaseAndReportUnknownWords) {
    CalStream in{std::string_view("CaMeRa Bogus\n")};
    int32_t status = 0;
    EXPECT_EQ(cal_next_keyword(in, status), cal_tok("camera"));
    EXPECT_EQ(cal_next_keyword(in, status), CAL_TOK_UNRECOGNISED);
    EXPECT_EQ(status, ERR_SB_CALFILE_SYNTAX);
    EXPECT_EQ(capture.text(), "Error(s) reading system calibration info:\nUnrecognized token \"Bogus\"\n");
    status = 0;
    EXPECT_EQ(cal_next_keyword(in, status), CAL_TOK_EOL);
    EXPECT_EQ(status, 0);
}

// The class comes from the first non-blank character. "-" and "." count as numbers, while "\r",
// "#" and empty input count as the end.
TEST_F(Scan, PeekClasses) {
    const struct {
        const char* text;
        CalCharClass cls;
    } cases[] = {{"  \t7", CAL_CLASS_NUMBER}, {"-", CAL_CLASS_NUMBER}, {".5", CAL_CLASS_NUMBER},
                 {"x", CAL_CLASS_WORD},      {"[", CAL_CLASS_BRACKET}, {":", CAL_CLASS_COLON},
                 {"\n", CAL_CLASS_END},      {"\r", CAL_CLASS_END},    {"#", CAL_CLASS_END},
                 {"", CAL_CLASS_END},        {",", CAL_CLASS_OTHER},   {"\"", CAL_CLASS_OTHER}};
    for (const auto& c : cases) {
        CalStream in{std::string_view(c.text)};
        int32_t status = 0;
        EXPECT_EQ(cal_peek_class(in, status), c.cls) << c.text;
        // With a nonzero status already set, peeking returns CAL_CLASS_OTHER for every case,
        // whatever the text holds.
        status = ERR_EOL;
        EXPECT_EQ(cal_peek_class(in, status), CAL_CLASS_OTHER);
    }
}

// Leading whitespace, newlines included, is skipped, and reading stops at the first non-digit, so
// "-7x" gives -7. A value outside [-100, 100] gives a range status and 0. 4294967297 (2^32 + 1) is
// rejected rather than wrapped to 1, and 401 digits are a syntax error.
TEST_F(Scan, Integers) {
    const struct {
        std::string text;
        int32_t status;
        int32_t value;
    } cases[] = {{" \n\t 42", 0, 42},
                 {"-7x", 0, -7},
                 {"+5", 0, 5},
                 {"abc", ERR_SB_CALFILE_SYNTAX, 0},
                 {"   \n", ERR_EOF, 0},
                 {"101", ERR_SB_CALFILE_VALUE_RANGE, 0},
                 {"4294967297", ERR_SB_CALFILE_VALUE_RANGE, 0},
                 {"-99999999999999999999999", ERR_SB_CALFILE_VALUE_RANGE, 0},
                 {std::string(401, '9'), ERR_SB_CALFILE_SYNTAX, 0}};
    for (const auto& c : cases) {
        CalStream in{std::string_view(c.text)};
        int32_t status = 0;
        EXPECT_EQ(cal_read_int(in, status, -100, 100), c.value) << c.text;
        EXPECT_EQ(status, c.status) << c.text;
    }
    CalStream wide{std::string_view("2147483648")};
    int32_t status = 0;
    cal_read_int(wide, status, INT32_MIN, INT32_MAX);
    EXPECT_EQ(status, ERR_SB_CALFILE_VALUE_RANGE);
    // The range message shows the value read and the closed bounds in brackets.
    EXPECT_NE(capture.text().find("2147483648 out of range [-2147483648,2147483647]"), std::string::npos);
    // Past 18 digits the message still shows every digit read.
    CalStream many{std::string_view("-0012345678901234567890123")};
    status = 0;
    cal_read_int(many, status, 0, 7);
    EXPECT_NE(capture.text().find("-0012345678901234567890123 out of range [0,7]"), std::string::npos) << capture.text();
}

// Open ends use parentheses in the message and exclude the bound itself. NaN and the infinities
// fail the range check; 1e999 overflows and is reported as "inf", while 1e-999 underflows and
// passes. An exponent needs a digit right after its optional sign. A failed read returns 0.0.
TEST_F(Scan, RealsWithOpenEndsAndNan) {
    const struct {
        const char* text;
        bool lower_closed;
        bool upper_closed;
        int32_t status;
        const char* message;
    } cases[] = {{"1.5e0", true, true, 0, nullptr},
                 {"0", false, true, ERR_SB_CALFILE_VALUE_RANGE, "0 out of range (0,2]\n"},
                 {"2", true, false, ERR_SB_CALFILE_VALUE_RANGE, "2 out of range [0,2)\n"},
                 {"2", false, false, ERR_SB_CALFILE_VALUE_RANGE, "2 out of range (0,2)\n"},
                 {"nan", true, true, ERR_SB_CALFILE_VALUE_RANGE, "nan out of range [0,2]\n"},
                 {"-inf", true, true, ERR_SB_CALFILE_VALUE_RANGE, "-inf out of range [0,2]\n"},
                 {"1e999", true, true, ERR_SB_CALFILE_VALUE_RANGE, "inf out of range [0,2]\n"},
                 {"1e-999", true, true, 0, nullptr},
                 {"x", true, true, ERR_SB_CALFILE_SYNTAX, nullptr},
                 {"1e", true, true, ERR_SB_CALFILE_SYNTAX, nullptr},
                 {"1e+ 1", true, true, ERR_SB_CALFILE_SYNTAX, nullptr},
                 {"1.5E-x", true, true, ERR_SB_CALFILE_SYNTAX, nullptr},
                 {"1E+1", true, true, ERR_SB_CALFILE_VALUE_RANGE, "10 out of range [0,2]\n"}};
    for (const auto& c : cases) {
        // Cleared per case so that find() only matches the message from this case.
        capture.clear();
        cal_clear_current();
        CalStream in{std::string_view(c.text)};
        int32_t status = 0;
        const double v = cal_read_real(in, status, 0, 2, c.lower_closed, c.upper_closed);
        EXPECT_EQ(status, c.status) << c.text;
        if (status != 0) {
            EXPECT_EQ(v, 0.0);
        }
        if (c.message != nullptr) {
            EXPECT_NE(capture.text().find(c.message), std::string::npos) << capture.text();
        }
    }
}

}  // namespace
