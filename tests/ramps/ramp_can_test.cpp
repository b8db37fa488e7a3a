// The ramp slot operations of CAN instruments through the CAN simulator
// library: the ramp node's block, PZT node loads, loads per system type,
// eviction by start time, starts with the PI check through its upcall, and
// PZT gains.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "calibration/cal_subrecords.h"
#include "can/can_node_ids.h"
#include "errors/err_codes.h"
#include "instrument/upcall_install.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_slots.h"
#include "support/test_support.h"
#include "tests/can/node_ops_fixture.h"
#include "tests/ramps/ramp_slot_support.h"
#include "util/upcalls.h"

namespace {

using testing_support::CaptureMessages;

constexpr int32_t kRamps = 6;

class RampSlotsCan : public CanNodeFixture {
protected:
    void SetUp() override {
        CanNodeFixture::SetUp();
        si_->systemType = 22;  // the bridge's ramp generator
        std::memset(si_->ramps.slotTable, 0xFF, sizeof si_->ramps.slotTable);
        for (int32_t i = 0; i < kRamps; ++i) {
            rr_ramp_t& r = set_[i];
            ramp_slot_test::plain_ramp(r, i, 1 + i);
            r.hdr.nPoints = 3;
            r.hdr.trigStartAddr = 1;  // trigger frames the node takes
            r.hdr.trigEndAddr = 2;
            points_[i] = {static_cast<uint16_t>(0x1234 + i), 0xABCD, 5};
            r.points = points_[i].data();
        }
        si_->ramps.set = set_;
        si_->ramps.count = kRamps;
        clock_.advance_us(5'000'000);
    }
    void TearDown() override {
        si_->ramps.set = nullptr;
        si_->pifocInfo = nullptr;
        upcall_install_verify_pi_ramp(nullptr);
        CanNodeFixture::TearDown();
    }
    void set_float(uint16_t index, uint8_t sub, float v) {
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &v, 4);
        ASSERT_EQ(sim_.set_object(CAN_NODE_ID_RAMP, index, sub, bytes), 0);
    }

    rr_ramp_t set_[kRamps]{};
    std::vector<uint16_t> points_[kRamps];
};

