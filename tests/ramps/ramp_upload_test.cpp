// The ramp slot operations of the serial boards against the board
// simulator on a real pseudo-terminal: uploads and their retry rule,
// eviction, starts, waits, gains and slope changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "errors/err_codes.h"
#include "platform/clock.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_slots.h"
#include "seriallink/board_fixture.h"
#include "seriallink/uz_ramp_cmds.h"
#include "support/test_support.h"
#include "tests/ramps/ramp_slot_support.h"

namespace {

using board_test::board_name;
using board_test::k_boards;
using board_test::PerBoard;
using kelm::sim::BoardReply;
using kelm::sim::BoardRequest;
using kelm::sim::BoardState;
using kelm::sim::RampDataFault;
using testing_support::CaptureMessages;

// Size of the fixture's ramp set. EvictsTheLoadedRampOfLowestIndex loads indices up to slots + 1,
// so a board must report at most 14 slots for set_ and points_ to hold them.
constexpr int32_t kMaxRamps = 16;

// Fixture run once for each board in k_boards. Every slot starts free in si's table, and si's ramp
// set points at 16 three-point ramps owned by the fixture, none of which holds a slot.
class RampSlotsSerial : public PerBoard {
protected:
    void SetUp() override {
        PerBoard::SetUp();
        // Filling every byte with 0xFF marks each slot free, the same mark a delete leaves. The
        // tests that expect their first load to land in slot 0 rely on it.
        std::memset(si->ramps.slotTable, 0xFF, sizeof si->ramps.slotTable);
        si->ramps.set = set_;
        si->ramps.count = kMaxRamps;
        // make resets each ramp with plain_ramp, which sets instrSlot to 0xFF, so the set and the
        // slot table agree that nothing is loaded.
        for (int32_t i = 0; i < kMaxRamps; ++i) make(i, 3);
    }
    void TearDown() override {
        // si comes from the base fixture, so it is detached from set_ here, before this fixture's
        // storage ends.
        si->ramps.set = nullptr;
        si->ramps.count = 0;
        PerBoard::TearDown();
    }

    // Ramp i: `n` points i*1000 + k, rampID 20 + i.
    void make(int32_t i, int32_t n) {
        rr_ramp_t& r = set_[i];
        // plain_ramp resets the whole ramp. Calling make again therefore also drops a slot the
        // ramp held and restores header fields a test changed, such as updateRate.
        ramp_slot_test::plain_ramp(r, i, 20 + i);
        r.hdr.nPoints = n;
        points_[i].resize(static_cast<std::size_t>(n));
        for (int32_t k = 0; k < n; ++k) points_[i][static_cast<std::size_t>(k)] = static_cast<uint16_t>(i * 1000 + k);
        // The pointer is taken after the resize because resizing can move the vector's storage.
        // points_[i] must outlive every use of set_[i].points.
        r.points = points_[i].data();
    }

    // The names of the requests since the last clear, ramp commands only.
    std::vector<std::string> ramp_requests() {
        std::vector<std::string> names;
        for (const BoardRequest& r : sim.requests()) {
            // rfind from position 0 can only match at the start, so this keeps requests whose base
            // name begins with "RAMP_" and drops others such as WRITE_IO.
            if (r.base.rfind("RAMP_", 0) == 0) names.push_back(r.base);
        }
        return names;
    }
    // Point counts of the RAMP_DATA requests in the order sent, one entry per request, resends
    // included.
    std::vector<std::size_t> block_sizes() {
        std::vector<std::size_t> sizes;
        for (const BoardRequest& r : sim.requests()) {
            if (r.base == "RAMP_DATA") sizes.push_back(r.points.size());
        }
        return sizes;
    }

