// The ramp slot operations of board 5 against the board's register model:
// loads with eviction, starts, waits and gain reloads.
#include <cstring>
#include <vector>

#include "board5/antares_ramp_word.h"
#include "board5/board5_fixture.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_slots.h"
#include "tests/ramps/ramp_slot_support.h"

namespace {

// 0xFF marks a slot-table entry as empty. Ramp i gets ID 30 + i, gain 4095 and four points
// starting at 100 × i. points_ owns the data the ramps point at, and TearDown clears the set
// pointer, because set_ dies with the fixture.
class RampSlotsBoard5 : public board5_test::Board5 {
protected:
    void SetUp() override {
        init();
        std::memset(info_->ramps.slotTable, 0xFF, sizeof info_->ramps.slotTable);
        for (int32_t i = 0; i < 6; ++i) {
            rr_ramp_t& r = set_[i];
            ramp_slot_test::plain_ramp(r, i, 30 + i);
            r.hdr.nPoints = 4;
            r.gain = 4095;
            points_[i] = {static_cast<uint16_t>(100 * i), 1, 2, 3};
            r.points = points_[i].data();
        }
        info_->ramps.set = set_;
        info_->ramps.count = 6;
    }
    void TearDown() override { info_->ramps.set = nullptr; }
    SystemInfo* si() { return info_.get(); }

    rr_ramp_t set_[6]{};
    std::vector<uint16_t> points_[6];
};

// Loading ramps 4 down to 1 fills the four slots in order, so ramp 4 takes slot 0 and ramp 1 takes
// slot 3.
TEST_F(RampSlotsBoard5, LoadsEvictStartAndWait) {
    for (int32_t i = 4; i >= 1; --i) ASSERT_EQ(rr_load_ramp(si(), i), NO_ERROR) << i;
    EXPECT_EQ(set_[4].instrSlot, 0);
    EXPECT_EQ(set_[1].instrSlot, 3);
    for (const AntaresSlot& s : antares_state_snapshot().slots) EXPECT_TRUE(s.loaded);
    // All four taken, none started: ramp 1 (the lowest index) gives up slot 3.
    ASSERT_EQ(rr_load_ramp(si(), 0), NO_ERROR);
    EXPECT_EQ(set_[0].instrSlot, 3);
    EXPECT_EQ(set_[1].instrSlot, 0xFF);
    // The slot table records the ramp's ID (30 for ramp 0), not its index.
    EXPECT_EQ(info_->ramps.slotTable[3], 30);

    ASSERT_EQ(antaresPztPower(1), ANTARES_OK);  // the high voltage must be on
    ASSERT_EQ(rr_ramp_start_index(si(), 0), NO_ERROR);
    EXPECT_EQ(model_.state().rampStarts, 1);
    // The board has slots 0 to 3 only.
    EXPECT_EQ(rr_ramp_start_slot(si(), 4), ERR_INVALID_PARAM);

    // A short busy spell ends within the 1.0 wait, while a long one outlasts 0.5 and times out.
    model_.set_ramp_busy(3);
    EXPECT_EQ(rr_wait_ramp_idle(si(), 1.0), NO_ERROR);
    model_.set_ramp_busy(1000);
    EXPECT_EQ(rr_wait_ramp_idle(si(), 0.5), ERR_RAMP_WAIT_TIMEOUT);
}

// With inUse naming an unloaded ramp, the gain is refused and left at 4095. Once the ramp is
// loaded, a gain equal to the current one writes no register.
TEST_F(RampSlotsBoard5, GainReloadsOnlyWhenItChanges) {
    info_->ramps.inUse = 2;
    messages_.clear();
    EXPECT_EQ(rr_setRampGain(si(), 2000), ERR_INVALID_PARAM);
    EXPECT_EQ(messages_.text(), "rr_setRampGain: ramp not loaded\n");
    EXPECT_EQ(set_[2].gain, 4095);

    ASSERT_EQ(rr_load_ramp(si(), 2), NO_ERROR);
    const uint32_t start = antares_state_snapshot().slots[0].start;
    model_.board()->clear_log();
    EXPECT_EQ(rr_setRampGain(si(), 4095), NO_ERROR);
    EXPECT_TRUE(log().empty()) << "an unchanged gain does nothing";

    ASSERT_EQ(rr_setRampGain(si(), 2048), NO_ERROR);
    EXPECT_EQ(set_[2].gain, 2048);
    EXPECT_EQ(model_.ramp_word(start), antares_ramp_word(100, 200));  // 200 x 2048 / 4095 -> 100
}

}  // namespace