// The ramp node takes one 32768-byte block: the points as 16-bit
// little-endian values, then zeros.
TEST_F(RampSlotsCan, RampNodeBlockBytes) {
    // Ramp 1's first point 0x1235 goes out as 0x35 0x12, and slot 0's entry holds ID 2. Slot 0 is
    // object 0x2003 and the next slot is 0x2004.
    ASSERT_EQ(rr_load_ramp(si_.get(), 1), NO_ERROR);
    EXPECT_EQ(set_[1].instrSlot, 0);
    EXPECT_EQ(si_->ramps.slotTable[0], 2);
    const std::vector<uint8_t> block = sim_.object(CAN_NODE_ID_RAMP, 0x2003, 5);
    ASSERT_EQ(block.size(), 32768u);
    const std::vector<uint8_t> head = {0x35, 0x12, 0xCD, 0xAB, 5, 0};
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 6), head);
    EXPECT_TRUE(std::all_of(block.begin() + 6, block.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(sim_.value(CAN_NODE_ID_RAMP, 0x2003, 1), 1u) << "the slot holds a ramp";

    // 16384 points fill the block; one more is refused before anything is sent.
    std::vector<uint16_t> many(16385, 0x0102);
    set_[2].points = many.data();
    set_[2].hdr.nPoints = 16384;
    ASSERT_EQ(rr_load_ramp(si_.get(), 2), NO_ERROR);
    const std::vector<uint8_t> full = sim_.object(CAN_NODE_ID_RAMP, 0x2004, 5);
    ASSERT_EQ(full.size(), 32768u);
    EXPECT_EQ(full[32766], 0x02);
    EXPECT_EQ(full[32767], 0x01);
    set_[3].points = many.data();
    set_[3].hdr.nPoints = 16385;
    // Clearing the log first lets log_since prove the refused load sent no CAN traffic and took no
    // slot.
    clear_log();
    CaptureMessages capture;
    EXPECT_EQ(rr_load_ramp(si_.get(), 3), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(capture.text(), "rr_load_ramp failed: ERR_PARAM_OUT_OF_RANGE\n");
    EXPECT_EQ(log_since(), "");
    EXPECT_EQ(set_[3].instrSlot, 0xFF);
}

// On system type 23, rampMux 1 loads through the LARGEAP node and 0 through the TRIPLEPZT node.
// The second ramp takes slot 1, which is object 0x2004. An unknown mux of 2 is refused before any
// traffic and keeps the last mux.
TEST_F(RampSlotsCan, PztNodeByRampMux) {
    si_->systemType = 23;
    set_[0].hdr.rampMux = 1;
    ASSERT_EQ(rr_load_ramp(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(si_->can.rampMux, 1);
    EXPECT_EQ(sim_.object(CAN_NODE_ID_LARGEAP, 0x2003, 5),
              (std::vector<uint8_t>{0x34, 0x12, 0xCD, 0xAB, 5, 0}));
    set_[1].hdr.rampMux = 0;
    ASSERT_EQ(rr_load_ramp(si_.get(), 1), NO_ERROR);
    EXPECT_EQ(si_->can.rampMux, 0);
    EXPECT_EQ(sim_.object(CAN_NODE_ID_TRIPLEPZT, 0x2004, 5).size(), 6u);
    set_[2].hdr.rampMux = 2;
    CaptureMessages capture;
    clear_log();
    EXPECT_EQ(rr_load_ramp(si_.get(), 2), ERR_INVALID_PARAM);
    EXPECT_EQ(log_since(), "");
    EXPECT_EQ(si_->can.rampMux, 0);
    EXPECT_EQ(set_[2].instrSlot, 0xFF);
}

// Types 19, 27, 30, 32 and 33 take slot 0 without sending anything. Types 11 and 29 send the ramp,
// and types 24 and 0 fail with nothing taken. The slot is reset each round so every case starts
// from an empty slot 0.
TEST_F(RampSlotsCan, LoadsPerSystemType) {
    const struct {
        int32_t systemType;
        int32_t result;
        bool sends;
    } cases[] = {{19, NO_ERROR, false}, {27, NO_ERROR, false}, {30, NO_ERROR, false}, {32, NO_ERROR, false},
                 {33, NO_ERROR, false}, {24, ERR_INTERNAL_TQ, false}, {0, ERR_INTERNAL_TQ, false},
                 {11, NO_ERROR, true},  {29, NO_ERROR, true}};
    for (const auto& c : cases) {
        si_->systemType = c.systemType;
        set_[0].instrSlot = 0xFF;
        si_->ramps.slotTable[0] = 0xFF;
        clear_log();
        CaptureMessages capture;
        EXPECT_EQ(rr_load_ramp(si_.get(), 0), c.result) << c.systemType;
        EXPECT_EQ(log_since().empty(), !c.sends) << c.systemType;
        EXPECT_EQ(set_[0].instrSlot, c.result == NO_ERROR ? 0 : 0xFF) << c.systemType;
    }
}

// With every slot taken, the ramp started longest ago gives up its slot;
// ramps never started come first, ties go to the lowest index.
TEST_F(RampSlotsCan, EvictsByStartTime) {
    const int64_t now = 1'300'000'005;
    const struct {
        const char* what;
        int64_t stamps[4];  // of ramps 1..4 in slots 0..3
        int32_t evicted;    // ramp index
    } cases[] = {
        {"all in this second", {now, now, now, now}, 1},
        {"one earlier", {now, now, now - 1, now}, 3},
        {"never started first", {now - 9, 0, now, now}, 2},
        {"ties of earlier starts", {now, now - 3, now - 3, now - 1}, 2},
    };
    for (const auto& c : cases) {
        for (int32_t i = 1; i <= 4; ++i) {
            // Each round puts ramps 1 to 4 back into slots 0 to 3, undoing the last eviction. In
            // "ties of earlier starts", ramps 2 and 3 both started at now − 3, and the lower
            // index, 2, is evicted.
            set_[i].instrSlot = static_cast<uint8_t>(i - 1);
            si_->ramps.slotTable[i - 1] = static_cast<uint8_t>(set_[i].hdr.rampID);
            set_[i].lastStartTime = c.stamps[i - 1];
        }
        set_[0].instrSlot = 0xFF;
        ASSERT_EQ(rr_load_ramp(si_.get(), 0), NO_ERROR) << c.what;
        EXPECT_EQ(set_[c.evicted].instrSlot, 0xFF) << c.what;
        EXPECT_EQ(set_[0].instrSlot, c.evicted - 1) << c.what;
        // Ramp 0 has ID 1, which is what the freed slot's entry must then hold.
        EXPECT_EQ(si_->ramps.slotTable[c.evicted - 1], 1) << c.what;
        for (int32_t i = 1; i <= 4; ++i) {
            if (i != c.evicted) {
                EXPECT_EQ(set_[i].instrSlot, i - 1) << c.what;
            }
        }
    }
}

// Ramp 2 takes slot 0 and ramp 4 slot 1. A start writes its slot number to object 0x2001 and
// stamps the ramp with the clock, 5 s past 1 300 000 000.
TEST_F(RampSlotsCan, StartsBySlotAndByIndex) {
    ASSERT_EQ(rr_load_ramp(si_.get(), 2), NO_ERROR);
    ASSERT_EQ(rr_load_ramp(si_.get(), 4), NO_ERROR);
    ASSERT_EQ(rr_ramp_start_index(si_.get(), 4), NO_ERROR);
    EXPECT_EQ(sim_.value(CAN_NODE_ID_RAMP, 0x2001, 0), 1u);
    EXPECT_EQ(set_[4].lastStartTime, 1'300'000'005);
    EXPECT_EQ(rr_wait_ramp_idle(si_.get(), 1.0), NO_ERROR);
    ASSERT_EQ(rr_ramp_start_slot(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(sim_.value(CAN_NODE_ID_RAMP, 0x2001, 0), 0u);
    EXPECT_EQ(set_[2].lastStartTime, 1'300'000'005);
    EXPECT_EQ(rr_wait_ramp_idle(si_.get(), 1.0), NO_ERROR);
    // Slot 3 is inside the range but holds no ramp of the set, so this error differs from the one
    // for slot 4.
    EXPECT_EQ(rr_ramp_start_slot(si_.get(), 3), ERR_INVALID_RAMP_INDEX) << "no ramp of the set in slot 3";
    EXPECT_EQ(rr_ramp_start_slot(si_.get(), 4), ERR_INVALID_PARAM) << "4 slots without a PI scanner";
    // Waits on other CAN kinds.
    si_->systemType = 30;
    EXPECT_EQ(rr_wait_ramp_idle(si_.get(), 1.0), ERR_INTERNAL_TQ);
}

// The CAN start checks a PI scanner's profile before a ramp's first start,
// through the upcall the instrument installs.
TEST_F(RampSlotsCan, PiCheckThroughTheUpcall) {
    PifocInfo pifoc{};
    pifoc.type = 1;  // 15 profiles
    si_->pifocInfo = &pifoc;
    info_.firmwareMajor = 7;
    info_.firmwareMinor = 3;
    // The scanner numbers its profiles from 1: a ramp in slot 0 could not be selected.
    set_[0].instrSlot = 2;
    si_->ramps.slotTable[2] = 1;
    // Amplitude 50.5 is within 1.0 of the expected 50, so the check passes.
    set_float(0x2041, 2, 50.5f);
    set_float(0x2041, 3, 2.5f);  // 80 x 25 / 1000 = 2

    // Unfilled, no ramp passes unchecked.
    upcall_install_verify_pi_ramp(nullptr);
    {
        CaptureMessages capture;
        // Without the upcall the start fails rather than skipping the check.
        EXPECT_EQ(rr_ramp_start_index(si_.get(), 0), ERR_NOT_IMPLEMENTED);
    }
    install_instrument_upcalls();  // once per process: this test is its first caller
    ASSERT_EQ(rr_ramp_start_index(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(set_[0].lastStartTime, 1'300'000'005);
    EXPECT_EQ(sim_.value(CAN_NODE_ID_RAMP, 0x2041, 1), 1u) << "the check selected the ramp's ID last";
    ASSERT_EQ(rr_wait_ramp_idle(si_.get(), 1.0), NO_ERROR);
}

// Both amplitude and velocity are allowed 1.0 of error. A falling ramp expects the velocity
// negated. Both mismatches are reported in one call, amplitude first. IDs run from 1 to 15 for
// type 1 and 1 to 100 for type 2, type 0 accepts none, and ID errors print nothing.
TEST_F(RampSlotsCan, PiCheckLinesAndIds) {
    PifocInfo pifoc{};
    si_->pifocInfo = &pifoc;
    const struct {
        const char* what;
        int32_t scanner;  // PIFOC type
        int32_t id;
        int32_t rising;
        float amplitude, velocity;
        int32_t result;
        const char* message;
    } cases[] = {
        {"within 1.0", 1, 3, 1, 50.9f, 2.9f, NO_ERROR, ""},
        {"amplitude", 1, 3, 1, 51.5f, 2.0f, ERR_MISMATCHED_PI_DIG_RAMP_PARAMS,
         "PI ramp ramp0 amplitude = 51.5, expected 50 um\n"},
        {"velocity", 1, 3, 1, 50.0f, 3.5f, ERR_MISMATCHED_PI_DIG_RAMP_PARAMS,
         "PI ramp ramp0 velocity = 3.5, expected 2 nm/s\n"},
        {"falling", 1, 3, 0, 50.0f, -2.0f, NO_ERROR, ""},
        {"falling, not negated", 1, 3, 0, 50.0f, 2.0f, ERR_MISMATCHED_PI_DIG_RAMP_PARAMS,
         "PI ramp ramp0 velocity = 2, expected -2 nm/s\n"},
        {"both", 1, 3, 1, 40.0f, 0.0f, ERR_MISMATCHED_PI_DIG_RAMP_PARAMS,
         "PI ramp ramp0 amplitude = 40, expected 50 um\nPI ramp ramp0 velocity = 0, expected 2 nm/s\n"},
        {"ID 0", 1, 0, 1, 50.0f, 2.0f, ERR_PARAM_OUT_OF_RANGE, ""},
        {"ID 15", 1, 15, 1, 50.0f, 2.0f, NO_ERROR, ""},
        {"ID 16 of 15", 1, 16, 1, 50.0f, 2.0f, ERR_PARAM_OUT_OF_RANGE, ""},
        {"ID 100 of 100", 2, 100, 1, 50.0f, 2.0f, NO_ERROR, ""},
        {"ID 101 of 100", 2, 101, 1, 50.0f, 2.0f, ERR_PARAM_OUT_OF_RANGE, ""},
        {"no scanner", 0, 3, 1, 50.0f, 2.0f, ERR_PARAM_OUT_OF_RANGE, ""},
    };
    for (const auto& c : cases) {
        pifoc.type = c.scanner;
        set_[0].hdr.rampID = c.id;
        set_[0].hdr.rampRising = c.rising;
        set_float(0x2041, 2, c.amplitude);
        set_float(0x2041, 3, c.velocity);
        CaptureMessages capture;
        EXPECT_EQ(rr_verify_pi_ramp(si_.get(), &set_[0]), c.result) << c.what;
        EXPECT_EQ(capture.text(), c.message) << c.what;
    }
    // Index 6 is one past the six ramps of the set.
    EXPECT_EQ(rr_verify_pi_ramp_index(si_.get(), kRamps), ERR_INVALID_RAMP_INDEX);
}

// A loaded ramp never started is checked again by the load on a PI
// scanner with bridge firmware above 6.2 by both numbers (7.1 is not).
TEST_F(RampSlotsCan, LoadOfALoadedRampChecksThePiProfile) {
    PifocInfo pifoc{};
    pifoc.type = 1;
    si_->pifocInfo = &pifoc;
    // Slot 0 makes ramp 0 count as loaded. Its amplitude of 10 against the expected 50 fails
    // whenever the check runs. Firmware 7.1 and 6.9 skip the check, and so does a ramp started
    // before (lastStart 5).
    set_[0].instrSlot = 0;
    set_float(0x2041, 2, 10.0f);  // mismatched
    set_float(0x2041, 3, 2.0f);
    const struct {
        uint8_t major, minor;
        int64_t lastStart;
        int32_t result;
    } cases[] = {{7, 3, 0, ERR_MISMATCHED_PI_DIG_RAMP_PARAMS}, {7, 1, 0, NO_ERROR}, {6, 9, 0, NO_ERROR},
                 {7, 3, 5, NO_ERROR}};
    for (const auto& c : cases) {
        info_.firmwareMajor = c.major;
        info_.firmwareMinor = c.minor;
        set_[0].lastStartTime = c.lastStart;
        CaptureMessages capture;
        EXPECT_EQ(rr_load_ramp(si_.get(), 0), c.result) << int{c.major} << "." << int{c.minor};
    }
}

// Each gain value written is gain × 4 × its triple factor: 4095 × 4 × 1.0 = 16380, × 0.5 = 8190, ×
// 0.25 = 4095.
TEST_F(RampSlotsCan, PztGainsOfPmiRamps) {
    si_->systemType = 23;
    set_[0].hdr.rampType = 1;
    const float triple[3] = {1.0f, 0.5f, 0.25f};
    std::memcpy(set_[0].hdr.rampTriple, triple, sizeof triple);
    ASSERT_EQ(rr_load_ramp(si_.get(), 0), NO_ERROR);
    si_->ramps.inUse = 0;
    ASSERT_EQ(rr_setRampGain(si_.get(), 4095), NO_ERROR);
    EXPECT_EQ(sim_.value(CAN_NODE_ID_TRIPLEPZT, 0x2003, 6), 16380u);
    EXPECT_EQ(sim_.value(CAN_NODE_ID_TRIPLEPZT, 0x2003, 7), 8190u);
    EXPECT_EQ(sim_.value(CAN_NODE_ID_TRIPLEPZT, 0x2003, 8), 4095u);
    EXPECT_EQ(set_[0].gain, 4095);
}

}  // namespace
