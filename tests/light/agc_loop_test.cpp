// The automatic light control end to end: the acquisition manager on the
// grabber simulator gives frames whose brightness follows the ND wheel of
// the CAN simulator (the test's brightness source reads the wheel), under
// shared virtual time. The two simulators stay independent libraries.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "can/can_events.h"
#include "can/can_ndw_status.h"
#include "can/can_node_ids.h"
#include "light/can_agc.h"
#include "light/can_agc_state.h"
#include "light/llc.h"
#include "platform/named_objects.h"
#include "platform/thread.h"
#include "sim/acquisition/pxacq_sim_api.h"
#include "support/held_time.h"
#include "tests/acquisition/manager_fixture.h"
#include "tests/can/node_ops_fixture.h"
#include "util/upcalls.h"

namespace {

using namespace acq_test;

constexpr uint16_t kNdwLevel = 0x2028;  // the wheel's level, inverted
constexpr int32_t kTarget = 150;
constexpr int32_t kWheelWritesBound = 200;

// One 8-bit mode of 64 x 48 at 30 frames per second.
constexpr const char* kCamera = "device G 11\ncamera C 21\nmode m 31\nDATA RATE = 30\nDATA RESOLUTION = 8\n"
                                "MAX USER WIDTH = 64\nMAX USER HEIGHT = 48\n";

// The light the camera sees: the wheel lets more through the higher its raw
// position (the level is its inverse), from 0 to 255.
uint32_t wheel_brightness(void* context) {
    const auto* can = static_cast<const CanSim*>(context);
    return can->value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0) * 255u / 0xFFFFu;
}

