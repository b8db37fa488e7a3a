// The wave monitor's and the temperature controller's answer decoders on
// their own: sizes, acknowledgements, block checks and values, including
// the answers a faulty or hostile device could send.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "seriallink/temp_answer.h"
#include "seriallink/uz_pifoc_answer.h"
#include "seriallink/temp_comm.h"
#include "seriallink/wm_answer.h"
#include "seriallink/wm_comm.h"
#include "seriallink/wm_status_answer.h"

namespace {

// The reading is the four bytes after the status, most significant first: 0x00000271 is 625 and
// 0xFFE17B80 is -2000000. Bytes past the fifth are ignored. Fewer than five return false and leave
// both fields at 9.
TEST(PifocCurrentAnswers, AdcReadingIsStatusThenASigned32BitValue) {
    const struct {
        std::vector<uint8_t> bytes;
        bool ok;
        uint8_t status;
        int32_t reading;
    } cases[] = {
        {{0, 0, 0, 0x02, 0x71}, true, 0, 625},
        {{0, 0xFF, 0xE1, 0x7B, 0x80}, true, 0, -2000000},
        {{3, 0x80, 0, 0, 0}, true, 3, std::numeric_limits<int32_t>::min()},
        {{0, 0x7F, 0xFF, 0xFF, 0xFF, 0xAA}, true, 0, std::numeric_limits<int32_t>::max()},
        {{0, 1, 2, 3}, false, 0, 0},
        {{}, false, 0, 0},
    };
    for (const auto& c : cases) {
        uz_pc_adc_reading_t r{9, 9};
        EXPECT_EQ(uz_decode_pc_adc_read(c.bytes, &r), c.ok) << c.bytes.size();
        EXPECT_EQ(r.status, c.ok ? c.status : 9);
        EXPECT_EQ(r.reading, c.ok ? c.reading : 9);
    }
    // A null output is refused even with five valid bytes.
    EXPECT_FALSE(uz_decode_pc_adc_read(std::vector<uint8_t>(5, 0), nullptr));
}

TEST(PifocCurrentAnswers, ScanCurrentsAreStatusTwo16AndFive32BitValues) {
    // The answer is 25 bytes: status, two big-endian 16-bit words, then five big-endian signed
    // 32-bit values. The first two values go into values and the rest into first, mid and last.
    std::vector<uint8_t> bytes{1, 0x01, 0x02, 0xFF, 0xFE};
    for (int32_t v : {-1, 7, 100000, -35000, 0x01020304}) {
        // Each value is pushed most significant byte first, shifting by 24, 16, 8 and 0.
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    }
    uz_pc_currents_t c;
    ASSERT_TRUE(uz_decode_pc_read(bytes, &c));
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.words[0], 0x0102);
    EXPECT_EQ(c.words[1], 0xFFFE);
    EXPECT_EQ(c.values[0], -1);
    EXPECT_EQ(c.values[1], 7);
    EXPECT_EQ(c.first, 100000);
    EXPECT_EQ(c.mid, -35000);
    EXPECT_EQ(c.last, 0x01020304);
    // Dropping the last byte leaves 24, one short, so decoding fails and the output keeps mid = 5.
    bytes.pop_back();
    uz_pc_currents_t untouched;
    untouched.mid = 5;
    EXPECT_FALSE(uz_decode_pc_read(bytes, &untouched));
    EXPECT_EQ(untouched.mid, 5);
}

