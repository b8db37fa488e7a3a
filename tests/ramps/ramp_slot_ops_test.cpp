// The ramp slot operations that need no channel: matching and finding,
// IDs, slope changes on boards whose copy is simply freed, and the
// refusals that come before anything is sent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_slots.h"
#include "support/test_support.h"
#include "tests/ramps/ramp_slot_support.h"

namespace {

using testing_support::CaptureMessages;

// An instrument of `board` holding `count` ramps with a plain header.
struct Instrument {
    // Points si.ramps at the member array of eight ramps and marks every slotTable entry 0xFF, so
    // no ramp starts out in a slot. count must stay within 8.
    explicit Instrument(int32_t board, int32_t count = 1) {
        si.instrBdType = board;
        for (int32_t i = 0; i < count; ++i) {
            ramp_slot_test::plain_ramp(set[i], i, i);
        }
        si.ramps.set = set;
        si.ramps.count = count;
        std::memset(si.ramps.slotTable, 0xFF, sizeof si.ramps.slotTable);
    }
    // Clears the pointer so si is not left referring to this object's array.
    ~Instrument() { si.ramps.set = nullptr; }
    SystemInfo si{};
    rr_ramp_t set[8]{};
};

// Seeds the buffer with "untouched" and returns "fits" on a match. Otherwise it returns whatever
// rr_ramp_matches wrote as its reason.
std::string reason(const SystemInfo* si, int32_t index, int32_t type, int32_t nb, double len, int32_t mux,
                   double rate, int32_t skip) {
    char text[128];
    std::strcpy(text, "untouched");
    const bool fits = rr_ramp_matches(si, index, type, nb, len, mux, rate, skip, text, sizeof text);
    return fits ? "fits" : text;
}

// The plain header has nBuckets 40, scanLen 50, rampMux 0, cameraRate 25 and grabSkip 0. A query
// of 0 for buckets, length and rate, or -1 for mux and skip, asks nothing. Query type 1 accepts a
// ramp of type 5, but a query for 5 itself is refused. 50.9 and 25.05 still fit where 51.5 and
// 25.2 do not. Header board 0 fits board 1 and 3 does not. With several mismatches, nBuckets is
// reported ahead of mux and board.
TEST(RampMatching, ReasonsInOrder) {
    Instrument in(1);
    rr_ramp_hdr_t& h = in.set[0].hdr;
    const struct {
        const char* what;
        int32_t rampType;
        int32_t headerBoard;
        int32_t type, nb;
        double len;
        int32_t mux;
        double rate;
        int32_t skip;
        const char* expected;
    } cases[] = {
        {"all any", 0, 0, 0, 0, 0, -1, 0, -1, "fits"},
        {"all given", 0, 1, 0, 40, 50.9, 0, 25.05, 0, "fits"},
        {"PMI 5 fits PMI", 5, 0, 1, 0, 0, -1, 0, -1, "fits"},
        {"PMI 5 is not 5", 5, 0, 5, 0, 0, -1, 0, -1, "ramp rampType = 5 (PMI)  expected 5 (PMI)"},
        {"type", 0, 0, 17, 0, 0, -1, 0, -1, "ramp rampType = 0 (SWLI)  expected 17 (BTW)"},
        {"SWLI for PMI", 0, 0, 1, 0, 0, -1, 0, -1, "ramp rampType = 0 (SWLI)  expected 1 (PMI)"},
        {"expected type", 0, 0, 21, 0, 0, -1, 0, -1, "expected rampType = 21 is invalid"},
        {"ramp type", 21, 0, 0, 0, 0, -1, 0, -1, "ramp rampType = 21 is invalid"},
        {"type 20 has no name", 20, 0, 0, 0, 0, -1, 0, -1, "ramp rampType = 20 (?)  expected 0 (SWLI)"},
        {"buckets", 0, 0, 0, 39, 0, -1, 0, -1, "ramp nBuckets = 40  expected nBuckets = 39"},
        {"scan length", 0, 0, 0, 0, 51.5, -1, 0, -1, "ramp scanLen = 50  expected scanLen = 51.5"},
        {"mux", 0, 0, 0, 0, 0, 1, 0, -1, "ramp rampMux = 0  expected rampMux = 1"},
        {"camera rate", 0, 0, 0, 0, 0, -1, 25.2, -1, "ramp cameraRate = 25  expected cameraRate = 25.2"},
        {"grab skip", 0, 0, 0, 0, 0, -1, 0, 1, "ramp grabSkip = 0  expected grabSkip = 1"},
        {"board", 0, 3, 0, 0, 0, -1, 0, -1, "ramp instrBdType = 3  expected instrBdType = 1"},
        {"first failure wins", 0, 3, 0, 39, 0, 1, 0, -1, "ramp nBuckets = 40  expected nBuckets = 39"},
    };
    for (const auto& c : cases) {
        h.rampType = c.rampType;
        h.instrBdType = c.headerBoard;
        EXPECT_EQ(reason(&in.si, 0, c.type, c.nb, c.len, c.mux, c.rate, c.skip), c.expected) << c.what;
    }
}

// On a board-8 instrument, header boards 0, 1 and 8 fit while 3 and 5 do not. A null buffer with
// capacity 0 still gives the answer.
TEST(RampMatching, BoardsOfCanInstruments) {
    Instrument in(8);
    for (const auto& [board, fits] : {std::pair{0, true}, {1, true}, {8, true}, {3, false}, {5, false}}) {
        in.set[0].hdr.instrBdType = board;
        EXPECT_EQ(rr_ramp_matches(&in.si, 0, 0, 0, 0, -1, 0, -1, nullptr, 0), fits) << board;
    }
    EXPECT_EQ(reason(&in.si, 0, 0, 0, 0, -1, 0, -1), "ramp instrBdType = 5  expected instrBdType = 8");
}

// A null instrument and a null set both read "invalid sysInfo". An index below 0 or at count reads
// "invalid rampIndex".
TEST(RampMatching, InvalidInstrumentAndIndex) {
    Instrument in(1);
    EXPECT_EQ(reason(nullptr, 0, 0, 0, 0, -1, 0, -1), "invalid sysInfo");
    EXPECT_EQ(reason(&in.si, 1, 0, 0, 0, -1, 0, -1), "invalid rampIndex");
    EXPECT_EQ(reason(&in.si, -1, 0, 0, 0, -1, 0, -1), "invalid rampIndex");
    in.si.ramps.set = nullptr;
    EXPECT_EQ(reason(&in.si, 0, 0, 0, 0, -1, 0, -1), "invalid sysInfo");
}

// Capacity 8 keeps 7 characters plus the terminator, "ramp ra", and leaves byte 8 as it was.
// Capacity 0 writes nothing, so text[0] still holds the 'r' from the previous call.
TEST(RampMatching, ReasonNeverPassesTheCapacity) {
    Instrument in(1);
    char text[16];
    std::memset(text, '#', sizeof text);
    EXPECT_FALSE(rr_ramp_matches(&in.si, 0, 17, 0, 0, -1, 0, -1, text, 8));
    EXPECT_STREQ(text, "ramp ra");
    EXPECT_EQ(text[8], '#');
    EXPECT_FALSE(rr_ramp_matches(&in.si, 0, 17, 0, 0, -1, 0, -1, text, 0));
    EXPECT_EQ(text[0], 'r');
}

// Ramps are checked from index 0, so the query for type 1 is met by ramp 1 (type 3) before ramp 2
// (type 1). nBuckets 40 fits the plain ramp 0, and 7 fits none. A null instrument or null set
// gives -1.
TEST(RampMatching, FindTakesTheFirstThatFits) {
    Instrument in(1, 4);
    in.set[1].hdr.rampType = 3;
    in.set[2].hdr.rampType = 1;
    in.set[3].hdr.rampType = 17;
    EXPECT_EQ(rr_find_ramp(&in.si, 1, 0, 0, -1, 0, -1), 1);
    EXPECT_EQ(rr_find_ramp(&in.si, 17, 0, 0, -1, 0, -1), 3);
    EXPECT_EQ(rr_find_ramp(&in.si, 0, 40, 0, -1, 0, -1), 0);
    EXPECT_EQ(rr_find_ramp(&in.si, 0, 7, 0, -1, 0, -1), -1);
    EXPECT_EQ(rr_find_ramp(nullptr, 0, 0, 0, -1, 0, -1), -1);
    in.si.ramps.set = nullptr;
    EXPECT_EQ(rr_find_ramp(&in.si, 0, 0, 0, -1, 0, -1), -1);
}

// Ramp 0 gets the smallest non-negative ID that the other ramps do not use. Its old ID is ignored,
// and 255 or a negative ID in another ramp takes nothing away.
TEST(RampIds, SmallestFreeIdOfTheOthers) {
    const struct {
        std::vector<int32_t> ids;  // the set's rampIDs; ramp 0 gets the new one
        int32_t expected;
    } cases[] = {
        {{7, 1, 2, 3}, 0},  // the others use 1 to 3
        {{0, 1, 2, 3}, 0},  // its own ID counts as free
        {{9, 0, 1, 3}, 2},
        {{9, 0, 255, 1}, 2},  // 255 (empty slot) is never an ID
        {{9, 0, -4, 1}, 2},
    };
    for (const auto& c : cases) {
        Instrument in(1, static_cast<int32_t>(c.ids.size()));
        for (std::size_t i = 0; i < c.ids.size(); ++i) in.set[i].hdr.rampID = c.ids[i];
        ASSERT_EQ(rr_assign_ramp_id(&in.si, 0), NO_ERROR);
        EXPECT_EQ(in.set[0].hdr.rampID, c.expected);
    }
}

TEST(RampIds, NoneFreeAndRefusals) {
    // static keeps the 256-element array off the stack. Ramps 1 to 255 use IDs 0 to 254, and 255
    // is never an ID, so nothing is left for ramp 0. A count of 256 also makes 256 the first
    // invalid index.
    static rr_ramp_t many[256]{};
    Instrument in(1);
    for (int32_t i = 0; i < 256; ++i) many[i].hdr.rampID = i - 1;  // ramps 1..255 use 0..254
    in.si.ramps.set = many;
    in.si.ramps.count = 256;
    CaptureMessages capture;
    EXPECT_EQ(rr_assign_ramp_id(&in.si, 0), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(capture.text(), "rr_assign_ramp_id: no available ramp ID values\n");
    EXPECT_EQ(rr_assign_ramp_id(&in.si, 256), ERR_INVALID_RAMP_INDEX);
    EXPECT_EQ(rr_assign_ramp_id(&in.si, -1), ERR_INVALID_RAMP_INDEX);
    in.si.ramps.set = nullptr;
    EXPECT_EQ(rr_assign_ramp_id(&in.si, 0), ERR_NO_RAMP_INFO);
    EXPECT_EQ(rr_assign_ramp_id(nullptr, 0), ERR_NO_RAMP_INFO);
}

// Each slope case starts from the plain header at index 0, whose rampSlope is 80 and updateRate
// 63936.
void slope_ramp(rr_ramp_t& r) { ramp_slot_test::plain_ramp(r, 0, 0); }

// updateRate becomes 65536 - 1600 / factor, where 1600 = 65536 - 63936. nBuckets becomes 40 /
// factor, halved again when grabSkip is 1. For example, factor 1.6 gives 65536 - 1000 = 64536 and
// 40 / 1.6 = 25.
TEST(RampSlope, FiguresFollowTheFactor) {
    const struct {
        double factor;
        int32_t grabSkip;
        int32_t updateRate, nBuckets;
    } cases[] = {
        {1.0, 0, 63936, 40},
        {2.0, 0, 64736, 20},   // 65536 - 800
        {0.5, 0, 62336, 80},   // 65536 - 3200
        {1.0, 1, 63936, 20},
        {3.0, 0, 65003, 13},   // 65536 - 533.33 -> 65002.67 rounds to 65003; 4000 x 25 / 7504.7 -> 13
        {1.6, 0, 64536, 25},   // 65536 - 1000
    };
    for (const auto& c : cases) {
        Instrument in(5);
        slope_ramp(in.set[0]);
        in.set[0].hdr.grabSkip = c.grabSkip;
        ASSERT_EQ(rr_adjust_ramp_slope(&in.si, 0, c.factor), NO_ERROR) << c.factor;
        EXPECT_EQ(in.set[0].hdr.updateRate, c.updateRate) << c.factor;
        EXPECT_EQ(in.set[0].hdr.nBuckets, c.nBuckets) << c.factor;
        EXPECT_FLOAT_EQ(in.set[0].hdr.rampSlope, static_cast<float>(80.0 * c.factor));
    }
}

// Board 5 and CAN instruments keep their copies elsewhere: the slot is
// freed so the next load puts the ramp there at its new rate.
TEST(RampSlope, FreesTheSlotOnBoard5AndCan) {
    // On both boards ramp 1 starts in slot 2. After the change, both the ramp and the table entry
    // read 0xFF.
    for (int32_t board : {5, 8}) {
        Instrument in(board, 2);
        slope_ramp(in.set[1]);
        in.set[1].instrSlot = 2;
        in.si.ramps.slotTable[2] = 1;
        ASSERT_EQ(rr_adjust_ramp_slope(&in.si, 1, 1.25), NO_ERROR) << board;
        EXPECT_EQ(in.set[1].instrSlot, 0xFF) << board;
        EXPECT_EQ(in.si.ramps.slotTable[2], 0xFF) << board;
    }
}

// Zero, negative, infinite, NaN and vanishing factors are refused with the header unchanged byte
// for byte and the slot kept.
TEST(RampSlope, RefusalsChangeNothing) {
    Instrument in(5);
    slope_ramp(in.set[0]);
    in.set[0].instrSlot = 1;
    const rr_ramp_hdr_t before = in.set[0].hdr;
    for (double f : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e-50}) {
        EXPECT_EQ(rr_adjust_ramp_slope(&in.si, 0, f), ERR_INVALID_PARAM) << f;
        EXPECT_EQ(std::memcmp(&before, &in.set[0].hdr, sizeof before), 0) << f;
        EXPECT_EQ(in.set[0].instrSlot, 1) << f;
    }
    // A zero sample clock is refused even with a valid factor.
    in.set[0].hdr.sampleClkFreq = 0;
    EXPECT_EQ(rr_adjust_ramp_slope(&in.si, 0, 2.0), ERR_INVALID_PARAM);
    // Trigger addresses whose span does not fit 32 bits give no nBuckets.
    in.set[0].hdr = before;
    in.set[0].hdr.trigStartAddr = INT32_MIN;
    in.set[0].hdr.trigEndAddr = INT32_MAX;
    in.set[0].hdr.cameraRate = 1e6f;
    EXPECT_EQ(rr_adjust_ramp_slope(&in.si, 0, 1.0), ERR_INVALID_PARAM);
    // rampSlope is unchanged, so nothing was written before the refusal.
    EXPECT_EQ(in.set[0].hdr.rampSlope, before.rampSlope);
    in.set[0].hdr = before;
    // Type 1 (PMI) is refused with a message. Index 1 with only one ramp and a null set both give
    // ERR_NO_RAMP_INFO, not an index error.
    in.set[0].hdr.rampType = 1;
    CaptureMessages capture;
    EXPECT_EQ(rr_adjust_ramp_slope(&in.si, 0, 2.0), ERR_INVALID_PARAM);
    EXPECT_EQ(capture.text(), "rr_adjust_ramp_slope: ramp must be type SWLI or BTW\n");
    EXPECT_EQ(rr_adjust_ramp_slope(&in.si, 1, 2.0), ERR_NO_RAMP_INFO);
    in.si.ramps.set = nullptr;
    EXPECT_EQ(rr_adjust_ramp_slope(&in.si, 0, 2.0), ERR_NO_RAMP_INFO);
}

// Refusals before anything could be sent: no channel is open here.
TEST(RampSlotRefusals, BeforeAnythingIsSent) {
    // With two ramps, indices 2 and -1 are out of range. Ramp 0 holds no slot, so it cannot be
    // started by index. Board 1 refuses slots -1, 12 and 255, and board 3 refuses slot 4.
    Instrument in(1, 2);
    EXPECT_EQ(rr_load_ramp(&in.si, 2), ERR_INVALID_RAMP_INDEX);
    EXPECT_EQ(rr_load_ramp(&in.si, -1), ERR_INVALID_RAMP_INDEX);
    EXPECT_EQ(rr_ramp_start_index(&in.si, 2), ERR_INVALID_RAMP_INDEX);
    EXPECT_EQ(rr_ramp_start_index(&in.si, 0), ERR_INVALID_PARAM) << "holds no slot";
    for (int32_t slot : {-1, 12, 255}) EXPECT_EQ(rr_ramp_start_slot(&in.si, slot), ERR_INVALID_PARAM) << slot;
    in.si.instrBdType = 3;
    EXPECT_EQ(rr_ramp_start_slot(&in.si, 4), ERR_INVALID_PARAM);
    // Board 2 is refused by load, start and gain alike, and the start and gain messages name the
    // board. An inUse of -1 is caught before the board is checked.
    in.si.instrBdType = 2;
    CaptureMessages capture;
    EXPECT_EQ(rr_load_ramp(&in.si, 0), ERR_INVALID_PARAM);
    capture.clear();
    EXPECT_EQ(rr_ramp_start_slot(&in.si, 0), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(capture.text(), "rr_ramp_start_slot: invalid instrBdType 2\n");
    capture.clear();
    in.si.ramps.inUse = -1;
    EXPECT_EQ(rr_setRampGain(&in.si, 10), ERR_NO_RAMP_INFO) << "no ramp in use";
    in.si.ramps.inUse = 0;
    EXPECT_EQ(rr_setRampGain(&in.si, 10), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(capture.text(), "rr_setRampGain: invalid instrBdType 2\n");
    EXPECT_EQ(rr_load_ramp(nullptr, 0), ERR_SYS_INFO_NOT_AVAIL);
}

// Gains out of range are refused in 32 bits, before the cut to 16 bits
// and before anything is sent (no channel is open here).
TEST(RampGain, ProductsOutOfRangeAreRefused) {
    // g[0] must lie in [0, 4095] on board 1 and in [0, 16383] on board 8. 70000 is reported whole,
    // and 2000000000 on board 8 appears as 2147483647 rather than a wrapped value. The stored gain
    // 7 must survive every refusal.
    const struct {
        int32_t board;
        int32_t gain;
        float t0;
        const char* message;
    } cases[] = {
        {1, 4095, 1.1f, "rr_setRampGain: g[0]=4505 is out of range [0,4095]  gain=4095  t[0]=1.100\n"},
        {1, -10, 1.0f, "rr_setRampGain: g[0]=-9 is out of range [0,4095]  gain=-10  t[0]=1.000\n"},
        {1, 70000, 1.0f, "rr_setRampGain: g[0]=70000 is out of range [0,4095]  gain=70000  t[0]=1.000\n"},
        {8, 4096, 1.0f, "rr_setRampGain: g[0]=16384 is out of range [0,16383]  gain=4096  t[0]=1.000\n"},
        {8, 16384, 1.0f, "rr_setRampGain: g[0]=65536 is out of range [0,16383]  gain=16384  t[0]=1.000\n"},
        {8, 2000000000, 1.0f,
         "rr_setRampGain: g[0]=2147483647 is out of range [0,16383]  gain=2000000000  t[0]=1.000\n"},
        {8, -1, 1.0f, "rr_setRampGain: g[0]=-3 is out of range [0,16383]  gain=-1  t[0]=1.000\n"},
    };
    for (const auto& c : cases) {
        Instrument in(c.board);
        // Board 8 runs as system type 23. The ramp is type 1, and rampTriple[0] is reported as
        // t[0]: in the first case 4095 x 1.1 = 4504.5, reported as 4505.
        in.si.systemType = c.board == 8 ? 23 : 0;
        in.si.ramps.inUse = 0;
        in.set[0].hdr.rampType = 1;
        in.set[0].hdr.rampTriple[0] = c.t0;
        in.set[0].gain = 7;
        CaptureMessages capture;
        EXPECT_EQ(rr_setRampGain(&in.si, c.gain), ERR_PARAM_OUT_OF_RANGE) << c.gain;
        EXPECT_EQ(capture.text(), c.message);
        EXPECT_EQ(in.set[0].gain, 7);
    }
}

TEST(RampGain, LargeApertureSelectedButMissing) {
    // Board 3 with largeApSelected set but no large-aperture data is refused with a message.
    Instrument in(3);
    in.si.ramps.inUse = 0;
    in.si.ramps.largeApSelected = 1;
    CaptureMessages capture;
    EXPECT_EQ(rr_setRampGain(&in.si, 100), ERR_INVALID_PARAM);
    EXPECT_EQ(capture.text(), "rr_setRampGain: large aperture not available\n");
}

// On board 8 with system type 23, a SWLI ramp only has its gain stored and gives NO_ERROR without
// any channel.
TEST(RampGain, OtherTypesOnCanSendNothing) {
    Instrument in(8);
    in.si.systemType = 23;
    in.si.ramps.inUse = 0;
    in.set[0].hdr.rampType = RR_RAMP_SWLI;
    EXPECT_EQ(rr_setRampGain(&in.si, 100), NO_ERROR);
    EXPECT_EQ(in.set[0].gain, 100);
}

}  // namespace