class AgcLoop : public CanNodeFixture {
protected:
    void SetUp() override {
        CanNodeFixture::SetUp();
        bench.set_up();
        bench.start_with(kCamera);
        instrument(23);
        si_->acq = ManagerBench::fields_of(bench.si);
        si_->cameraType = 1;
        si_->instr.instrOn = 1;
        si_->can.hasFocusNdw = 1;
        si_->llcTarget = kTarget;
        si_->llcRange[0] = 0;
        si_->llcRange[1] = 0xFFFF;
        static const plat::EventHandle& stopped = *new plat::EventHandle(
            plat::create_named_event(kCanNdwStoppedEventName, plat::Event::Reset::manual, true));
        ASSERT_TRUE(stopped);
        sim_.inline_delivery(true);
        ASSERT_EQ(can_register_events(si_.get(), 1), NO_ERROR);
        set_brightness_ = bench.pxacq.library().function<decltype(kelm_sim_pxacq_set_brightness)>(
            "kelm_sim_pxacq_set_brightness");
        ASSERT_NE(set_brightness_, nullptr);
        set_brightness_(wheel_brightness, &sim_);
        wait_held_reads_ = bench.pxacq.library().function<decltype(kelm_sim_pxacq_wait_held_reads)>(
            "kelm_sim_pxacq_wait_held_reads");
        ASSERT_NE(wait_held_reads_, nullptr);
        ASSERT_EQ(can_agc_init(), NO_ERROR);
    }
    void TearDown() override {
        EXPECT_EQ(can_agc_stop(si_.get()), NO_ERROR);
        // The record is the fixture's and goes with it, not through
        // sb_release, whose hook would make the AGC forget it: forgotten
        // here, so that the next test's stops (the acquisition manager's
        // upcall names no slot) never reach a freed record.
        kelm::light::agc_state().slot.store(nullptr);
        set_brightness_(nullptr, nullptr);
        pl_set_live(si_.get(), false);
        can_register_events(si_.get(), 0);
        sim_.inline_delivery(false);
        bench.tear_down();
    }
    void set_wheel(uint16_t raw) { ASSERT_EQ(sim_.set_value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0, raw, 2), 0); }
    int32_t brightness() const { return static_cast<int32_t>(wheel_brightness(const_cast<CanSim*>(&sim_))); }
    bool in_band() const { return std::abs(brightness() + 1 - (kTarget + 1)) <= 8; }

    // Waits until `done`, looking again after each SDO write the CAN
    // simulator takes: the thread moves the wheel with them, so the wheel
    // never changes unseen. The thread's frame reads and
    // transfers are waits outside the clock, so this thread waits outside
    // the clock too. The bound is a count of writes, far more than the
    // control law takes, not a time.
    bool wait_for_wheel(const std::function<bool()>& done) const {
        const plat::ExternalWait outside;
        for (int32_t writes = 0; writes < kWheelWritesBound; ++writes) {
            const int32_t seen = sim_.sdo_writes();
            if (done()) return true;
            sim_.wait_sdo_writes(seen + 1);
        }
        return done();
    }
    // Makes every frame read fail, so the thread ends by itself after ten
    // failures: a stop then never races one of its waits outside the clock.
    // Its end is waited for as a stop waits for it, under the control lock
    // the thread never takes, but without the join, which stays the stop's.
    void end_the_thread() {
        ASSERT_TRUE(bench.pxacq.inject_fault("ReadDevice", 16, 1'000'000));
        {
            kelm::light::AgcState& s = kelm::light::agc_state();
            const std::lock_guard control(s.control);
            EXPECT_EQ(s.thread.wait_finished(plat::WAIT_FOREVER), plat::WaitResult::signalled);
        }
        EXPECT_EQ(can_agc_mode(), 0);
        EXPECT_TRUE(can_agc_running()) << "the handle stays until a stop";
        ASSERT_TRUE(bench.pxacq.inject_fault("ReadDevice", 16, 0));
    }

    // Holds the next frame read at the grabber simulator's gate, starts the
    // AGC and returns once its thread waits there for the frame.
    void start_held_at_frame() {
        ASSERT_EQ(pl_set_live(si_.get(), true), NO_ERROR);
        ASSERT_TRUE(bench.pxacq.preset("read_hold", "1"));
        ASSERT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
        const plat::ExternalWait outside;  // the thread gets there in its own time
        ASSERT_EQ(wait_held_reads_(1), 1);
    }
    void release_frame() { ASSERT_TRUE(bench.pxacq.preset("read_release", "1")); }

    // Runs `stop` on a thread of its own while the AGC's thread is held at a
    // simulator's gate, and calls `release` (which lets it on) only once the
    // stop has signalled it: the stop surely lands while it is held. Time
    // stands still meanwhile, so the stop's 5 s join cannot run out while
    // the released thread finishes its vendor call; the join waits for the
    // thread itself. This hangs if the thread ever takes the control lock a
    // stop holds while it joins. Returns the stop's result.
    static int32_t stop_while_held(const std::function<int32_t()>& stop, const std::function<void()>& release) {
        const testing_support::HeldTime still;
        std::atomic<int32_t> rc{-1};
        plat::Thread stopper([&] { rc.store(stop()); });
        EXPECT_EQ(kelm::light::agc_state().stop.wait(plat::WAIT_FOREVER), plat::WaitResult::signalled);
        release();
        stopper.join();
        return rc.load();
    }

    ManagerBench bench;
    decltype(&kelm_sim_pxacq_set_brightness) set_brightness_ = nullptr;
    decltype(&kelm_sim_pxacq_wait_held_reads) wait_held_reads_ = nullptr;
    plat::VirtualClock shared_{plat::VirtualClock::Mode::shared};
    plat::ScopedClock scopedShared_{shared_};
    plat::ClockParticipant participant_;
};

TEST_F(AgcLoop, TheWheelConvergesToTheTargetThroughTheManager) {
    CaptureMessages quiet;
    set_wheel(0xFFFF);  // all the light: far too bright
    ASSERT_EQ(pl_set_live(si_.get(), true), NO_ERROR) << quiet.text();
    ASSERT_EQ(ac_llc_mode(si_.get(), 1), NO_ERROR) << quiet.text();
    EXPECT_TRUE(can_agc_running());
    EXPECT_TRUE(upcall_agc_running()) << "the SDO layer sees it run";
    EXPECT_TRUE(wait_for_wheel([&] { return in_band() && can_agc_mode() == 1; })) << brightness() << quiet.text();
    end_the_thread();
    EXPECT_EQ(can_agc_stop(si_.get()), NO_ERROR) << quiet.text();
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(si_->light.channel[0].llcLevel, 0xFFFF - sim_.value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0));
    EXPECT_TRUE(in_band());

    // Too dark now: it opens the wheel again.
    set_wheel(0x1000);
    ASSERT_EQ(can_agc_start(si_.get(), 2), NO_ERROR);
    EXPECT_TRUE(wait_for_wheel([&] { return in_band(); })) << brightness() << quiet.text();
    EXPECT_EQ(can_agc_mode(), 2);
    end_the_thread();
}

