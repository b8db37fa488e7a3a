// The light level on CAN instruments end to end through the bridge
// simulator library: the LED node and the ND wheel, both inverted, the
// ND-wheel systems without their focus & ND wheel node, the modes, and the
// ND-wheel wait ended by the wheel's own PDOs (moving, then stopped),
// delivered inline on the test's thread under a virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "can/can_events.h"
#include "can/can_ndw_status.h"
#include "can/can_node_ids.h"
#include "errors/err_codes.h"
#include "light/can_agc.h"
#include "light/llc.h"
#include "platform/named_objects.h"
#include "support/test_support.h"
#include "tests/can/node_ops_fixture.h"

namespace {

using testing_support::CaptureMessages;

constexpr uint16_t kLedLevel = 0x2001;   // LED node: the level
constexpr uint16_t kNdwLevel = 0x2028;   // focus & ND wheel node: the wheel's level

class LlcCan : public CanNodeFixture {
protected:
    // An instrument of `systemType`, its events registered and delivered on
    // this thread; the wheel's stopped event exists, as the CAN start-up
    // leaves it, for the whole process.
    void start(int32_t systemType) {
        instrument(systemType);
        si_->can.hasFocusNdw = 1;  // found by the start-up
        static const plat::EventHandle& stopped = *new plat::EventHandle(
            plat::create_named_event(kCanNdwStoppedEventName, plat::Event::Reset::manual, true));
        ASSERT_TRUE(stopped);
        sim_.inline_delivery(true);
        ASSERT_EQ(can_register_events(si_.get(), 1), NO_ERROR);
        can_process_events(si_.get());
        si_->llcRange[0] = 0;
        si_->llcRange[1] = 0xFFFF;
    }
    void TearDown() override {
        can_register_events(si_.get(), 0);
        sim_.inline_delivery(false);
        can_process_events(nullptr);
        CanEventRecord e;
        while (can_take_can_event(&e)) {
        }
    }
    LightChannelState& channel() { return si_->light.channel[0]; }
};

// Level → object written, object → level read, on the LED node of the
// instruments without an ND wheel and on the wheel of those with one.
TEST_F(LlcCan, LevelsReachTheLightNodeInverted) {
    struct Case {
        int32_t system;
        uint8_t node;
        uint16_t index;
    };
    for (const Case& c : {Case{22, CAN_NODE_ID_LED, kLedLevel}, Case{29, CAN_NODE_ID_LED, kLedLevel},
                          Case{23, CAN_NODE_ID_FOCUS_NDW, kNdwLevel}, Case{26, CAN_NODE_ID_FOCUS_NDW, kNdwLevel},
                          Case{33, CAN_NODE_ID_FOCUS_NDW, kNdwLevel}}) {
        SCOPED_TRACE(c.system);
        start(c.system);
        for (const uint16_t level : {uint16_t{0}, uint16_t{1000}, uint16_t{0xFFFF}}) {
            EXPECT_EQ(ac_llc_set(si_.get(), level), NO_ERROR);
            EXPECT_EQ(sim_.value(c.node, c.index, 0), 0xFFFFu - level);
            EXPECT_EQ(channel().llcLevel, level);
        }
        // Clamped to the range first.
        si_->llcRange[0] = 100;
        si_->llcRange[1] = 60000;
        EXPECT_EQ(ac_llc_set(si_.get(), 65000), NO_ERROR);
        EXPECT_EQ(sim_.value(c.node, c.index, 0), 0xFFFFu - 60000);
        EXPECT_EQ(ac_llc_set(si_.get(), 5), NO_ERROR);
        EXPECT_EQ(sim_.value(c.node, c.index, 0), 0xFFFFu - 100);

        ASSERT_EQ(sim_.set_value(c.node, c.index, 0, 0xFFFF - 4321, 2), 0);
        uint16_t level = 0;
        EXPECT_EQ(ac_llc_read(si_.get(), &level), NO_ERROR);
        EXPECT_EQ(level, 4321);
        EXPECT_EQ(channel().llcLevel, 4321);
        EXPECT_EQ(channel().llcPrevLevel, 60000);
        TearDown();
    }
}

// Without the focus & ND wheel node nothing is written, and the level reads 0.
TEST_F(LlcCan, NdWheelSystemsWithoutTheirNodeWriteNothing) {
    start(25);
    si_->focusNdw = 0;
    ASSERT_EQ(sim_.set_value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0, 1234, 2), 0);
    clear_log();
    EXPECT_EQ(ac_llc_set(si_.get(), 500), NO_ERROR);
    EXPECT_EQ(channel().llcLevel, 500);
    uint16_t level = 9;
    EXPECT_EQ(ac_llc_read(si_.get(), &level), NO_ERROR);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(log_since().find("CAN_SDO"), std::string::npos) << log_since();
    EXPECT_EQ(sim_.value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0), 1234u);
}

