// The light instrument's reply grammars and command bytes, byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "board5/kochab_reply.h"
#include "errors/err_codes.h"

namespace {

// What an LlcReply reports once run has fed it bytes.
struct Outcome {
    bool complete = false;
    size_t used = 0;  // bytes taken until complete
    int32_t result = -1;
    bool has_value = false;
    int32_t value = 0;
};

// Feeds the bytes one at a time and stops at the first byte for which feed returns true. used
// counts that byte, so a reply that never finishes leaves used equal to bytes.size().
Outcome run(int32_t variant, const std::string& command, const std::string& bytes) {
    LlcReply reply(variant, command);
    Outcome o;
    for (const char c : bytes) {
        ++o.used;
        if (reply.feed(static_cast<uint8_t>(c))) break;
    }
    o.complete = reply.complete();
    o.result = reply.result();
    o.has_value = reply.has_value();
    o.value = reply.value();
    return o;
}

// One reply to parse, with the result, value and number of bytes consumed that it must yield.
struct Case {
    const char* name;
    const char* command;
    std::string bytes;
    int32_t result;
    bool has_value;
    int32_t value;
    size_t used;  // 0: all of them
};

void check(int32_t variant, const Case& c) {
    SCOPED_TRACE(c.name);
    const Outcome o = run(variant, c.command, c.bytes);
    // Every case must finish. Incomplete replies are tested separately.
    ASSERT_TRUE(o.complete);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.has_value, c.has_value);
    // The value is compared only when the case expects one.
    if (c.has_value) {
        EXPECT_EQ(o.value, c.value);
    }
    EXPECT_EQ(o.used, c.used == 0 ? c.bytes.size() : c.used);
}

// Variant 1 allows lines of up to 15 characters. For example, "16 do not" sends 14 x's plus ":5",
// which is 16 characters. It fails, yet reading goes on to that line's LF: 3 + 16 + 2 = 21 bytes
// used. A wrong echo and a colonless line likewise end at the LF of the data line, after 13 bytes.
TEST(LightReply, Variant1) {
    const int32_t comm = ERR_LLC_INSTR_COMM;
    const std::string room(15, 'x');
    const Case cases[] = {
        {"set", "S100", "S100\r\nLevel:100\r\nOK\r\n", NO_ERROR, true, 100, 0},
        {"LF LF ends a line too", "S7", "S7\n\nL:7\n\nOK\n", NO_ERROR, true, 7, 0},
        {"a character after CR is dropped", "F", "F\rZ\r\nV:3\r\n>\n", NO_ERROR, true, 3, 0},
        {"the last part ends at any LF", "F", "F\r\nV:3\r\nabc\n", NO_ERROR, true, 3, 0},
        {"D: the echo and one line", "D", "D\r\nReady\r\n", NO_ERROR, false, 0, 0},
        {"wrong echo reads on to the next LF", "S1", "S2\r\nLevel:2\r\nOK\r\n", comm, false, 0, 13},
        {"no colon ends at once", "S1", "S1\r\nLevel 1\r\nOK\r\n", comm, false, 0, 13},
        {"value as atoi", "F", "F\r\nV: -42abc:7\r\n\n", NO_ERROR, true, -42, 0},
        {"no digits give 0", "F", "F\r\nV:x\r\n\n", NO_ERROR, true, 0, 0},
        {"15 characters fit", "F", "F\r\n" + room.substr(2) + ":5\r\n\n", NO_ERROR, true, 5, 0},
        {"16 do not: the line is read to its end", "F", "F\r\n" + room.substr(1) + ":5\r\nOK\r\n", comm, false, 0,
         21},
        {"an over-long echo", "F", room + "F\r\nV:1\r\n", comm, false, 0, 0},
    };
    for (const Case& c : cases) check(kLlcVariant1, c);
}

