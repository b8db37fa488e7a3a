// The settle check of a stopped closed-loop axis on the virtual clock: the
// first call starts the settle time, the following error is judged only
// after more than five seconds, with the loop off and switched on again.
#include <climits>

#include "ccl_fixture.h"

namespace {

using CclSettle = CclTest;

// The amplifier's following error: one value, or one per read.
void following_errors(CanSim& sim, std::vector<int32_t> values) {
    // Each value is appended as four bytes, least significant first. For example, -50 is
    // 0xFFFFFFCE and becomes CE FF FF FF.
    std::vector<uint8_t> bytes;
    for (int32_t v : values) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    // The whole byte run is set as object 0x60F4. EachCheckReadsTheNextFollowingError shows
    // successive reads taking the values in order and the last one being read again.
    sim.set_object(20, 0x60F4, 0, bytes);
}

TEST_F(CclSettle, FirstCallStartsTheSettleTimeAndFiveSecondsAreNotEnough) {
    int64_t start = 0;
    uint8_t done = 7;
    // With start at 0, the call records the current time in start, sets done to 0 and makes no
    // transfer. done starts at 7 so that the write of 0 can be seen.
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), NO_ERROR);
    EXPECT_EQ(start, now());
    EXPECT_EQ(done, 0);
    // Exactly five seconds is not more than five, so done stays 0 and still no SDO transfer is
    // made.
    clock_.advance_us(5'000'000);
    done = 7;
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), NO_ERROR);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(bench_.take_sdo_nodes().empty());

    // One more second passes the settle time. The check switches the loop off, reads the window
    // and the following error, then switches the loop on again, all on node 20.
    clock_.advance_us(1'000'000);
    // The value 2 checked afterwards comes from the check's last write, because its first write
    // sets 0x21D6 to 0.
    sim().set_value(20, 0x21D6, 0, 2, 2);
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), NO_ERROR);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(bench_.take_log(), (std::vector<std::string>{
                                     "CAN_SDOWrite(20, 0x21D6, 0, 2, 0x0)",
                                     "CAN_SDORead(20, 0x6067, 0, 4)",
                                     "CAN_SDORead(20, 0x60F4, 0, 4)",
                                     "CAN_SDOWrite(20, 0x21D6, 0, 2, 0x2)",
                                 }));
    EXPECT_EQ(sim().value(20, 0x21D6, 0), 2u);
    EXPECT_EQ(messages_.text(), "");
}

// The error's magnitude is compared with twice the window: window 10 gives 20, so -20 and 20 pass
// while -21 and 21 fail.
TEST_F(CclSettle, FollowingErrorWithinTwiceTheWindowCountsInSixtyFourBits) {
    struct Case {
        int32_t window;
        int32_t error;
        int32_t result;
    };
    // Window 2^30 gives the limit 2^31, which equals |INT32_MIN| and is held only in 64 bits, so
    // that error passes. One less in the window gives 2^31 - 2, and the same error fails.
    const Case cases[] = {
        {10, -20, NO_ERROR},
        {10, -21, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT},
        {10, 20, NO_ERROR},
        {10, 21, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT},
        {0, 0, NO_ERROR},
        {0, 1, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT},
        {-1, 0, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT},  // limit trunc(-1.5) = -1
        // Twice a window near 2^31 passes 32 bits.
        {INT32_MAX, INT32_MAX, NO_ERROR},
        {1 << 30, INT32_MIN, NO_ERROR},            // limit 2^31 = |-2^31|
        {(1 << 30) - 1, INT32_MIN, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT},
        {INT32_MAX, INT32_MIN, NO_ERROR},
        {0, INT32_MIN, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window) + " " + std::to_string(c.error));
        // The window is stored as the unsigned bit pattern of the signed value, so -1 is written
        // as 0xFFFFFFFF.
        sim().set_value(20, 0x6067, 0, static_cast<uint32_t>(c.window), 4);
        following_errors(sim(), {c.error});
        // A start six now() units back lets the call judge at once, as the six-second advance does
        // in the first test.
        int64_t start = now() - 6;
        uint8_t done = 7;
        EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), c.result);
        // done becomes 1 on a pass and 0 on a timeout. It starts at 7 so that both writes show.
        EXPECT_EQ(done, c.result == NO_ERROR ? 1 : 0);
        EXPECT_EQ(sim().value(20, 0x21D6, 0), 2u);  // back on
    }
}

TEST_F(CclSettle, TheLoopGoesBackOnAfterAFailingWindowRead) {
    // The first read, the window's, is aborted. The check returns the amplifier's SDO code, skips
    // the following-error read and still switches the loop back on.
    sim().sdo_abort_later("CAN_SDORead", 0, CclBench::kAbort);
    int64_t start = now() - 6;
    uint8_t done = 7;
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), ERR_CAN_SDO_CLM_ERROR);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(bench_.take_log(), (std::vector<std::string>{
                                     "CAN_SDOWrite(20, 0x21D6, 0, 2, 0x0)",
                                     "CAN_SDORead(20, 0x6067, 0, 4)",
                                     "CAN_SDOWrite(20, 0x21D6, 0, 2, 0x2)",
                                 }));
    // A loop that could not be switched off is not switched on.
    sim().fail_later("CAN_SDOWrite", 0, CAN_STATUS_TIMEOUT);
    // When the switch-off write times out, the check returns ERR_CAN_TIMEOUT after that one write.
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), ERR_CAN_TIMEOUT);
    EXPECT_EQ(bench_.take_log(), (std::vector<std::string>{"CAN_SDOWrite(20, 0x21D6, 0, 2, 0x0)"}));
}

TEST_F(CclSettle, EachCheckReadsTheNextFollowingError) {
    // With the fixture's window, -50 and 30 fail and 5 passes.
    following_errors(sim(), {-50, 30, 5});
    int64_t start = 0;
    uint8_t done = 0;
    // start is 0, so this call only starts the settle time and reads no error.
    ASSERT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), NO_ERROR);
    clock_.advance_us(6'000'000);
    // A timed-out check leaves start as it was, so the next calls judge again without the clock
    // moving.
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), ERR_MC_CAN_CLOSED_LOOP_TIMEOUT);
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), ERR_MC_CAN_CLOSED_LOOP_TIMEOUT);
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), NO_ERROR);
    EXPECT_EQ(done, 1);
    // The last value stays.
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, &start, &done), NO_ERROR);
    // A null start pointer is refused with ERR_INVALID_PARAM.
    EXPECT_EQ(mc_ccl_check_in_position(info_, kZ, nullptr, &done), ERR_INVALID_PARAM);
}

}  // namespace
