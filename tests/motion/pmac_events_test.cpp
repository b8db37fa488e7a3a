// The PMAC backend's events: from the board's unsolicited characters where
// it sends them, otherwise from its event variable with the repeat filter;
// position reports after their settling window and the function key.
#include <cfloat>
#include <string>

#include "motion/backends/pmac_backend.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "motion/pmac_output.h"
#include "pmac_fixture.h"
#include "util/pause.h"

namespace {

// Each test starts with the fixture's record open on the default device word and with the messages
// of that open cleared, so message checks see only the test's own output.
class PmacEvents : public PmacTest {
protected:
    void SetUp() override {
        PmacTest::SetUp();
        ASSERT_EQ(open(), NO_ERROR);
        messages_.clear();
    }
    // Feature 5 (event characters) from firmware 1.8 on.
    void characters() {
        info_->fwMajor = 1;
        info_->fwMinor = 8;
    }
    // Returns the kind the call wrote, or -1 if it wrote none; the call's error code lands in
    // last_, and the key is copied out only when the caller asks for it.
    int32_t event(int32_t* key = nullptr) {
        int32_t kind = -1;
        int32_t k = 0;
        last_ = mc_get_event_pmac(info_, &kind, &k);
        if (key != nullptr) *key = k;
        return kind;
    }
    int32_t last_ = NO_ERROR;
};

// Later recognised characters override earlier ones and others are skipped: the bytes 01, 0E, 02
// at major 3 give the function key because 02 counts only at major 1, leaving 0E as the last one
// recognised.
TEST(PmacEventChars, DecodedByVersionLastWins) {
    struct Case {
        std::string bytes;
        int32_t major;
        int32_t event;
    };
    const Case cases[] = {
        {"\x01", 3, MC_EVENT_POS_REPORT}, {"\x02", 1, MC_EVENT_FKEY}, {"\x02", 2, 0},
        {"\x0e", 2, MC_EVENT_FKEY},       {"\x0e", 1, 0},             {"\x03", 2, MC_EVENT_RESET},
        {"\x04", 2, 4},                   {"\x05", 2, MC_EVENT_ESTOP}, {"\x05x\x01y", 3, MC_EVENT_POS_REPORT},
        {"\x01\x0e\x02", 3, MC_EVENT_FKEY}, {"abc", 3, 0},            {"", 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kelm::pmac_decode_events(c.bytes, c.major), c.event) << c.major << " " << c.bytes.size();
    }
}

TEST_F(PmacEvents, FromCharacters) {
    characters();
    preset("long", "0,P996,4");
    struct Case {
        const char* output;
        int32_t event;
    };
    // Each output is a list of character codes; as in the decoding table the last recognised one
    // wins, so "14,4" gives 4 and "4,1,14" gives 2.
    const Case cases[] = {{"1", 1}, {"14", 2}, {"4", 4}, {"2", 0}, {"4,1,14", 2}, {"14,4", 4}};
    for (const Case& c : cases) {
        preset("output", std::string("0,") + c.output);
        int32_t key = 0;
        EXPECT_EQ(event(&key), c.event) << c.output;
        EXPECT_EQ(last_, NO_ERROR) << c.output;
        // Function-key events take their key from P996, preset to 4 above.
        if (c.event == MC_EVENT_FKEY) {
            EXPECT_EQ(key, 4) << c.output;
        }
    }
    EXPECT_EQ(event(), 0);  // nothing waits
    preset("output", "0,5");
    EXPECT_EQ(event(), MC_EVENT_ESTOP);
    EXPECT_EQ(info_->state, MC_STATE_ESTOP);
}

// Without characters(), events come from P995 (the kind) and P996 (the key).
TEST_F(PmacEvents, FromTheEventVariableWithTheRepeatFilter) {
    preset("long", "0,P995,2");
    preset("long", "0,P996,6");
    int32_t key = 0;
    EXPECT_EQ(event(&key), MC_EVENT_FKEY);
    EXPECT_EQ(key, 6);
    u_pause_ms(499);
    EXPECT_EQ(event(), 0);  // the same event within 0.5 s
    u_pause_ms(500);
    // 499 + 500 ms is past the 0.5 s window, so the same function key is reported again.
    EXPECT_EQ(event(), MC_EVENT_FKEY);
    preset("long", "0,P996,7");
    u_pause_ms(500);
    // With key 7 the call fails with a receive error and writes no kind.
    EXPECT_EQ(event(), -1);
    EXPECT_EQ(last_, ERR_MC_RECV_FAILED);
    preset("long", "0,P995,3");
    EXPECT_EQ(event(), MC_EVENT_RESET);
    EXPECT_EQ(info_->state, MC_STATE_RESET);
    preset("long", "0,P995,9");
    EXPECT_EQ(event(), 0);
    EXPECT_EQ(mc_drain_events_pmac(info_), NO_ERROR);
}

// P167 and P267 hold motor 1's and motor 2's positions; reportedPos is zeroed so an unread axis
// stays visible, and setting posReportOnTime to now starts the 3 s window.
TEST_F(PmacEvents, PositionReportsAfterTheirWindow) {
    preset("long", "0,P995,1");
    preset("double", "0,P167,4000");
    preset("double", "0,P267,inf");
    for (McAxis& a : info_->axes) a.reportedPos = 0;
    info_->posReportOnTime = static_cast<int64_t>(plat::clock().wall_time());
    EXPECT_EQ(event(), MC_EVENT_POS_REPORT);
    EXPECT_EQ(info_->axes[0].reportedPos, 0.0f);  // within 3 s: not read
    u_pause_ms(3000);
    EXPECT_EQ(event(), MC_EVENT_POS_REPORT);
    EXPECT_FLOAT_EQ(info_->axes[0].reportedPos, mc_counts_to_pos(info_, 0, 4000));
    EXPECT_EQ(info_->axes[1].reportedPos, FLT_MAX);  // not finite
    EXPECT_EQ(info_->axes[2].reportedPos, FLT_MAX);  // no motor
    preset("double", "0,P167,1e12");
    // Waiting out the 0.5 s repeat window lets the same position report through again.
    u_pause_ms(500);
    EXPECT_EQ(event(), MC_EVENT_POS_REPORT);
    EXPECT_EQ(info_->axes[0].reportedPos, FLT_MAX);  // beyond 32 bits
}

}  // namespace
