// The slot table after a new ramp set, against the board simulator on a
// real pseudo-terminal: the board's ramps that belong to the set stay with
// "KEEP_RAMPS_LOADED_IN_INSTR", every slot is cleared without it.
#include <gtest/gtest.h>

#include <string>

#include "errors/err_codes.h"
#include "ramps/ramp_set.h"
#include "ramps/ramp_set_support.h"
#include "ramps/set/ramp_set_ops.h"
#include "seriallink/board_fixture.h"
#include "support/test_support.h"

namespace {

using board_test::board_name;
using board_test::k_boards;
using board_test::PerBoard;
using kelm::sim::BoardState;
using namespace ramp_set_test;
using testing_support::CaptureMessages;
using testing_support::ScopedEnv;

// The folder holds ramp IDs 1 and 2. The simulated board preloads slots 0, 1 and 2 with IDs 1, 9
// and 2, and ID 9 matches no file. Clearing requests last means the counts cover only
// rr_get_ramp_info.
class RampSetOnBoard : public PerBoard {
protected:
    void SetUp() override {
        PerBoard::SetUp();
        make_instrument(*si, sim.board());
        RampSpec longer;
        longer.scanLen = 20;
        folder.write("a10.b777", RampSpec{});  // ID 1
        folder.write("b20.b777", longer);      // ID 2
        // Slot 0 holds ramp 1, slot 1 a ramp of no set, slot 2 ramp 2.
        sim.with_state([](BoardState& s) {
            const uint8_t ids[] = {1, 9, 2};
            for (size_t slot = 0; slot < 3; ++slot) {
                s.slots[slot].loaded = true;
                s.slots[slot].rampID = ids[slot];
            }
        });
        sim.clear_requests();
    }

    // Counts RAMP_DELETE requests made since SetUp.
    int32_t deletes() { return count_of(cmd("RAMP_DELETE").code); }
    // Reads the board's slot state under with_state.
    bool board_slot_loaded(size_t slot) {
        bool loaded = false;
        sim.with_state([&](BoardState& s) { loaded = s.slots[slot].loaded; });
        return loaded;
    }

    RampsFolder folder;
};

// Without the variable the test expects twelve deletes, every board slot emptied, and 0xFF in
// every table entry and every instrSlot.
TEST_P(RampSetOnBoard, WithoutKeepEverySlotIsCleared) {
    ScopedEnv keep("KEEP_RAMPS_LOADED_IN_INSTR", nullptr);
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si), NO_ERROR) << messages.text();
    EXPECT_EQ(deletes(), 12);
    for (size_t slot = 0; slot < 3; ++slot) EXPECT_FALSE(board_slot_loaded(slot)) << slot;
    for (uint8_t id : si->ramps.slotTable) EXPECT_EQ(id, 0xFF);
    for (int32_t i = 0; i < si->ramps.count; ++i) EXPECT_EQ(si->ramps.set[i].instrSlot, 0xFF);
    EXPECT_EQ(messages.text().find("already loaded"), std::string::npos);
}

// With the variable set, one request and one delete remove only slot 1, the slot holding ID 9. The
// table maps slots 0 and 2 to ramp IDs 1 and 2, and each set entry records its slot.
TEST_P(RampSetOnBoard, KeepHoldsTheSetsRampsAndDeletesTheRest) {
    ScopedEnv keep("KEEP_RAMPS_LOADED_IN_INSTR", "1");
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si), NO_ERROR) << messages.text();
    EXPECT_EQ(count_of(cmd("RAMP_REQUEST").code), 1);
    EXPECT_EQ(deletes(), 1);
    EXPECT_TRUE(board_slot_loaded(0));
    EXPECT_FALSE(board_slot_loaded(1));
    EXPECT_TRUE(board_slot_loaded(2));
    const uint8_t* table = si->ramps.slotTable;
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[1], 0xFF);
    EXPECT_EQ(table[2], 2);
    for (int slot = 3; slot < 256; ++slot) EXPECT_EQ(table[slot], 0xFF) << slot;
    ASSERT_EQ(si->ramps.count, 2);
    EXPECT_STREQ(si->ramps.set[0].name, "a10.b777");
    EXPECT_EQ(si->ramps.set[0].instrSlot, 0);
    EXPECT_EQ(si->ramps.set[1].instrSlot, 2);
    EXPECT_NE(messages.text().find("Found env var KEEP_RAMPS_LOADED_IN_INSTR\n"), std::string::npos);
    EXPECT_NE(messages.text().find("Ramp ID 1 already loaded in instr\nRamp ID 2 already loaded in instr\n"),
              std::string::npos)
        << messages.text();
}

// A board that does not answer fails the load, which leaves no ramps.
TEST_P(RampSetOnBoard, BoardFailuresFailTheLoad) {
    for (const char* keep_value : {"1", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(keep_value != nullptr ? "keep" : "clear");
        ScopedEnv keep("KEEP_RAMPS_LOADED_IN_INSTR", keep_value);
        // The board refuses the next three requests. In keep mode the load fails in
        // uz_ramp_request, and in clear mode in rr_ramp_delete. Either way set is null and count
        // is 0 afterwards.
        sim.nak_next(3);
        CaptureMessages messages;
        EXPECT_EQ(rr_get_ramp_info(si), ERR_UZ_RECV_FAILED);
        const std::string failed = keep_value != nullptr ? "uz_ramp_request failed: ERR_UZ_RECV_FAILED\n"
                                                         : "rr_ramp_delete failed: ERR_UZ_RECV_FAILED\n";
        EXPECT_NE(messages.text().find(failed + "rr_get_ramp_info: ERR_UZ_RECV_FAILED\n"), std::string::npos)
            << messages.text();
        EXPECT_EQ(si->ramps.set, nullptr);
        EXPECT_EQ(si->ramps.count, 0);
    }
}

// Runs every test once per board in k_boards.
INSTANTIATE_TEST_SUITE_P(AllBoards, RampSetOnBoard, ::testing::ValuesIn(k_boards), board_name);

}  // namespace