// A level change turns the wheel: its PDOs report moving, then stopped,
// and the wait ends at the first look after they are decoded.
TEST_F(LlcCan, NdWheelWaitEndsWhenTheWheelReportsStopped) {
    start(23);
    uint64_t begin = clock_.elapsed_us();
    EXPECT_EQ(ac_llc_set_wait(si_.get(), 2000), NO_ERROR);
    EXPECT_EQ(clock_.elapsed_us() - begin, 10'000u) << "one wait of 10 ms, then the decoded PDOs set the event";

    // The same level again: board 8 sets and waits all the same, and the
    // wheel reports again.
    begin = clock_.elapsed_us();
    EXPECT_EQ(ac_llc_set_wait(si_.get(), 2000), NO_ERROR);
    EXPECT_EQ(clock_.elapsed_us() - begin, 10'000u);

    // A wheel that keeps quiet about an unchanged level: 300 waits, then a
    // hardware failure.
    ASSERT_TRUE(sim_.preset("node64.ndw_quiet_unchanged", "1"));
    begin = clock_.elapsed_us();
    EXPECT_EQ(ac_llc_set_wait(si_.get(), 2000), ERR_HW_FAIL);
    EXPECT_EQ(clock_.elapsed_us() - begin, 300u * 10'000u);
    EXPECT_EQ(ac_llc_set_wait(si_.get(), 2100), NO_ERROR) << "a new level moves it";

    // A wheel that never stops.
    ASSERT_TRUE(sim_.preset("node64.ndw_never_stops", "1"));
    begin = clock_.elapsed_us();
    EXPECT_EQ(ac_llc_set_wait(si_.get(), 3000), ERR_HW_FAIL);
    EXPECT_EQ(clock_.elapsed_us() - begin, 300u * 10'000u);
}

// Modes: the ND-wheel systems hand the automatic modes to the automatic
// light control (with live viewing off nothing runs: the mode is only
// noted); mode 0 takes the wheel's level. The LED systems have no automatic modes.
TEST_F(LlcCan, ModesOnTheNdWheelAndTheLedNode) {
    start(23);
    si_->llcTarget = 150;
    channel() = LightChannelState{0, 700, 600};
    CaptureMessages messages;
    EXPECT_EQ(ac_llc_mode(si_.get(), 1), NO_ERROR);
    EXPECT_EQ(messages.text(), "");
    EXPECT_EQ(channel().llcMode, 1);
    EXPECT_EQ(channel().llcLevel, 150) << "the automatic modes keep the target";
    EXPECT_FALSE(can_agc_running());

    ASSERT_EQ(sim_.set_value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0, 0xFFFF - 800, 2), 0);
    EXPECT_EQ(ac_llc_mode(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(channel().llcLevel, 800);
    uint16_t level = 0;
    int32_t mode = 9;
    EXPECT_EQ(ac_llc_read_mode(si_.get(), &level, &mode), NO_ERROR);
    EXPECT_EQ(level, 800);
    EXPECT_EQ(mode, 0) << "no automatic light control runs";

    TearDown();
    start(22);
    channel() = LightChannelState{0, 700, 600};
    clear_log();
    EXPECT_EQ(ac_llc_mode(si_.get(), 1), NO_ERROR);
    EXPECT_EQ(channel().llcLevel, 700);
    EXPECT_EQ(log_since().find("CAN_SDO"), std::string::npos);
}

}  // namespace
