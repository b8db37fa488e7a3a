// The automatic light control's operations as a table of states: which
// instruments it serves, live viewing, the alignment view, suspensions and
// stops with and without a thread. The thread here cannot take a frame (its
// live frame size is 0), so it ends at once by itself; its handle stays
// until a stop joins it. The wheel is the CAN simulator's node 64.
#include <gtest/gtest.h>

#include <string>

#include "can/can_node_ids.h"
#include "errors/err_codes.h"
#include "light/can_agc.h"
#include "support/test_support.h"
#include "tests/can/node_ops_fixture.h"
#include "util/upcalls.h"

namespace {

using testing_support::CaptureMessages;

constexpr uint16_t kNdwLevel = 0x2028;  // focus & ND wheel node: the wheel's level
constexpr uint16_t kMotor2Position = 0x2047;

class AgcControl : public CanNodeFixture {
protected:
    // An instrument of `systemType` with live viewing `live` on the primary
    // camera, and a fresh AGC.
    void start(int32_t systemType, bool live, uint8_t focusNdw = 1) {
        instrument(systemType);
        si_->focusNdw = focusNdw;
        si_->can.hasFocusNdw = 1;  // found by the start-up
        si_->acq.grabbing = live ? 1 : 0;
        si_->acq.livePrimary = 1;
        si_->acq.liveUnder = 0;  // no frame: a thread ends at once
        ASSERT_EQ(can_agc_init(), NO_ERROR);
        ASSERT_EQ(can_agc_stop(si_.get()), NO_ERROR);
    }
    void TearDown() override {
        can_agc_stop(si_.get());
        si_->acq.grabbing = 0;
    }
    // Shared time: the thread's joins wait for it, not for the clock.
    plat::VirtualClock shared_{plat::VirtualClock::Mode::shared};
    plat::ScopedClock scopedShared_{shared_};
    plat::ClockParticipant participant_;
};

TEST_F(AgcControl, ApplicabilityBySystemTypeAndNode) {
    struct Case {
        int32_t system;
        uint8_t focusNdw;
        bool applicable;
    };
    const Case cases[] = {{22, 1, false}, {23, 1, true},  {23, 0, false}, {25, 1, true}, {26, 1, true},
                          {26, 0, false}, {28, 1, false}, {30, 1, true},  {32, 1, true}, {33, 1, true}};
    for (const Case& c : cases) {
        start(c.system, false, c.focusNdw);
        si_->can.hasAuxMotor = 0;
        CaptureMessages messages;
        EXPECT_EQ(can_agc_start(si_.get(), 0), c.applicable ? ERR_INVALID_PARAM : NO_ERROR) << c.system;
        const bool said = messages.text().find("can_agc_start: CAN AGC is not applicable\n") != std::string::npos;
        EXPECT_EQ(said, !c.applicable) << c.system;
        // Live viewing goes on: a remembered mode starts at the resume.
        EXPECT_EQ(can_agc_start(si_.get(), 1), NO_ERROR) << c.system;
        si_->acq.grabbing = 1;
        EXPECT_EQ(can_agc_suspend(si_.get(), false), NO_ERROR) << c.system;
        EXPECT_EQ(can_agc_running(), c.applicable) << c.system;
        EXPECT_EQ(can_agc_stop(si_.get()), NO_ERROR) << c.system;
        EXPECT_FALSE(can_agc_running()) << c.system;
    }
}

TEST_F(AgcControl, AlignmentViewKeepsItFromStarting) {
    struct Case {
        int32_t system;
        uint8_t livePrimary;
        uint8_t auxMotor;  // present
        uint8_t position;  // of the auxiliary motor
        uint8_t view;
    };
    const Case cases[] = {{23, 0, 0, 0, 1}, {23, 1, 0, 0, 0}, {33, 0, 0, 0, 1}, {26, 0, 0, 0, 255},
                          {26, 1, 1, 1, 1}, {26, 1, 1, 2, 0}, {22, 0, 1, 1, 255}};
    for (const Case& c : cases) {
        start(c.system, true);
        si_->acq.livePrimary = c.livePrimary;
        si_->can.hasAuxMotor = c.auxMotor;
        if (c.auxMotor != 0) {
            sim_.add_model(CAN_NODE_ID_AUX_MOTOR, "motor");  // where the family has none
            ASSERT_EQ(sim_.set_value(CAN_NODE_ID_AUX_MOTOR, kMotor2Position, 0, c.position, 1), 0);
        }
        uint8_t view = 7;
        EXPECT_EQ(can_get_av_mode(si_.get(), &view), NO_ERROR) << c.system;
        EXPECT_EQ(view, c.view) << c.system;
        if (c.system == 22) continue;
        EXPECT_EQ(can_agc_start(si_.get(), 2), NO_ERROR);
        EXPECT_EQ(can_agc_running(), c.view != 1) << c.system;
        // In alignment view the mode is not remembered: a resume starts nothing.
        EXPECT_EQ(can_agc_stop_thread(), NO_ERROR);
        si_->acq.livePrimary = 1;
        si_->can.hasAuxMotor = 0;
        EXPECT_EQ(can_agc_suspend(si_.get(), false), NO_ERROR);
        EXPECT_EQ(can_agc_running(), c.view != 1) << c.system;
    }
}

TEST_F(AgcControl, SuspensionsStopsAndTheWheelReadBack) {
    start(23, false);
    // Off: only remembered.
    EXPECT_EQ(can_agc_start(si_.get(), 2), NO_ERROR);
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(can_agc_mode(), 0);
    // Two suspensions need two resumes.
    si_->acq.grabbing = 1;
    EXPECT_EQ(can_agc_suspend(si_.get(), true), NO_ERROR);
    EXPECT_EQ(can_agc_suspend(si_.get(), true), NO_ERROR);
    EXPECT_EQ(can_agc_suspend(si_.get(), false), NO_ERROR);
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(can_agc_suspend(si_.get(), false), NO_ERROR);
    EXPECT_TRUE(can_agc_running()) << "the remembered mode starts at the last resume";
    // The thread ended on its own (no frame): its handle stays until a stop,
    // and the suspension finds its mode 0, so nothing restarts.
    EXPECT_EQ(can_agc_suspend(si_.get(), true), NO_ERROR);
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(can_agc_mode(), 0);
    EXPECT_EQ(can_agc_suspend(si_.get(), false), NO_ERROR);
    EXPECT_FALSE(can_agc_running());

    // A stop with a thread takes over the wheel's level.
    EXPECT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    EXPECT_TRUE(can_agc_running());
    ASSERT_EQ(sim_.set_value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0, 0xFFFF - 4321, 2), 0);
    si_->light.channel[0].llcLevel = 5;
    EXPECT_EQ(can_agc_stop(si_.get()), NO_ERROR);
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(si_->light.channel[0].llcLevel, 4321);
    // Without a thread the level is left alone.
    EXPECT_EQ(can_agc_stop(si_.get()), NO_ERROR);
    EXPECT_EQ(si_->light.channel[0].llcLevel, 4321);
}

