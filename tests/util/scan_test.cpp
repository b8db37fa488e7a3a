/*
 * Checks the token scanners, the loose string compare, blank removal and the console prompts.
 * u_scan_int, u_scan_real and u_scan_text take a line on their first call and, when given nullptr,
 * continue through it. Each token is checked against a range or length, and on failure the scanner
 * writes a two-line message: a reason, then what was expected. The u_ask_ prompts read standard
 * input, which the AskInput fixture replaces with a temporary file holding the answers and
 * restores afterwards.
 */
#include "util/scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "util/ask.h"
#include "support/test_support.h"

namespace {

// With min at kNoMin the message states only an upper limit, and with max at kNoMax only a lower
// one. With both at the extremes, a too-large value is reported against 2147483647.
constexpr int32_t kNoMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kNoMax = std::numeric_limits<int32_t>::max();
// Infinite real bounds drop out of the messages the same way the int32 extremes do.
constexpr double kInf = std::numeric_limits<double>::infinity();

// "x" fails as not a number but is still consumed, since the next nullptr call reads 7. Past the
// end of the line the scan reports a missing number. A failed scan stores 2147483647 in the value.
TEST(ScanInt, ContinuesOnTheSameLine) {
    char message[U_SCAN_MESSAGE_SIZE];
    int32_t value = 0;
    EXPECT_TRUE(u_scan_int("12 x 7", nullptr, "count", 0, 100, nullptr, message, &value));
    EXPECT_EQ(value, 12);
    EXPECT_STREQ(message, "");
    EXPECT_FALSE(u_scan_int(nullptr, nullptr, "count", 0, 100, nullptr, message, &value));
    EXPECT_EQ(value, 2147483647);
    EXPECT_STREQ(message, "Not a number.\nExpected 'count' an integer value in the range [0,100]\n");
    EXPECT_TRUE(u_scan_int(nullptr, nullptr, "count", 0, 100, nullptr, message, &value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(u_scan_int(nullptr, nullptr, "count", 0, 100, nullptr, message, &value));
    EXPECT_STREQ(message, "Missing number.\nExpected 'count' an integer value in the range [0,100]\n");
}

// One rejected token: the line, its bounds, the label (nullptr or empty for none) and the exact
// message expected.
struct IntCase {
    const char* line;
    int32_t min, max;
    const char* label;
    const char* message;
};

class ScanIntMessages : public ::testing::TestWithParam<IntCase> {};

TEST_P(ScanIntMessages, ComposesReasonAndExpectation) {
    const IntCase& c = GetParam();
    char message[U_SCAN_MESSAGE_SIZE];
    int32_t value = 0;
    EXPECT_FALSE(u_scan_int(c.line, nullptr, c.label, c.min, c.max, nullptr, message, &value));
    EXPECT_STREQ(message, c.message);
}

// The cases are: a value just above its range; trailing letters; a value below a bound with the
// upper bound open; a value above a bound with the lower bound open; 4294967296, which no int32
// holds; and a 50-character label, cut to its first 40 characters in the message. An empty or
// nullptr label leaves out the quoted name. Each test is named from its line and bounds.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanIntMessages,
    ::testing::Values(
        IntCase{"11", 0, 10, "grab mode", "Number out of range.\nExpected 'grab mode' an integer value in the range [0,10]\n"},
        IntCase{"12abc", 0, 100, "", "Extra characters after number.\nExpected an integer value in the range [0,100]\n"},
        IntCase{"-1", 0, kNoMax, nullptr, "Number out of range.\nExpected an integer value greater than or equal to 0\n"},
        IntCase{"100", kNoMin, 99, nullptr, "Number out of range.\nExpected an integer value less than or equal to 99\n"},
        IntCase{"4294967296", kNoMin, kNoMax, nullptr,
                "Number out of range.\nExpected an integer value less than or equal to 2147483647\n"},
        IntCase{"x", 0, 1, "0123456789012345678901234567890123456789ABCDEFGHIJ",
                "Not a number.\nExpected '0123456789012345678901234567890123456789' an integer value in the range "
                "[0,1]\n"}),
                         testing_support::named_by([](const IntCase& c) { return std::string(c.line) + " in " + std::to_string(c.min) + " " + std::to_string(c.max); }));

TEST(ScanInt, FullRangeAcceptsTheExtremes) {
    int32_t value = 0;
    EXPECT_TRUE(u_scan_int("-2147483648 2147483647", nullptr, nullptr, kNoMin, kNoMax, nullptr, nullptr, &value));
    EXPECT_EQ(value, kNoMin);
    EXPECT_TRUE(u_scan_int(nullptr, nullptr, nullptr, kNoMin, kNoMax, nullptr, nullptr, &value));
    EXPECT_EQ(value, kNoMax);
}

// A keyword that does not match the token ("SIX" against "5") fails with an empty message,
// clearing the old text. A call with a nullptr value pointer also fails.
TEST(ScanInt, KeywordMismatchFailsSilently) {
    char message[U_SCAN_MESSAGE_SIZE] = "old";
    int32_t value = 0;
    EXPECT_FALSE(u_scan_int("5", nullptr, "x", 0, 9, "SIX", message, &value));
    EXPECT_STREQ(message, "");
    EXPECT_FALSE(u_scan_int("5", nullptr, "x", 0, 9, nullptr, message, nullptr));
}

// With "," as the delimiters, "3,4" splits into 3 and 4. The continuing call passes the delimiters
// again.
TEST(ScanInt, OwnDelimiters) {
    int32_t value = 0;
    EXPECT_TRUE(u_scan_int("3,4", ",", nullptr, 0, 9, nullptr, nullptr, &value));
    EXPECT_TRUE(u_scan_int(nullptr, ",", nullptr, 0, 9, nullptr, nullptr, &value));
    EXPECT_EQ(value, 4);
}

// A failed real scan leaves an infinite value, much as the int scan leaves its maximum.
TEST(ScanReal, ValuesLimitsAndMessages) {
    char message[U_SCAN_MESSAGE_SIZE];
    double value = 0;
    EXPECT_TRUE(u_scan_real("2.5e1", nullptr, "gain", 0, 100, nullptr, message, &value));
    EXPECT_EQ(value, 25.0);
    EXPECT_FALSE(u_scan_real("101", nullptr, "gain", 0, 100, nullptr, message, &value));
    EXPECT_TRUE(std::isinf(value));
    EXPECT_STREQ(message, "Number out of range.\nExpected 'gain' a floating point value in the range [0,100]\n");
    EXPECT_FALSE(u_scan_real("-1", nullptr, nullptr, 0.5, kInf, nullptr, message, &value));
    EXPECT_STREQ(message, "Number out of range.\nExpected a floating point value greater than or equal to 0.5\n");
    EXPECT_FALSE(u_scan_real("1x", nullptr, nullptr, -kInf, 2, nullptr, message, &value));
    EXPECT_STREQ(message, "Extra characters after number.\nExpected a floating point value less than or equal to 2\n");
}

// The real scanner takes decimal numbers only. nan and infinity are not numbers, and hex forms and
// a bare exponent leave extra characters. An overflowing exponent is out of range, but an
// underflowing one is accepted as 0. Only the reason line is checked, because the expectation line
// depends on min.
TEST(ScanReal, DecimalNumbersOnly) {
    const struct {
        const char* token;
        double min;
        const char* reason;  // nullptr: accepted
        double value;
    } cases[] = {
        {"nan", 0, "Not a number.\n", 0},
        {"nan", -kInf, "Not a number.\n", 0},
        {"-inf", -kInf, "Not a number.\n", 0},
        {"infinity", -kInf, "Not a number.\n", 0},
        {"0x10", -kInf, "Extra characters after number.\n", 0},
        {"0x1p4", -kInf, "Extra characters after number.\n", 0},
        {"1e", -kInf, "Extra characters after number.\n", 0},
        {"1e+", -kInf, "Extra characters after number.\n", 0},
        {"1e999", -kInf, "Number out of range.\n", 0},
        {"-1e999", -kInf, "Number out of range.\n", 0},
        {"+1.5E+2", -kInf, nullptr, 150},
        {"-.5", -kInf, nullptr, -0.5},
        {"7.", -kInf, nullptr, 7},
        {"1e-999", -kInf, nullptr, 0},
    };
    for (const auto& c : cases) {
        char message[U_SCAN_MESSAGE_SIZE];
        double value = 0;
        const bool ok = u_scan_real(c.token, nullptr, nullptr, c.min, kInf, nullptr, message, &value);
        EXPECT_EQ(ok, c.reason == nullptr) << c.token;
        if (c.reason == nullptr) {
            EXPECT_EQ(value, c.value) << c.token;
        } else {
            EXPECT_TRUE(std::string_view(message).starts_with(c.reason)) << c.token << ": " << message;
        }
    }
}

// text holds 10 characters plus the terminator. Exactly 10 are taken and the rest of the line is
// left. Eleven fail and empty the text. An empty line reports a missing string. "ab" fails against
// a limit of 1.
TEST(ScanText, LengthLimit) {
    char message[U_SCAN_TEXT_MESSAGE_BASE + 16];
    char text[11];
    EXPECT_TRUE(u_scan_text("abcdefghij next", nullptr, "name", 10, message, text));
    EXPECT_STREQ(text, "abcdefghij");
    EXPECT_FALSE(u_scan_text("abcdefghijk", nullptr, "name", 10, message, text));
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(message, "String longer than maximum of 10 characters.\nExpected name, a string of up to 10 characters\n");
    EXPECT_FALSE(u_scan_text("", nullptr, nullptr, 10, message, text));
    EXPECT_STREQ(message, "Missing string.\nExpected a string of up to 10 characters\n");
    EXPECT_FALSE(u_scan_text("ab", nullptr, nullptr, 1, message, text));
}

// Case and blanks are ignored, and colons in the first text count as blanks, so "Grab Mode:"
// matches "GRABMODE". A quoted "a b" does not match "ab". The unequal pairs here give -1 or 1.
TEST(Strxcmp, LooseMatching) {
    EXPECT_EQ(strxcmp("Grab Mode:", "GRABMODE"), 0);
    EXPECT_EQ(strxcmp("ab:c", "AB C"), 0);
    EXPECT_NE(strxcmp("\"a b\"", "ab"), 0);
    EXPECT_NE(strxcmp("ab", "a:b"), 0);  // only the first text's colons are blanks
    EXPECT_EQ(strxcmp("abc", "abd"), -1);
    EXPECT_EQ(strxcmp("abd", "abc"), 1);
    EXPECT_EQ(strxcmp("\xE9", "a"), 1);  // bytes compare unsigned
}

// Returns 5, the number of blanks dropped: three before the quote (a space, a space and a tab) and
// one on each side of e. The blank inside the quotes stays.
TEST(RemoveBlanks, KeepsQuotedBlanks) {
    char text[] = " a b\t\"c d\" e ";
    EXPECT_EQ(u_remove_blanks(text), 5);
    EXPECT_STREQ(text, "ab\"c d\"e");
}

// Feeds standard input from a string for the console prompts.
class AskInput : public ::testing::Test {
protected:
    // Writes the text into an anonymous temporary file, rewinds it and makes it stdin, keeping the
    // real stdin in saved_ for TearDown. Each test calls it once.
    void answer(const char* text) {
        FILE* in = std::tmpfile();
        std::fputs(text, in);
        std::rewind(in);
        saved_ = stdin;
        stdin = in;
    }
    // Closes the temporary file and puts the real stdin back, but only when answer ran.
    void TearDown() override {
        if (saved_ != nullptr) {
            std::fclose(stdin);
            stdin = saved_;
        }
    }
    FILE* saved_ = nullptr;
};

// The prompt is printf-style with the current value, so "value [%d]: " prints "value [42]: ". An
// empty answer returns false and leaves the value as it was.
TEST_F(AskInput, EmptyLineKeepsValue) {
    answer("\n");
    int32_t value = 42;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(u_ask_int("value [%d]: ", &value));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "value [42]: ");
    EXPECT_EQ(value, 42);
}

// Each prompt reads one line and takes its leading number, ignoring what follows, unlike the
// scanners above: 17 from "17 apples" and 2.5 from "2.5x".
TEST_F(AskInput, NumbersAcceptTrailingText) {
    answer("17 apples\n2.5x\n-3\n");
    int32_t i = 0;
    double d = 0;
    int16_t s = 0;
    EXPECT_TRUE(u_ask_int(nullptr, &i));
    EXPECT_TRUE(u_ask_double(nullptr, &d));
    EXPECT_TRUE(u_ask_short(nullptr, &s));
    EXPECT_EQ(i, 17);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(s, -3);
}

// Each refused line is still consumed. 2^32+1, 2^31, -(2^31+1) and a 20-digit number all fail for
// int32 without touching i, and then 2147483647 is accepted. For int16, 32768 and -32769 fail and
// -32768 is accepted.
TEST_F(AskInput, IntegersBeyondTheirTypeAreRefused) {
    answer("4294967297\n2147483648\n-2147483649\n99999999999999999999\n2147483647\n32768\n-32769\n-32768\n");
    int32_t i = 5;
    EXPECT_FALSE(u_ask_int(nullptr, &i));
    EXPECT_FALSE(u_ask_int(nullptr, &i));
    EXPECT_FALSE(u_ask_int(nullptr, &i));
    EXPECT_FALSE(u_ask_int(nullptr, &i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(u_ask_int(nullptr, &i));
    EXPECT_EQ(i, 2147483647);
    int16_t s = 5;
    EXPECT_FALSE(u_ask_short(nullptr, &s));
    EXPECT_FALSE(u_ask_short(nullptr, &s));
    EXPECT_EQ(s, 5);
    EXPECT_TRUE(u_ask_short(nullptr, &s));
    EXPECT_EQ(s, -32768);
}

// "Yes" sets the flag, "0" clears it, and "maybe" is refused. The 5-byte text buffer gets "some"
// from "some text". With no input left, the float prompt fails and keeps 1.
TEST_F(AskInput, YesNoAndText) {
    answer("Yes\n0\nmaybe\nsome text\n");
    bool flag = false;
    EXPECT_TRUE(u_ask_yes_no(nullptr, &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(u_ask_yes_no(nullptr, &flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(u_ask_yes_no(nullptr, &flag));
    char text[5] = "old";
    EXPECT_TRUE(u_ask_text(nullptr, text, sizeof text));
    EXPECT_STREQ(text, "some");
    float f = 1;
    EXPECT_FALSE(u_ask_float(nullptr, &f));  // end of input
    EXPECT_EQ(f, 1);
}

}  // namespace