TEST(PifocCurrentAnswers, ParameterLayouts) {
    // The ADC parameters are three bytes followed by 625 as a big-endian 16-bit value. The
    // compensation parameters are two big-endian 32-bit values, 2 and -1.
    EXPECT_EQ(uz_pc_adc_set_params(1, 2, 1, 625), (std::array<uint8_t, 5>{1, 2, 1, 0x02, 0x71}));
    EXPECT_EQ(uz_ramp_comp_load_params(2, -1), (std::array<uint8_t, 8>{0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(WaveMonitorAnswer, AcknowledgementByte) {
    EXPECT_EQ(wm_ack_result(WM_ACK), NO_ERROR);
    EXPECT_EQ(wm_ack_result(WM_NAK), ERR_WM_NAK);
    // Any byte other than ACK or NAK counts as a read error.
    for (const uint8_t other : {0x00, 0x41, 0xF9, 0xFF}) EXPECT_EQ(wm_ack_result(other), ERR_WM_READ) << int{other};
}

TEST(WaveMonitorAnswer, BlockSizes) {
    EXPECT_EQ(wm_block_size(WM_RESP_READ, 4), 4);
    EXPECT_EQ(wm_block_size(WM_RESP_READ_ACK, 4), 5) << "data and the acknowledgement";
    // The largest count plus the acknowledgement is 2^31, which fits only because the size is
    // 64-bit. Counts of 0 or below give 0, and WM_RESP_ACK has no data block.
    EXPECT_EQ(wm_block_size(WM_RESP_READ_ACK, std::numeric_limits<int32_t>::max()), int64_t{1} << 31);
    for (const int32_t bad : {0, -1, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(wm_block_size(WM_RESP_READ, bad), 0) << bad;
        EXPECT_EQ(wm_block_size(WM_RESP_READ_ACK, bad), 0) << bad;
    }
    EXPECT_EQ(wm_block_size(WM_RESP_ACK, 4), 0) << "not a block kind";
}

TEST(WaveMonitorAnswer, CountedSizeIsRefusedBeyondTheLimitOrNegative) {
    struct Case {
        int32_t count, respLen, itemSize;
        int64_t size;
    };
    // The size is 4 count bytes + count × itemSize + respLen + 1 acknowledgement byte: 3 × 8 gives
    // 4 + 24 + 1 = 29, and 0 items after 2 bytes gives 7. Any negative input, or a total above
    // WM_MAX_ANSWER_BYTES, gives 0. A total of exactly the limit is kept: 4 + (limit − 5) + 1.
    const Case cases[] = {
        {3, 0, 8, 29},  // 4 count bytes, 24 data bytes, ACK
        {0, 2, 8, 7},
        {-1, 0, 8, 0},
        {1, -1, 8, 0},
        {1, 0, -8, 0},
        {std::numeric_limits<int32_t>::max(), 0, std::numeric_limits<int32_t>::max(), 0},
        {1, static_cast<int32_t>(WM_MAX_ANSWER_BYTES) - 5, 0, WM_MAX_ANSWER_BYTES},
        {1, static_cast<int32_t>(WM_MAX_ANSWER_BYTES) - 4, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wm_counted_size(c.count, c.respLen, c.itemSize), c.size)
            << c.count << " items of " << c.itemSize << " after " << c.respLen;
    }
}

TEST(WaveMonitorAnswer, LittleEndianValues) {
    const std::array<uint8_t, 9> data = {0xFB, 0xFF, 0xFF, 0xFF, 0x1B, 0x03, 0x00, 0x00, WM_ACK};
    // Little-endian: FB FF FF FF is -5, and 1B 03 00 00 is 0x031B = 795.
    EXPECT_EQ(wm_le32(std::span(data).first<4>()), -5);
    int32_t values[2] = {7, 7};
    ASSERT_TRUE(wm_decode_values(data, values));
    EXPECT_EQ(values[0], -5);
    EXPECT_EQ(values[1], 795);
    int32_t three[3] = {7, 7, 7};
    // Three values need 12 bytes. With only 9 the call fails, and three[0] stays 7.
    EXPECT_FALSE(wm_decode_values(data, three)) << "9 bytes hold two values";
    EXPECT_EQ(three[0], 7) << "untouched";
    EXPECT_FALSE(wm_decode_values({}, std::span(values, 1)));
}

// 1.5f, 2.5f and -0.75f as little-endian bytes.
#define WM_F_1_5 0x00, 0x00, 0xC0, 0x3F
#define WM_F_2_5 0x00, 0x00, 0x20, 0x40
#define WM_F_M0_75 0x00, 0x00, 0x40, 0xBF

TEST(WaveMonitorAnswer, StatusWordsAreReadLittleEndian) {
    // Nine little-endian words (36 bytes) plus the ACK. Words 0 to 2 and 7 are skipped, words 3 to
    // 5 are floats, word 6 is the calibration age and word 8 the flags, so 04 03 02 01 reads as
    // 0x01020304.
    const std::array<uint8_t, 37> data = {
        0xAA, 0xAA, 0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB, 0xCC, 0xCC, 0xCC, 0xCC,  // words 0-2: the monitor's own
        WM_F_1_5, WM_F_2_5, WM_F_M0_75,                                        // words 3-5
        0x04, 0x03, 0x02, 0x01,                                                // word 6: calibration age
        0xDD, 0xDD, 0xDD, 0xDD,                                                // word 7
        0x01, 0x00, 0x00, 0xC0,                                                // word 8: flags
        WM_ACK};
    WmStatusAnswer status{};
    ASSERT_TRUE(wm_decode_status(data, status));
    EXPECT_EQ(status.maxRange, 1.5f);
    EXPECT_EQ(status.minRate, 2.5f);
    EXPECT_EQ(status.maxRate, -0.75f);
    EXPECT_EQ(status.calAge, 0x01020304u);
    EXPECT_EQ(status.flags, 0xC0000001u);

    WmStatusAnswer untouched{9.0f, 9.0f, 9.0f, 9, 9};
    // 35 bytes cannot hold the nine words, so decoding fails and flags keep 9.
    EXPECT_FALSE(wm_decode_status(std::span(data).first(35), untouched)) << "one byte short";
    EXPECT_EQ(untouched.flags, 9u);
    EXPECT_FALSE(wm_decode_status({}, untouched));
}

TEST(WaveMonitorAnswer, CalibrationSizeFollowsTheFlagWord) {
    struct Case {
        uint32_t flags;
        int32_t first;    // decided by the first status
        int32_t recheck;  // decided by a second status with these flags
    };
    // Bit 30 selects the 40-byte block and bit 31 the 4-byte one, with bit 30 winning when both
    // are set. With bit 0 alone, or with only bits 28 and 29, the first status decides nothing and
    // the recheck gives 4.
    const Case cases[] = {
        {0x40000001, 40, 40},  // bits 30 and 0
        {0x80000001, 4, 4},    // bits 31 and 0
        {0xC0000001, 40, 40},  // bit 30 wins
        {0x00000001, 0, 4},    // bit 0 alone: a second status decides
        {0x30000001, 0, 4},    // bits 28 and 29 decide nothing
        {0x40000000, 40, 40},
        {0x80000000, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wm_cal_size(c.flags), c.first) << std::hex << c.flags;
        EXPECT_EQ(wm_cal_size_on_recheck(c.flags), c.recheck) << std::hex << c.flags;
    }
}

TEST(WaveMonitorAnswer, CalibrationBlockOfEitherSize) {
    // 40 bytes plus the ACK: four ADC gains and the system gain as floats (20 bytes), four
    // little-endian 16-bit offsets (8 bytes), then three phase floats (12 bytes). The system gain
    // sits at bytes 16 to 19.
    const std::array<uint8_t, 41> data = {
        WM_F_1_5, WM_F_2_5, WM_F_M0_75, WM_F_1_5,  // ADC gains A-D
        WM_F_2_5,                                  // system gain
        0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80,  // ADC offsets A-D
        WM_F_M0_75, WM_F_1_5, WM_F_2_5,            // phase offsets 01, 12, 23
        WM_ACK};
    WmCalAnswer cal{};
    ASSERT_TRUE(wm_decode_cal(data, kWmCalFullBytes, cal));
    EXPECT_EQ(cal.adcGain[0], 1.5f);
    EXPECT_EQ(cal.adcGain[1], 2.5f);
    EXPECT_EQ(cal.adcGain[2], -0.75f);
    EXPECT_EQ(cal.adcGain[3], 1.5f);
    EXPECT_EQ(cal.sysGain, 2.5f);
    EXPECT_EQ(cal.adcOffset[0], 1u);
    EXPECT_EQ(cal.adcOffset[1], 0xFFFFu);
    EXPECT_EQ(cal.adcOffset[2], 0x1234u);
    EXPECT_EQ(cal.adcOffset[3], 0x8000u);
    EXPECT_EQ(cal.phaseOffset[0], -0.75f);
    EXPECT_EQ(cal.phaseOffset[1], 1.5f);
    EXPECT_EQ(cal.phaseOffset[2], 2.5f);

    // The 4-byte answer is the system gain; everything else becomes 0.
    ASSERT_TRUE(wm_decode_cal(std::span(data).subspan(16, 4), kWmCalGainBytes, cal));
    EXPECT_EQ(cal.sysGain, 2.5f);
    EXPECT_EQ(cal.adcGain[0], 0.0f);
    EXPECT_EQ(cal.adcOffset[1], 0u);
    EXPECT_EQ(cal.phaseOffset[2], 0.0f);

    WmCalAnswer untouched{};
    untouched.sysGain = 9.0f;
    EXPECT_FALSE(wm_decode_cal(std::span(data).first(39), kWmCalFullBytes, untouched)) << "one byte short";
    EXPECT_FALSE(wm_decode_cal(std::span(data).first(3), kWmCalGainBytes, untouched));
    // Sizes other than the two constants fail, including 41, the length with the ACK. None of the
    // failures change sysGain.
    for (const int32_t size : {0, 5, 36, -4, 41}) EXPECT_FALSE(wm_decode_cal(data, size, untouched)) << size;
    EXPECT_EQ(untouched.sysGain, 9.0f);
}

#undef WM_F_1_5
#undef WM_F_2_5
#undef WM_F_M0_75

TEST(TempAnswer, BlockCheckAndWriteAnswer) {
    // An empty text checks to TEMP_ETX itself, so the ETX byte takes part in the check.
    EXPECT_EQ(temp_bcc("IM0002."), 0x2B);
    EXPECT_EQ(temp_bcc(""), TEMP_ETX);
    EXPECT_EQ(temp_write_result(TEMP_ACK), NO_ERROR);
    // Only a NAK fails. An ACK or any other byte counts as success.
    EXPECT_EQ(temp_write_result('x'), NO_ERROR) << "only a NAK fails a write";
    EXPECT_EQ(temp_write_result(TEMP_NAK), ERR_TEMP_SENSOR_COMM);
}

// Feeds `bytes` (what follows STX) and returns the first result that ends
// the value, or TEMP_VALUE_MORE when the bytes end first.
int32_t feed(TempValueReader& reader, const std::string& bytes, size_t* used = nullptr) {
    // Stops at the first byte whose result is not TEMP_VALUE_MORE. used then counts the bytes
    // taken, that byte included.
    int32_t result = TEMP_VALUE_MORE;
    size_t i = 0;
    while (i < bytes.size() && result == TEMP_VALUE_MORE) result = reader.take(bytes[i++]);
    if (used != nullptr) *used = i;
    return result;
}

TEST(TempAnswer, ValueReader) {
    const std::string sp = "SP0250.";
    struct Case {
        const char* name;
        std::string bytes;
        int32_t result;
        std::string text;
    };
    // A value ends at ETX, and the byte after ETX is the check; the text kept excludes both. An
    // empty value is ETX followed by ETX, because the empty check is ETX. One byte past
    // TEMP_STR_MAX_LEN fails with ERR_TEMP_SENSOR_READ, and the first TEMP_STR_MAX_LEN bytes are
    // kept.
    const Case cases[] = {
        {"value", sp + '\x03' + static_cast<char>(temp_bcc(sp)), NO_ERROR, sp},
        {"empty value", std::string(1, TEMP_ETX) + TEMP_ETX, NO_ERROR, ""},
        {"wrong check", sp + '\x03' + 'Z', ERR_TEMP_SENSOR_CHECKSUM, sp},
        {"cut before ETX", sp, TEMP_VALUE_MORE, sp},
        {"cut before the check", sp + '\x03', TEMP_VALUE_MORE, sp},
        {"longest value", std::string(TEMP_STR_MAX_LEN, 'A') + '\x03' +
                              static_cast<char>(temp_bcc(std::string(TEMP_STR_MAX_LEN, 'A'))),
         NO_ERROR, std::string(TEMP_STR_MAX_LEN, 'A')},
        {"too long", std::string(TEMP_STR_MAX_LEN + 1, 'A') + '\x03', ERR_TEMP_SENSOR_READ,
         std::string(TEMP_STR_MAX_LEN, 'A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempValueReader reader;
        size_t used = 0;
        EXPECT_EQ(feed(reader, c.bytes, &used), c.result);
        EXPECT_EQ(reader.text, c.text);
        if (c.result == NO_ERROR) {
            EXPECT_EQ(used, c.bytes.size()) << "the check ends the answer";
        }
    }
    TempValueReader reader;
    // After a mismatch, the reader holds both check bytes: the one received and the one computed.
    ASSERT_EQ(feed(reader, sp + '\x03' + 'Z'), ERR_TEMP_SENSOR_CHECKSUM);
    EXPECT_EQ(reader.sent, 'Z');
    EXPECT_EQ(reader.calc, temp_bcc(sp));
}

TEST(TempAnswer, ParameterValueFollowsTheMnemonicAndFits) {
    struct Case {
        const char* answer;
        const char* asked;
        size_t capacity;
        int32_t result;
        const char* value;
    };
    // The answer must begin with the asked mnemonic, and the rest is copied with a terminator. So
    // "0250." needs 6 chars and fails in 5, while "SP" alone fits its empty value in 1. A
    // different mnemonic, an answer shorter than the mnemonic, or the one-letter request "S" all
    // fail.
    const Case cases[] = {
        {"SP0250.", "SP", 8, NO_ERROR, "0250."},
        {"SP", "SP", 1, NO_ERROR, ""},
        {"SP0250.", "SP", 5, ERR_TEMP_SENSOR_READ, ""},  // no room for the terminator
        {"PV0250.", "SP", 8, ERR_TEMP_SENSOR_READ, ""},
        {"S", "SP", 8, ERR_TEMP_SENSOR_READ, ""},
        {"SP0250.", "S", 8, ERR_TEMP_SENSOR_READ, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " for " + c.asked);
        // The output is prefilled with '#' so that a failure can be seen to leave it unchanged.
        std::vector<char> out(c.capacity, '#');
        ASSERT_EQ(temp_param_value(c.answer, c.asked, out), c.result);
        if (c.result == NO_ERROR) {
            EXPECT_STREQ(out.data(), c.value);
        } else {
            EXPECT_EQ(out[0], '#') << "untouched";
        }
    }
}

}  // namespace
