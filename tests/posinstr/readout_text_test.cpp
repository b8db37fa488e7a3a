// The readouts' texts: the Heidenhain and Metronics replies, the CAN
// drive's node ID and scale factor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "posinstr/drivers/pi_readout_text.h"

namespace {

// Blanks after a sign read as zeros, so "+   " gives 0.0, while a lone "+" or "-" fails. Leading
// blanks and text after the number, such as " mm", are allowed, but any other character before the
// number fails.
TEST(HeidReply, BlanksAfterTheSignAreZerosAndTheNumberStartsTheText) {
    struct Case {
        std::string text;
        bool read;
        double value;
    };
    const Case cases[] = {
        {"+  12.345", true, 12.345}, {"-   0.5000", true, -0.5}, {"12.5", true, 12.5},
        {"  7.25 mm", true, 7.25},   {"+0.1", true, 0.1},         {"-", false, 0.0},
        {"+   ", true, 0.0},         {"ERROR", false, 0.0},       {"", false, 0.0},
        {"\xB0 1.0", false, 0.0},    {"+", false, 0.0},           {".5", true, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A failed parse must leave the value alone, which the -99 shows.
        double v = -99.0;
        EXPECT_EQ(heid_parse_reply(c.text, &v), c.read);
        EXPECT_DOUBLE_EQ(v, c.read ? c.value : -99.0);
    }
}

// An "in" unit multiplies by 25.4, so "- 2.5 in" gives -63.5. Text before the number such as "X: "
// is skipped, and a blank may follow the sign. A bare "." is an invalid number, while "mm" or "-"
// alone is unexpected. badChar is set only for a non-ASCII character met before the number.
TEST(MetronicsReply, UnitSignAndFailuresOfTheScan) {
    struct Case {
        std::string text;
        MetronicsScan scan;
        double value;
        uint8_t bad;
    };
    const Case cases[] = {
        {"1.000 in", MetronicsScan::ok, 25.4, 0},
        {"-0.5", MetronicsScan::ok, -0.5, 0},
        {"-0.5000 mm", MetronicsScan::ok, -0.5, 0},
        {"X: - 2.5 in", MetronicsScan::ok, -63.5, 0},
        {"+3", MetronicsScan::ok, 3.0, 0},
        {".25", MetronicsScan::ok, 0.25, 0},
        {"", MetronicsScan::empty, 0.0, 0},
        {"mm", MetronicsScan::unexpected, 0.0, 0},
        {"-", MetronicsScan::unexpected, 0.0, 0},
        {". in", MetronicsScan::invalidNumber, 0.0, 0},
        {"\xB0" "1.0", MetronicsScan::nonAscii, 0.0, 0xB0},
        {"1.0\xFF", MetronicsScan::ok, 1.0, 0},  // after the number: not scanned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const MetronicsReply r = metronics_parse_reply(c.text);
        EXPECT_EQ(r.scan, c.scan);
        // The value is compared only when the scan succeeded.
        if (c.scan == MetronicsScan::ok) {
            EXPECT_DOUBLE_EQ(r.value, c.value);
        }
        EXPECT_EQ(r.badChar, c.bad);
    }
}

// Blanks around the number are allowed. Zero, 128 and up, a sign, trailing characters, two numbers
// and an overflowing number are all invalid. Only the empty text counts as missing, and the node
// stays 0 on every failure.
TEST(StepnetWords, NodeIdIsAWholeDecimalNumberFrom1To127) {
    struct Case {
        std::string text;
        StepnetWord result;
        uint8_t node;
    };
    const Case cases[] = {
        {"5", StepnetWord::ok, 5},         {" 127 ", StepnetWord::ok, 127},   {"1", StepnetWord::ok, 1},
        {"", StepnetWord::missing, 0},     {"0", StepnetWord::invalid, 0},    {"abc", StepnetWord::invalid, 0},
        {"12abc", StepnetWord::invalid, 0}, {"128", StepnetWord::invalid, 0}, {"300", StepnetWord::invalid, 0},
        {"-3", StepnetWord::invalid, 0},   {"  ", StepnetWord::invalid, 0},   {"1 2", StepnetWord::invalid, 0},
        {"99999999999", StepnetWord::invalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t node = 0;
        EXPECT_EQ(stepnet_parse_node_id(c.text, &node), c.result);
        EXPECT_EQ(node, c.node);
    }
}

// Blanks around the number and an exponent are allowed. Zero, trailing characters, inf, nan and a
// value overflowing to infinity are invalid, and the scale stays 0.0 on failure.
TEST(StepnetWords, ScaleFactorIsAFiniteNonZeroNumber) {
    struct Case {
        std::string text;
        StepnetWord result;
        double scale;
    };
    const Case cases[] = {
        {"0.001", StepnetWord::ok, 0.001}, {" -2.5e-3 ", StepnetWord::ok, -2.5e-3}, {"3", StepnetWord::ok, 3.0},
        {"", StepnetWord::missing, 0.0},   {"0", StepnetWord::invalid, 0.0},       {"0.0", StepnetWord::invalid, 0.0},
        {"abc", StepnetWord::invalid, 0.0}, {"1.5x", StepnetWord::invalid, 0.0},  {"inf", StepnetWord::invalid, 0.0},
        {"nan", StepnetWord::invalid, 0.0}, {"1e999", StepnetWord::invalid, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double scale = 0.0;
        EXPECT_EQ(stepnet_parse_scale(c.text, &scale), c.result);
        EXPECT_DOUBLE_EQ(scale, c.scale);
    }
}

}  // namespace