    // scoped_ is declared after clock_. Members are initialized in declaration order, so scoped_
    // is built from a clock that already exists and is destroyed before it.
    plat::VirtualClock clock_;
    plat::ScopedClock scoped_{clock_};
    rr_ramp_t set_[kMaxRamps]{};
    std::vector<uint16_t> points_[kMaxRamps];
};

TEST_P(RampSlotsSerial, UploadsInBlocksOf512) {
    make(1, 1025);
    sim.clear_requests();
    // All slots are free, so ramp 1 takes slot 0. Its 1025 points go out between RAMP_LOAD and
    // RAMP_COMPLETE as two full 512-point blocks and a 1-point remainder.
    ASSERT_EQ(rr_load_ramp(si, 1), NO_ERROR);
    EXPECT_EQ(block_sizes(), (std::vector<std::size_t>{512, 512, 1}));
    EXPECT_EQ(ramp_requests(),
              (std::vector<std::string>{"RAMP_LOAD", "RAMP_DATA", "RAMP_DATA", "RAMP_DATA", "RAMP_COMPLETE"}));
    EXPECT_EQ(set_[1].instrSlot, 0);
    // The slot table holds the rampID of the ramp in each slot: 21 is 20 + 1.
    EXPECT_EQ(si->ramps.slotTable[0], 21);
    sim.with_state([&](BoardState& s) {
        EXPECT_TRUE(s.slots[0].loaded);
        EXPECT_EQ(s.slots[0].rampID, 21);
        EXPECT_EQ(s.slots[0].points, points_[1]);
    });
    // Loaded already: nothing to do.
    sim.clear_requests();
    // instrSlot is no longer 0xFF, so the second load sends no request at all.
    EXPECT_EQ(rr_load_ramp(si, 1), NO_ERROR);
    EXPECT_TRUE(sim.requests().empty());
}

// Each case: faults by RAMP_DATA request number, whether RAMP_COMPLETE is
// refused, and what the upload does.
TEST_P(RampSlotsSerial, BlockRetryRule) {
    using K = RampDataFault::Kind;
    // Fault keys count RAMP_DATA requests from 0 across the whole upload, resends included. With
    // 1025 points (three blocks), a silent request 1 makes block 1 go again as request 2, giving
    // four requests; a second silent answer ends the upload after three. A nonzero status spends
    // the single resend: status 4 on block 0 followed by a silent block 1 stops at two requests.
    const struct {
        const char* what;
        std::map<uint32_t, RampDataFault> faults;
        bool completeNak;
        bool loadNak;
        int32_t dataRequests;
        bool ok;
    } cases[] = {
        {"silent block resent once", {{1, {K::silent, 0}}}, false, false, 4, true},
        // The link itself resends a NAKed packet twice; three NAKs fail the block.
        {"NAKed block resent", {{0, {K::nak, 0}}, {1, {K::nak, 0}}, {2, {K::nak, 0}}}, false, false, 6, true},
        {"second failure ends", {{1, {K::silent, 0}}, {2, {K::silent, 0}}}, false, false, 3, false},
        {"no resend after a nonzero status", {{0, {K::status, 4}}, {1, {K::silent, 0}}}, false, false, 2, false},
        {"nonzero status alone is taken", {{1, {K::status, 4}}}, false, false, 3, true},
        {"resend after a zero status", {{0, {K::status, 0}}, {1, {K::silent, 0}}}, false, false, 4, true},
        {"complete unanswered", {}, true, false, 3, false},
        {"load unanswered: no blocks", {}, false, true, 0, false},
    };
    // Every case, even a refused RAMP_LOAD, expects exactly one RAMP_COMPLETE. A failed upload
    // ends with a RAMP_DELETE that frees the slot again.
    for (const auto& c : cases) {
        // Rebuilding ramp 0 and clearing board slot 0 starts each case from a free slot, whatever
        // the previous case left behind.
        make(0, 1025);
        sim.with_state([&](BoardState& s) {
            s.rampDataFaults = c.faults;
            s.slots[0] = {};
        });
        // The replacement handler gives no reply at all, so the load or the completion goes
        // unanswered rather than refused.
        if (c.completeNak || c.loadNak) {
            sim.with_model([&](kelm::sim::BoardModel& m) {
                m.on(c.loadNak ? "RAMP_LOAD" : "RAMP_COMPLETE",
                     [](BoardState&, const BoardRequest&) { return BoardReply::none(); });
            });
        }
        sim.clear_requests();
        CaptureMessages capture;
        const int32_t err = rr_load_ramp(si, 0);
        EXPECT_EQ(err == NO_ERROR, c.ok) << c.what;
        int32_t data = 0;
        for (const auto& name : ramp_requests()) data += name == "RAMP_DATA" ? 1 : 0;
        EXPECT_EQ(data, c.dataRequests) << c.what;
        const auto names = ramp_requests();
        EXPECT_EQ(std::count(names.begin(), names.end(), "RAMP_COMPLETE"), 1) << c.what;
        EXPECT_EQ(std::count(names.begin(), names.end(), "RAMP_DELETE"), c.ok ? 0 : 1) << c.what;
        if (!c.ok) {
            EXPECT_EQ(names.back(), "RAMP_DELETE") << c.what;
            EXPECT_EQ(set_[0].instrSlot, 0xFF) << c.what;
            EXPECT_EQ(si->ramps.slotTable[0], 0xFF) << c.what;
            EXPECT_NE(capture.text().find("rr_load_ramp failed: "), std::string::npos) << c.what;
            sim.with_state([&](BoardState& s) { EXPECT_FALSE(s.slots[0].loaded) << c.what; });
        } else {
            // A successful case leaves ramp 0 in slot 0. Deleting it keeps slot 0 free for the
            // next case.
            ASSERT_EQ(rr_ramp_delete(si, 0), NO_ERROR);
        }
        // Restoring the standard handlers undoes any handler replaced above, so a later case does
        // not inherit an unanswered RAMP_LOAD or RAMP_COMPLETE.
        sim.with_model([](kelm::sim::BoardModel& m) { kelm::sim::install_standard_board_handlers(m); });
    }
}

// The first error is returned: a block that gets no answer twice, then
// RAMP_COMPLETE and RAMP_DELETE refused (the link gives up on three NAKs
// with an error of its own), gives the block's error.
TEST_P(RampSlotsSerial, FirstErrorIsReturned) {
    make(0, 10);
    sim.with_state([](BoardState& s) { s.rampDataFaults = {{0, {RampDataFault::Kind::silent, 0}}}; });
    // The override leaves every RAMP_DATA unanswered, not only request 0, so a resend fails too.
    sim.with_model([](kelm::sim::BoardModel& m) {
        m.on("RAMP_DATA", [](BoardState&, const BoardRequest&) { return BoardReply::none(); });
    });
    uint8_t status = 0;
    // Loading and sending the block directly records the error a silent block gives. That error is
    // the expected value below.
    ASSERT_EQ(uz_ramp_load(si, 0, set_[0].hdr), NO_ERROR);
    const int32_t silent = uz_ramp_data(si, std::span<const uint16_t>(points_[0].data(), 10), &status);
    ASSERT_NE(silent, NO_ERROR);
    sim.with_model([](kelm::sim::BoardModel& m) {
        for (const char* name : {"RAMP_COMPLETE", "RAMP_DELETE"}) {
            m.on(name, [](BoardState&, const BoardRequest&) { return BoardReply::nak(); });
        }
    });
    CaptureMessages capture;
    // rr_load_ramp must return the block's error, not the errors of the refused RAMP_COMPLETE or
    // RAMP_DELETE that follow it.
    EXPECT_EQ(rr_load_ramp(si, 0), silent);
    sim.with_model([](kelm::sim::BoardModel& m) { kelm::sim::install_standard_board_handlers(m); });
}

// With every slot taken and no ramp ever started (serial boards never stamp
// starts), the loaded ramp of the lowest set index gives up its slot, even
// when that is not slot 0.
TEST_P(RampSlotsSerial, EvictsTheLoadedRampOfLowestIndex) {
    // Example with 4 slots: ramps 5, 4, 3 and 2 load in that order into slots 0 to 3. Loading ramp
    // 0 then evicts ramp 2, the loaded ramp with the lowest set index, and ramp 0 takes slot 3,
    // which the table records as rampID 20.
    const int32_t slots = rr_get_max_num_instr_ramps(si);
    // Ramps slots+1 .. 2 go into slots 0 .. slots-1: ramp 2 sits in the last slot.
    for (int32_t i = slots + 1; i >= 2; --i) ASSERT_EQ(rr_load_ramp(si, i), NO_ERROR) << i;
    ASSERT_EQ(set_[2].instrSlot, slots - 1);
    ASSERT_EQ(rr_load_ramp(si, 0), NO_ERROR);
    EXPECT_EQ(set_[0].instrSlot, slots - 1);
    EXPECT_EQ(set_[2].instrSlot, 0xFF);
    EXPECT_EQ(set_[slots + 1].instrSlot, 0) << "slot 0 keeps its ramp";
    EXPECT_EQ(si->ramps.slotTable[slots - 1], 20);
    sim.with_state([&](BoardState& s) { EXPECT_EQ(s.slots[static_cast<std::size_t>(slots - 1)].rampID, 20); });
    // Starting ramp slots+1 by index plays the ramp in slot 0.
    ASSERT_EQ(rr_ramp_start_index(si, slots + 1), NO_ERROR);
    sim.with_state([](BoardState& s) { EXPECT_EQ(s.runningSlot, 0); });
}

TEST_P(RampSlotsSerial, StartsBySlotAndByIndex) {
    // With every other slot free, ramp 3 takes slot 0 and ramp 5 takes slot 1, which the starts
    // below expect.
    ASSERT_EQ(rr_load_ramp(si, 3), NO_ERROR);
    ASSERT_EQ(rr_load_ramp(si, 5), NO_ERROR);
    ASSERT_EQ(rr_ramp_start_index(si, 5), NO_ERROR);
    sim.with_state([](BoardState& s) { EXPECT_EQ(s.runningSlot, 1); });
    ASSERT_EQ(rr_ramp_start_slot(si, 0), NO_ERROR);
    sim.with_state([](BoardState& s) { EXPECT_EQ(s.runningSlot, 0); });
    CaptureMessages capture;
    // Slot 2 is empty, so the board refuses the start. capture collects the messages the failures
    // write.
    EXPECT_NE(rr_ramp_start_slot(si, 2), NO_ERROR) << "an empty slot is refused by the board";
    EXPECT_EQ(rr_ramp_start_index(si, 4), ERR_INVALID_PARAM) << "ramp 4 holds no slot";
    // The board of a wave-monitor instrument starts any of its slots: the
    // monitor holds the ramps.
    sim.with_state([](BoardState& s) { s.monitorPlaysRamps = true; });
    ASSERT_EQ(rr_ramp_start_slot(si, 2), NO_ERROR);
    sim.with_state([](BoardState& s) { EXPECT_EQ(s.runningSlot, 2); });
}

TEST_P(RampSlotsSerial, WaitsEndRunOutAndFail) {
    // Busy for three polls, idle on the fourth.
    sim.with_state([](BoardState& s) { s.busyPollsLeft = 3; });
    sim.clear_requests();
    // Three busy answers and then idle make four RAMP_IDLE polls. A wait that ends in time writes
    // no WRITE_IO.
    EXPECT_EQ(rr_wait_ramp_idle(si, 1.0), NO_ERROR);
    EXPECT_EQ(count_of(cmd("RAMP_IDLE").code), 4);
    EXPECT_EQ(count_of(cmd("WRITE_IO").code), 0);
    // Never idle: 20 polls per second, then the ramp-abort register.
    sim.with_state([](BoardState& s) { s.busyPollsLeft = kelm::sim::kNeverSettles; });
    sim.clear_requests();
    EXPECT_EQ(rr_wait_ramp_idle(si, 0.5), ERR_RAMP_WAIT_TIMEOUT);
    // 0.5 s at 20 polls a second gives 10 polls. A single WRITE_IO then sets register 4240 to 255,
    // and since the simulator's io array starts at register 4096, that is index 144.
    EXPECT_EQ(count_of(cmd("RAMP_IDLE").code), 10);
    EXPECT_EQ(count_of(cmd("WRITE_IO").code), 1);
    sim.with_state([](BoardState& s) { EXPECT_EQ(s.io[4240 - 4096], 255); });
    // A read error ends the wait with that error.
    sim.with_model([](kelm::sim::BoardModel& m) {
        // With RAMP_IDLE unanswered, the first poll fails and the wait returns that read error at
        // once, with no timeout code, no second poll and no abort write.
        m.on("RAMP_IDLE", [](BoardState&, const BoardRequest&) { return BoardReply::none(); });
    });
    sim.clear_requests();
    CaptureMessages capture;
    const int32_t err = rr_wait_ramp_idle(si, 1.0);
    EXPECT_NE(err, NO_ERROR);
    EXPECT_NE(err, ERR_RAMP_WAIT_TIMEOUT);
    EXPECT_EQ(count_of(cmd("RAMP_IDLE").code), 1);
    EXPECT_EQ(count_of(cmd("WRITE_IO").code), 0);
    sim.with_model([](kelm::sim::BoardModel& m) { kelm::sim::install_standard_board_handlers(m); });
}

TEST_P(RampSlotsSerial, SlopeKeepsOrFreesTheSlot) {
    for (const int32_t version : {11, 12}) {
        si->instrBdVersion = static_cast<uint8_t>(version);
        ASSERT_EQ(rr_load_ramp(si, 1), NO_ERROR);
        // The slot is read before the adjustment because freeing it sets instrSlot back to 0xFF.
        const int32_t slot = set_[1].instrSlot;
        sim.clear_requests();
        ASSERT_EQ(rr_adjust_ramp_slope(si, 1, 2.0), NO_ERROR);
        // Only boards 1 and 7 at version 12 or later keep the slot and retune it with
        // RAMP_UPDATERATE. Every other board and version frees the slot with RAMP_DELETE.
        const bool keeps = (GetParam() == 1 || GetParam() == 7) && version >= 12;
        // 65536 − 4000/5 is 64736, which is 800 below 65536; plain_ramp's 63936 is 1600 below
        // (4000/2.5). The factor 2.0 halves that distance.
        EXPECT_EQ(set_[1].hdr.updateRate, 65536 - 4000 / 5);
        if (keeps) {
            EXPECT_EQ(set_[1].instrSlot, slot);
            EXPECT_EQ(count_of(cmd("RAMP_UPDATERATE").code), 1);
            sim.with_state(
                [&](BoardState& s) { EXPECT_EQ(s.slots[static_cast<std::size_t>(slot)].updateRate, 64736); });
            // Deleting empties the slot the kept ramp still holds, as the other branch already
            // does.
            ASSERT_EQ(rr_ramp_delete(si, slot), NO_ERROR);
        } else {
            EXPECT_EQ(set_[1].instrSlot, 0xFF);
            EXPECT_EQ(si->ramps.slotTable[slot], 0xFF);
            EXPECT_EQ(count_of(cmd("RAMP_DELETE").code), 1);
            sim.with_state([&](BoardState& s) { EXPECT_FALSE(s.slots[static_cast<std::size_t>(slot)].loaded); });
        }
        // make restores ramp 1's header, including updateRate 63936 and instrSlot 0xFF, before the
        // next version loads it.
        make(1, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(AllBoards, RampSlotsSerial, ::testing::ValuesIn(k_boards), board_name);

// Gains on the boards with PZT drives (1 and 3; 3 has the large aperture).
class RampGainSerial : public RampSlotsSerial {};

// Reads the three 16-bit gains at byte offsets 0, 2 and 4 of the request.
std::vector<uint16_t> gains_of(const BoardRequest& r) { return {r.u16(0), r.u16(2), r.u16(4)}; }

TEST_P(RampGainSerial, GainsAsSent) {
    using G = std::vector<uint16_t>;
    // Each gain is gain × rampTriple rounded to nearest: 4095 × 0.5 = 2047.5 gives 2048, and 4095
    // × 0.25 = 1023.75 gives 1024. Ramp types 0 and 17 put the whole gain on the first channel and
    // ignore the triple. On board 3 with the large aperture available, the selected drive gets the
    // gains and the other gets zeros.
    const struct {
        const char* what;
        int32_t rampType;
        float triple[3];
        int32_t gain;
        bool selected, available;
        G pzt, pzt3;  // empty: not sent
    } cases[] = {
        {"edge case", 1, {1.0f, 0.5f, 0.25f}, 4095, false, false, {4095, 2048, 1024}, {}},
        {"rounding", 1, {0.3f, 0.7f, 1.0f}, 1000, false, false, {300, 700, 1000}, {}},
        {"SWLI drives the first", 0, {0.3f, 0.7f, 1.0f}, 1000, false, false, {1000, 0, 0}, {}},
        {"BTW drives the first", 17, {0.3f, 0.7f, 1.0f}, 4095, false, false, {4095, 0, 0}, {}},
        {"not selected, available", 1, {1.0f, 0.5f, 0.25f}, 400, false, true, {400, 200, 100}, {0, 0, 0}},
        {"selected and available", 1, {1.0f, 0.5f, 0.25f}, 400, true, true, {0, 0, 0}, {400, 200, 100}},
    };
    for (const auto& c : cases) {
        if (GetParam() != 3 && c.available) continue;  // only board 3 has the large aperture
        set_[0].hdr.rampType = c.rampType;
        std::memcpy(set_[0].hdr.rampTriple, c.triple, sizeof c.triple);
        // inUse 0 makes set_[0] the ramp whose gain is set and checked.
        si->ramps.inUse = 0;
        si->ramps.largeApSelected = c.selected ? 1 : 0;
        si->instr.largeApAvailable = c.available ? 1 : 0;
        sim.clear_requests();
        ASSERT_EQ(rr_setRampGain(si, c.gain), NO_ERROR) << c.what;
        EXPECT_EQ(set_[0].gain, c.gain) << c.what;
        G pzt, pzt3;
        std::vector<std::string> order;
        // order records every request, so the expected pair below also proves nothing else was
        // sent, and that the drive carrying the gains is sent first.
        for (const BoardRequest& r : sim.requests()) {
            if (r.base == "PZT_SET") pzt = gains_of(r);
            if (r.base == "PZT3_RAMP") pzt3 = gains_of(r);
            order.push_back(r.base);
        }
        EXPECT_EQ(pzt, c.pzt) << c.what;
        EXPECT_EQ(pzt3, c.pzt3) << c.what;
        if (!c.pzt3.empty()) {
            EXPECT_EQ(order, (std::vector<std::string>{c.selected ? "PZT3_RAMP" : "PZT_SET",
                                                       c.selected ? "PZT_SET" : "PZT3_RAMP"}))
                << c.what;
        }
    }
}

// A refused gain sends nothing and keeps the ramp's gain.
TEST_P(RampGainSerial, RefusedGainSendsNothing) {
    set_[0].hdr.rampType = 1;
    const float triple[3] = {1.1f, 0.5f, 0.25f};
    std::memcpy(set_[0].hdr.rampTriple, triple, sizeof triple);
    set_[0].gain = 12;
    si->ramps.inUse = 0;
    sim.clear_requests();
    CaptureMessages capture;
    // 1.1 × 4095 = 4504.5 rounds to 4505, which is above 4095, so the gain is refused and no
    // request goes out.
    EXPECT_EQ(rr_setRampGain(si, 4095), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(capture.text(), "rr_setRampGain: g[0]=4505 is out of range [0,4095]  gain=4095  t[0]=1.100\n");
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(set_[0].gain, 12);
}

INSTANTIATE_TEST_SUITE_P(PztBoards, RampGainSerial, ::testing::Values(1, 3), board_name);

}  // namespace