// A mode asked for while live viewing was off must not survive a stop (a
// switch to manual), and a stop clears a suspension left behind.
TEST_F(AgcControl, StopsWithoutAThreadClearTheModeAndTheSuspensions) {
    start(25, false);
    EXPECT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    EXPECT_EQ(can_agc_stop(si_.get()), NO_ERROR);
    si_->acq.grabbing = 1;
    EXPECT_EQ(can_agc_suspend(si_.get(), false), NO_ERROR);
    EXPECT_FALSE(can_agc_running()) << "the forgotten mode does not drive the wheel";

    // A failed switch-on: init, suspend, stop. The next one starts its AGC at
    // the resume.
    si_->acq.grabbing = 0;
    ASSERT_EQ(can_agc_init(), NO_ERROR);
    EXPECT_EQ(can_agc_suspend(si_.get(), true), NO_ERROR);
    EXPECT_EQ(can_agc_stop(si_.get()), NO_ERROR);
    ASSERT_EQ(can_agc_init(), NO_ERROR);
    EXPECT_EQ(can_agc_suspend(si_.get(), true), NO_ERROR);
    EXPECT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    si_->acq.grabbing = 1;
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(can_agc_suspend(si_.get(), false), NO_ERROR);
    EXPECT_TRUE(can_agc_running());
}