TEST_F(AgcLoop, TenCopyFailuresEndItWithMode0) {
    CaptureMessages messages;
    set_wheel(0x8000);
    ASSERT_EQ(pl_set_live(si_.get(), true), NO_ERROR) << messages.text();
    ASSERT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    end_the_thread();
    EXPECT_EQ(can_agc_mode(), 0);
    // A suspension finds mode 0: live viewing off and on restarts nothing.
    ASSERT_EQ(pl_set_live(si_.get(), false), NO_ERROR) << messages.text();
    EXPECT_FALSE(can_agc_running());
    ASSERT_EQ(pl_set_live(si_.get(), true), NO_ERROR) << messages.text();
    EXPECT_FALSE(can_agc_running());
    EXPECT_NE(messages.text().find("can_agc_thread_func: Error copying frame: "), std::string::npos)
        << messages.text();
}

// Lost frames are counted as failures and skipped over; fewer than ten in a
// row leave the thread running, and it still reaches the target.
TEST_F(AgcLoop, LostFramesAreSkipped) {
    CaptureMessages messages;
    set_wheel(0xFFFF);
    ASSERT_EQ(pl_set_live(si_.get(), true), NO_ERROR) << messages.text();
    ASSERT_TRUE(bench.pxacq.inject_fault("ReadDevice", 17, 9));
    ASSERT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    EXPECT_TRUE(wait_for_wheel([&] { return in_band(); })) << brightness() << messages.text();
    EXPECT_EQ(can_agc_mode(), 1);
    EXPECT_NE(messages.text().find("can_agc_thread_func: Error copying frame: ERR_LOST_FRAME"), std::string::npos)
        << messages.text();
    end_the_thread();
}

TEST_F(AgcLoop, ReleasingTheSlotStopsIt) {
    CaptureMessages quiet;
    set_wheel(0xFFFF);
    ASSERT_EQ(pl_set_live(si_.get(), true), NO_ERROR) << quiet.text();
    ASSERT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    EXPECT_TRUE(wait_for_wheel([&] { return brightness() < 255; })) << "it moved the wheel";
    end_the_thread();
    can_register_events(si_.get(), 0);
    si_->canInfo = nullptr;  // the fixture's own record, not the slot's
    sb_release(si_.get());
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(can_agc_mode(), 0);
    instrument(23);
}

// A stop while the thread waits for a frame ends it as the frame comes,
// before it is used: the wheel stays where it was. can_agc_stop reads the
// wheel back and clears the mode; can_agc_stop_thread only ends the thread
// and keeps the mode, as a suspension needs it.
TEST_F(AgcLoop, AStopWhileTheThreadWaitsForAFrame) {
    struct Case {
        const char* what;
        std::function<int32_t(SystemInfo*)> stop;
        int32_t modeAfter;
        bool readsTheWheel;
    };
    const Case cases[] = {
        {"can_agc_stop", [](SystemInfo* si) { return can_agc_stop(si); }, 0, true},
        {"can_agc_stop_thread", [](SystemInfo*) { return can_agc_stop_thread(); }, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureMessages messages;
        set_wheel(0xFFFF);  // far too bright: a frame that came would move the wheel
        si_->light.channel[0].llcLevel = 7;
        start_held_at_frame();
        EXPECT_EQ(stop_while_held([&] { return c.stop(si_.get()); }, [&] { release_frame(); }), NO_ERROR)
            << messages.text();
        EXPECT_FALSE(can_agc_running());
        EXPECT_EQ(can_agc_mode(), c.modeAfter);
        EXPECT_EQ(sim_.value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0), 0xFFFFu) << "the wheel never moved";
        EXPECT_EQ(si_->light.channel[0].llcLevel, c.readsTheWheel ? 0 : 7);
        EXPECT_EQ(messages.text().find("can_agc_thread_func"), std::string::npos) << messages.text();
        EXPECT_EQ(can_agc_stop(si_.get()), NO_ERROR);
        EXPECT_EQ(can_agc_mode(), 0);
    }
}

