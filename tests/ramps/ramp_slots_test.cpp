// The instrument's ramp slots against the board simulator on a real
// pseudo-terminal: the slot count per board, and deleting a slot's ramp.
#include <gtest/gtest.h>

#include <string>

#include "calibration/cal_subrecords.h"
#include "calibration/cal_subrecords_alloc.h"
#include "errors/err_codes.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_slots.h"
#include "seriallink/board_fixture.h"
#include "seriallink/uz_ramp_cmds.h"
#include "support/test_support.h"

namespace {

using board_test::board_name;
using board_test::k_boards;
using board_test::PerBoard;
using kelm::sim::BoardState;
using testing_support::CaptureMessages;

TEST(RampSlots, CountPerBoard) {
    const struct {
        int32_t board;
        int32_t pifoc_type;  // -1: no PIFOC record
        int32_t slots;
    } cases[] = {{1, -1, 12}, {7, -1, 12}, {3, -1, 4}, {5, -1, 4}, {6, -1, 4},
                 {8, -1, 4},  {8, 0, 4},   {8, 1, 15}, {8, 2, 100}, {1, 2, 12}};
    for (const auto& c : cases) {
        SystemInfo si{};
        if (c.pifoc_type >= 0) sb_need_pifoc_info(si)->type = c.pifoc_type;
        si.instrBdType = c.board;
        EXPECT_EQ(rr_get_max_num_instr_ramps(&si), c.slots) << c.board << " " << c.pifoc_type;
        sb_discard_pifoc_info(si);
    }
    EXPECT_EQ(rr_get_max_num_instr_ramps(nullptr), 0);
    SystemInfo other{};
    other.instrBdType = 2;
    CaptureMessages capture;
    EXPECT_EQ(rr_get_max_num_instr_ramps(&other), 0);
    EXPECT_EQ(capture.text(), "rr_get_max_num_instr_ramps: unknown instrBdType 2\n");
}

TEST(RampSlots, DeleteOnOtherBoardsSendsNothing) {
    for (int32_t board : {5, 8, 0}) {
        SystemInfo si{};
        si.instrBdType = board;
        si.ramps.slotTable[3] = 7;
        EXPECT_EQ(rr_ramp_delete(&si, 3), NO_ERROR) << board;
        EXPECT_EQ(si.ramps.slotTable[3], 7) << board;
    }
    EXPECT_EQ(rr_ramp_delete(nullptr, 0), ERR_SYS_INFO_NOT_AVAIL);
}

using RampSlotsOnBoard = PerBoard;

// A loaded ramp is deleted on the board, in the slot table and in the ramp
// that held the slot.
TEST_P(RampSlotsOnBoard, DeleteEmptiesTheSlotEverywhere) {
    sim.with_state([](BoardState& s) {
        s.slots[1].loaded = true;
        s.slots[1].rampID = 9;
    });
    rr_ramp_t set[2]{};
    set[0].instrSlot = 0xFF;
    set[1].instrSlot = 1;
    si->ramps.set = set;
    si->ramps.count = 2;
    si->ramps.slotTable[1] = 9;
    ASSERT_EQ(rr_ramp_delete(si, 1), NO_ERROR);
    EXPECT_EQ(si->ramps.slotTable[1], 0xFF);
    EXPECT_EQ(set[1].instrSlot, 0xFF);
    sim.with_state([](BoardState& s) { EXPECT_FALSE(s.slots[1].loaded); });
    si->ramps.set = nullptr;
    si->ramps.count = 0;
    EXPECT_EQ(rr_ramp_delete(si, 256), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(rr_ramp_delete(si, -1), ERR_PARAM_OUT_OF_RANGE);
}

// The loader clears slots 0 to 11 whatever the board has: every board
// takes them, and its RAMP_REQUEST answers from the slots it has.
TEST_P(RampSlotsOnBoard, EveryBoardTakesDeletesOfSlotsZeroToEleven) {
    sim.with_state([](BoardState& s) {
        for (auto& slot : s.slots) {
            slot.loaded = true;
            slot.rampID = 5;
        }
    });
    for (int32_t slot = 0; slot < 12; ++slot) EXPECT_EQ(rr_ramp_delete(si, slot), NO_ERROR) << slot;
    uint8_t ids[UZ_RAMP_REQUEST_IDS];
    ASSERT_EQ(uz_ramp_request(si, ids), NO_ERROR);
    for (uint8_t id : ids) EXPECT_EQ(id, 0xFF);
    CaptureMessages capture;
    EXPECT_NE(rr_ramp_delete(si, 12), NO_ERROR) << "a slot no board has is refused";
}

INSTANTIATE_TEST_SUITE_P(AllBoards, RampSlotsOnBoard, ::testing::ValuesIn(k_boards), board_name);

}  // namespace