// The acquisition manager and the SDO layer reach the AGC through the
// upcalls that can_agc_init installs; releasing the slot stops it.
TEST_F(AgcControl, UpcallsAndTheSlotsRelease) {
    start(30, false);
    EXPECT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    si_->acq.grabbing = 1;
    EXPECT_EQ(upcall_agc_suspend(true), NO_ERROR);
    EXPECT_FALSE(upcall_agc_running());
    EXPECT_EQ(upcall_agc_suspend(false), NO_ERROR);
    EXPECT_TRUE(upcall_agc_running());
    EXPECT_EQ(upcall_agc_stop(), NO_ERROR);
    EXPECT_FALSE(upcall_agc_running());

    EXPECT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    EXPECT_TRUE(can_agc_running());
    instrument(30);  // releases the slot
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(can_agc_mode(), 0);
}

// Frame sizes and depths no frame can have end the thread before anything
// is allocated or read (run here on the test's thread).
TEST_F(AgcControl, FramesThatCannotBeEndTheThread) {
    struct Case {
        const char* name;
        uint8_t live;
        uint8_t under;
        int16_t width, height;
        uint8_t mode;
        int32_t bits;
    };
    const Case cases[] = {
        {"live under-sampling 0", 1, 0, 64, 48, 0, 8}, {"grab under-sampling 0", 0, 0, 64, 48, 0, 8},
        {"width 0", 1, 1, 0, 48, 0, 8},                {"negative height", 0, 1, 64, -4, 0, 8},
        {"smaller than the under-sampling", 1, 8, 4, 48, 0, 8},
        {"0 bits", 1, 1, 64, 48, 0, 0},                {"17 bits", 1, 1, 64, 48, 0, 17},
        {"mode beyond the table", 1, 1, 64, 48, 7, 8},
    };
    start(23, false);
    for (const Case& c : cases) {
        AcqState& a = si_->acq;
        a.grabbing = c.live;
        a.liveUnder = a.grabUnder = c.under;
        a.liveWidth = a.grabWidth = c.width;
        a.liveHeight = a.grabHeight = c.height;
        a.grabMode = c.mode;
        a.modeBytes[0] = 1;
        a.modeBits[0] = c.bits;
        CaptureMessages messages;
        clear_log();
        EXPECT_EQ(can_agc_thread_func(si_.get()), ERR_INVALID_PARAM) << c.name;
        EXPECT_NE(messages.text().find("can_agc_thread_func: Error allocating frame buffer: ERR_INVALID_PARAM\n"),
                  std::string::npos)
            << c.name << messages.text();
        EXPECT_EQ(log_since(), "") << c.name << ": the wheel is not read";
    }
}

TEST_F(AgcControl, FreeStopsAndClosesTheEvent) {
    start(32, true);
    EXPECT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    EXPECT_TRUE(can_agc_running());
    EXPECT_EQ(can_agc_free(), NO_ERROR);
    EXPECT_FALSE(can_agc_running());
    // Without the event a thread ends at once with its message.
    CaptureMessages messages;
    EXPECT_EQ(can_agc_thread_func(si_.get()), ERR_INTERNAL_TQ);
    EXPECT_NE(messages.text().find("can_agc_thread_func: can_agc_stop_event = NULL\n"), std::string::npos);
}

}  // namespace