// A stop while the thread waits for the wheel to stop turning waits with
// it: the thread ends once the wheel reports stopped, and the stop reads
// back the level the wheel turned to.
TEST_F(AgcLoop, AStopWhileTheWheelTurns) {
    CaptureMessages messages;
    set_wheel(0xFFFF);  // far too bright: the first frame moves the wheel
    ASSERT_EQ(pl_set_live(si_.get(), true), NO_ERROR) << messages.text();
    sim_.hold_ndw_stops();
    ASSERT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    // This thread waits busy, so time stands still until the wheel turns:
    // the AGC gets there without a timed wait, and its wait for the wheel
    // cannot run out before the stop.
    ASSERT_EQ(sim_.wait_held_ndw_stops(1), 1);
    const uint32_t turnedTo = sim_.value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0);
    EXPECT_LT(turnedTo, 0xFFFFu) << "it moved the wheel";
    // The stopped report reaches the library's queue once every delivery is
    // made (the AGC may still be delivering the moving report); the events
    // are then processed here, as an application's event loop would, since
    // the AGC's own wait only processes them after a 10 ms wait and time
    // stands still.
    const auto wheel_stops = [&] {
        EXPECT_EQ(sim_.release_ndw_stops(), 1);
        sim_.wait_idle();
        can_process_events(si_.get());
    };
    EXPECT_EQ(stop_while_held([&] { return can_agc_stop(si_.get()); }, wheel_stops), NO_ERROR) << messages.text();
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(can_agc_mode(), 0);
    EXPECT_EQ(sim_.value(CAN_NODE_ID_FOCUS_NDW, kNdwLevel, 0), turnedTo) << "no move after the stop";
    EXPECT_EQ(si_->light.channel[0].llcLevel, 0xFFFF - turnedTo);
    EXPECT_EQ(messages.text().find("can_agc_thread_func"), std::string::npos) << messages.text();
}

// A thread that cannot end in the 5 s a stop waits (held in a frame read)
// is kept, and the stop changes nothing; a later stop ends it.
TEST_F(AgcLoop, AStopThatTimesOutKeepsTheThread) {
    CaptureMessages messages;
    set_wheel(0x8000);
    start_held_at_frame();
    EXPECT_EQ(can_agc_stop(si_.get()), ERR_INTERNAL_TQ);
    EXPECT_NE(messages.text().find("can_agc_stop_thread: failed to stop thread within 5 sec\n"), std::string::npos)
        << messages.text();
    EXPECT_TRUE(can_agc_running());
    EXPECT_EQ(can_agc_mode(), 1);
    EXPECT_EQ(stop_while_held([&] { return can_agc_stop(si_.get()); }, [&] { release_frame(); }), NO_ERROR);
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(can_agc_mode(), 0);
}

// A suspension whose stop times out keeps its count raised: once the
// thread is gone, a start waits for the resume.
TEST_F(AgcLoop, ASuspensionWhoseStopTimesOutStaysCounted) {
    CaptureMessages messages;
    set_wheel(0x8000);
    start_held_at_frame();
    EXPECT_EQ(can_agc_suspend(si_.get(), true), ERR_INTERNAL_TQ);
    EXPECT_TRUE(can_agc_running());
    EXPECT_EQ(stop_while_held([] { return can_agc_stop_thread(); }, [&] { release_frame(); }), NO_ERROR);
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(can_agc_start(si_.get(), 1), NO_ERROR);
    EXPECT_FALSE(can_agc_running()) << "still suspended";
    EXPECT_EQ(can_agc_suspend(si_.get(), false), NO_ERROR);
    EXPECT_TRUE(can_agc_running()) << "the resume starts it";
    end_the_thread();
}

}  // namespace