// Variant 2 allows 99 characters per line. A second empty line fails at its LF after 3 + 2 + 2 = 7
// bytes. An echo of "F" plus 99 x's is read to its CR LF, 102 bytes. A stray CR in the data fails
// at the 10th byte.
TEST(LightReply, Variant2) {
    const int32_t comm = ERR_LLC_INSTR_COMM;
    const std::string room(99, 'x');
    const Case cases[] = {
        {"set", "S100", "S100\r\nLevel:100\r\n", NO_ERROR, true, 100, 0},
        {"empty line skipped", "S100", "S100\r\n\r\nLevel:100\r\n", NO_ERROR, true, 100, 0},
        {"lone LF skipped", "F", "F\r\n\nVer:3\r\n", NO_ERROR, true, 3, 0},
        {"two empty lines are one too many", "F", "F\r\n\r\n\r\nVer:3\r\n", comm, false, 0, 7},
        {"another first character ends with success", "S5", "X5\r\nLevel:5\r\n", NO_ERROR, false, 0, 4},
        {"only the first character is compared", "S5", "S6\r\nLevel:6\r\n", NO_ERROR, true, 6, 0},
        {"H Done", "H", "H\r\nDone\r\n", NO_ERROR, false, 0, 0},
        {"H Pos", "H", "H\r\nPos:12\r\n", NO_ERROR, false, 0, 0},
        {"H anything else", "H", "H\r\nDone.\r\n", comm, false, 0, 0},
        {"F without colon", "F", "F\r\nVer 3\r\n", comm, false, 0, 0},
        {"another command", "D", "D\r\nX:1\r\n", comm, false, 0, 0},
        {"CR without LF in the echo", "F", "F\rX", comm, false, 0, 0},
        {"CR without LF after the echo", "F", "F\r\n\rX", comm, false, 0, 0},
        {"CR without LF in the data", "F", "F\r\nVer:3\r\r\n", comm, false, 0, 10},
        {"99 characters fit", "F", "F\r\n" + room.substr(2) + ":5\r\n", NO_ERROR, true, 5, 0},
        {"100 do not: read to the end", "F", "F\r\n" + room.substr(1) + ":5\r\n", comm, false, 0, 0},
        {"an over-long echo", "F", "F" + room + "\r\nVer:3\r\n", comm, false, 0, 102},
    };
    for (const Case& c : cases) check(kLlcVariant2, c);
}

// Variant 1 waits for a third line after the data, and variant 2 waits for the final LF. A line
// that never ends stays incomplete rather than failing.
TEST(LightReply, IncompleteRepliesWaitForMore) {
    EXPECT_FALSE(run(kLlcVariant1, "S1", "S1\r\nLevel:1\r\n").complete);
    EXPECT_FALSE(run(kLlcVariant2, "S1", "S1\r\nLevel:1\r").complete);
    EXPECT_FALSE(run(kLlcVariant2, "S1", std::string(5000, 'S')).complete) << "an endless line is no overrun";
}

TEST(LightReply, CommandBytesAndNumbers) {
    // Variant 1 ends S with LF but sends F bare. Variant 2 ends with CR, and a lone CR is sent
    // unchanged.
    EXPECT_EQ(llc_command_bytes(kLlcVariant1, "S100"), "S100\n");
    EXPECT_EQ(llc_command_bytes(kLlcVariant2, "S100"), "S100\r");
    EXPECT_EQ(llc_command_bytes(kLlcVariant1, "F"), "F");
    EXPECT_EQ(llc_command_bytes(kLlcVariant2, "\r"), "\r");
    // Leading blanks and a sign are skipped, digits stop at the first other character, an empty
    // string gives 0, and overflow clamps to the int32 limits.
    EXPECT_EQ(llc_atoi(" \t+17x"), 17);
    EXPECT_EQ(llc_atoi("-0"), 0);
    EXPECT_EQ(llc_atoi(""), 0);
    EXPECT_EQ(llc_atoi("99999999999999"), 2147483647);
    EXPECT_EQ(llc_atoi("-99999999999999"), -2147483647 - 1);
}

}  // namespace
