// The encoder conversion table: entries from ENC_TABLE texts, and the table
// a file leaves.
#include "config_fixture.h"
#include "errors/err_codes.h"

namespace {

// The entry number n is stored into the entry before parsing because results depend on it.
// PARALLEL_BIT is refused on an even entry. 1/T places word1 at 0xBFF8 + 8·n, so entry 4 gives
// 0xC018.
struct EntryCase {
    uint32_t n;
    const char* text;
    int32_t err;
    EncTableEntry expected;  // for good texts
    const char* message;     // printed before the line message
};

// Worked values: BIAS -2 becomes word2 0xFFFFFE00, which is -512, that is -2 × 256 as 32 bits.
// Words after # are ignored, so that line's trailing SUM 1 has no effect. A text that fails names
// every missing keyword in a single message.
const EntryCase kEntries[] = {
    {1, "INCREMENTAL", NO_ERROR, {1, 3, 1, 0xC0C000, 0, 0}, ""},
    {4, "1/t", NO_ERROR, {4, 1, 1, 0xC018, 0, 0}, ""},
    {1, "PARALLEL_BIT", NO_ERROR, {1, 2, 1, 0x80C000, 0, 0}, ""},
    {2, "PARALLEL_BIT", ERR_CORRUPT_DATA_FILE, {}, "PARALLEL_BIT must be on an ODD encoder.\n"},
    {4, "ADC_REGISTER SIGNED 1", NO_ERROR, {4, 4, 1, 0x18C00F, 0, 0}, ""},
    {3, "INTEGRATED_ANALOG BIAS -2", NO_ERROR, {3, 5, 2, 0x50C00E, 0xFFFFFE00, 0}, ""},
    {1, "INTEGRATED_ANALOG", ERR_CORRUPT_DATA_FILE, {}, "Missing required information for INTEGRATED_ANALOG: BIAS\n"},
    {1, "PARALLEL_POS X ADDR 0x1234 SIZE 16", NO_ERROR, {1, 6, 2, 0x601234, 0xFFFF, 0}, ""},
    {1, "parallel_pos y addr 010 size 24", NO_ERROR, {1, 6, 2, 0x200008, 0x7FFFF, 0}, ""},
    {1, "PARALLEL_POS Y ADDR 8 SIZE 24 SHIFT 1", NO_ERROR, {1, 6, 2, 0x280008, 0xFFFFFF, 0}, ""},
    {1, "PARALLEL_POS Z ADDR 8 SIZE 4", ERR_CORRUPT_DATA_FILE, {}, "Expected an X or Y after PARALLEL_POS.\n"},
    {1, "FILTERED_PARALLEL_POS X ADDR 1 SIZE 8 FILTER 7 # the rest is a comment SUM 1", NO_ERROR,
     {1, 7, 3, 0x700001, 0xFF, 7}, ""},
    {1, "TIME_BASED ADDR 5", ERR_CORRUPT_DATA_FILE, {}, "Missing required information for TIME_BASED: SCALE\n"},
    {1, "TIME_BASED ADDR 5 SCALE 3 BIAS 9", NO_ERROR, {1, 8, 2, 0x400005, 3, 0}, ""},
    {1, "EXPONENTIAL", ERR_CORRUPT_DATA_FILE, {},
     "Missing required information for EXPONENTIAL: ADDR, MAX_CHANGE, FILTER\n"},
    {1, "INCREMENTAL SUM 1 SUM 0 SUM 2", NO_ERROR, {1, 3, 1, 0xC1C000, 0, 0}, ""},
    {1, "INCREMENTAL ADDR 0x10000", ERR_CORRUPT_DATA_FILE, {}, "Expected an Unsigned 16-Bit integer value for ADDR\n"},
    {1, "INCREMENTAL addr", ERR_CORRUPT_DATA_FILE, {}, "Expected a value for ADDR.\n"},
    {1, "PARALLEL_POS X ADDR 1 SIZE 25", ERR_PARAM_OUT_OF_RANGE, {}, "Invalid size value.\n"},
    {1, "ROTARY", ERR_INVALID_PARAM, {}, "Invalid encoder type: ROTARY\n"},
};

// Each case gets its own message capture and a zeroed entry. The printed text must equal the
// expected message exactly, so a good text must print nothing.
TEST(McEncEntry, EntriesFromTheirTexts) {
    for (const EntryCase& c : kEntries) {
        testing_support::CaptureMessages messages;
        EncTableEntry e{};
        e.entry = c.n;
        EXPECT_EQ(mc_parse_enc_entry(&e, c.text), c.err) << c.text;
        EXPECT_EQ(messages.text(), c.message) << c.text;
        // Fields are compared only for texts that parse. std::hex makes the packed words print in
        // hex when they differ.
        if (c.err != NO_ERROR) continue;
        EXPECT_EQ(e.entry, c.expected.entry) << c.text;
        EXPECT_EQ(e.type, c.expected.type) << c.text;
        EXPECT_EQ(e.words, c.expected.words) << c.text;
        EXPECT_EQ(e.word1, c.expected.word1) << std::hex << c.text;
        EXPECT_EQ(e.word2, c.expected.word2) << std::hex << c.text;
        EXPECT_EQ(e.word3, c.expected.word3) << c.text;
    }
}

using McEncTable = McConfigTest;

// One ENC_TABLE line fills index 0, and index 1 becomes a type-0 entry. Index 2 keeps the default
// table's type 3.
TEST_F(McEncTable, OneLineCutsTheDefaultTable) {
    ASSERT_EQ(parse("AXIS 0\nENC_TABLE INCREMENTAL\n"), NO_ERROR);
    EXPECT_EQ(config().encTable[0].word1, 0xC0C000U);
    EXPECT_EQ(config().encTable[0].type, 3U);
    EXPECT_EQ(config().encTable[1].type, 0U);
    EXPECT_EQ(config().encTable[2].type, 3U);  // behind the end, as before
}

TEST_F(McEncTable, SecondLineIsEntryTwo) {
    EXPECT_EQ(parse("AXIS 0\nENC_TABLE INCREMENTAL\nENC_TABLE PARALLEL_BIT\n"), ERR_CORRUPT_DATA_FILE);
    EXPECT_EQ(messages(), "PARALLEL_BIT must be on an ODD encoder.\n" + line_message("ERR_CORRUPT_DATA_FILE", 3));
}

TEST_F(McEncTable, SixteenEntriesAtMost) {
    std::string file = "AXIS 0\n";
    for (int i = 0; i < 16; ++i) file += "ENC_TABLE 1/T\n";
    ASSERT_EQ(parse(file), NO_ERROR);
    EXPECT_EQ(config().encTable[15].word1, 0xBFF8U + 8 * 16);
    EXPECT_EQ(config().encTable[16].type, 0U);
    EXPECT_EQ(parse(file + "ENC_TABLE 1/T\n"), ERR_CORRUPT_DATA_FILE);
    EXPECT_EQ(messages(), "Too many encoder table entries.\n" + line_message("ERR_CORRUPT_DATA_FILE", 18));
}

}  // namespace
