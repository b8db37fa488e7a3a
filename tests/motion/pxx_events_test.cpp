// Events, position reports and joysticks through the wrapper library.
#include <cfloat>

#include "pxx_fixture.h"

namespace {

using PxxEvents = PxxTest;

TEST_F(PxxEvents, EachEventCode) {
    McInfo* mc = ready();
    struct Case {
        const char* event;
        int32_t kind;
        int32_t state;
    };
    const Case cases[] = {
        {"2,3", 0, MC_STATE_READY},          // a function key: not the library's, dropped
        {"4", 4, MC_STATE_READY},
        {"3", MC_EVENT_RESET, MC_STATE_RESET},
        {"5", MC_EVENT_ESTOP, MC_STATE_ESTOP},  // read although a reset is needed
        {"1", MC_EVENT_POS_REPORT, MC_STATE_ESTOP},  // and with the kill switch pressed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        ASSERT_TRUE(sim_->preset("event", c.event));
        int32_t kind = -1;
        int32_t key = -1;
        EXPECT_EQ(gl_mc_ops.get_event(mc, &kind, &key), NO_ERROR) << messages_.text();
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(mc->state, c.state);
    }
    // Other slots refuse while the kill switch is pressed.
    int32_t status = 0;
    EXPECT_EQ(gl_mc_ops.get_status(mc, 0, &status), ERR_MC_KILL_SWITCH);
    // drain_events applies only the state change.
    mc->state = MC_STATE_READY;
    sim_->preset("event", "3");
    calls();
    EXPECT_EQ(gl_mc_ops.drain_events(mc), NO_ERROR);
    EXPECT_EQ(mc->state, MC_STATE_RESET);
    EXPECT_EQ(calls(), "GetEvent_MWI()\n");
    mc->state = MC_STATE_READY;
    // No event: kind 0.
    int32_t kind = -1;
    EXPECT_EQ(gl_mc_ops.get_event(mc, &kind, nullptr), NO_ERROR);
    EXPECT_EQ(kind, 0);
}

TEST_F(PxxEvents, PositionReportsCountFromThreeSecondsAfterTheyWereSwitchedOn) {
    sim_->preset("node_id", "3,-1");
    McInfo* mc = ready();
    sim_->preset("position", "0,250");
    sim_->preset("position", "1,1.7976931348623157e308");
    calls();
    ASSERT_EQ(gl_mc_ops.enable_pos_report(mc), NO_ERROR);
    ASSERT_EQ(gl_mc_ops.enable_pos_report(mc), NO_ERROR);  // on already: no call
    EXPECT_EQ(calls(), "EnablePositionReports_MWI()\n");
    EXPECT_EQ(mc->posReportState, 1);

    plat::clock().sleep_ms(2000);
    sim_->preset("event", "1");
    int32_t kind = 0;
    ASSERT_EQ(gl_mc_ops.get_event(mc, &kind, nullptr), NO_ERROR);
    EXPECT_EQ(kind, MC_EVENT_POS_REPORT);
    EXPECT_EQ(mc->axes[0].reportedPos, FLT_MAX);  // unchanged
    EXPECT_EQ(calls(), "GetEvent_MWI()\n");

    plat::clock().sleep_ms(1000);
    sim_->preset("event", "1");
    ASSERT_EQ(gl_mc_ops.get_event(mc, &kind, nullptr), NO_ERROR);
    EXPECT_FLOAT_EQ(mc->axes[0].reportedPos, 0.25f);
    EXPECT_EQ(mc->axes[1].reportedPos, FLT_MAX);  // no value
    EXPECT_EQ(mc->axes[3].reportedPos, FLT_MAX);  // no node: not read
    EXPECT_EQ(mc->axes[6].reportedPos, FLT_MAX);
    EXPECT_EQ(calls(), "GetEvent_MWI()\nGetPosition_MWI(0)\nGetPosition_MWI(1)\nGetPosition_MWI(2)\n"
                       "GetPosition_MWI(4)\nGetPosition_MWI(5)\n");
    // A read that fails ends the event with its error.
    sim_->preset("event", "1");
    sim_->inject_fault("GetPosition_MWI", 256, 1);
    EXPECT_EQ(gl_mc_ops.get_event(mc, &kind, nullptr), ERR_MC_COMM);

    ASSERT_EQ(gl_mc_ops.disable_pos_report(mc), NO_ERROR);
    EXPECT_EQ(mc->posReportState, 0);
}

TEST_F(PxxEvents, JoysticksAreVerifiedAxisByAxis) {
    McInfo* mc = ready();
    calls();
    ASSERT_EQ(gl_mc_ops.disable_joy(mc, 1), NO_ERROR);
    EXPECT_EQ(calls(), "DisableAxisJoystick_MWI(1)\nGetIsJoystickEnabled_MWI(1)\n");
    EXPECT_EQ(mc->joyMask, 0x3D);
    EXPECT_EQ(mc->axes[1].joyOn, 0);
    ASSERT_EQ(gl_mc_ops.disable_joy(mc, 1), NO_ERROR);  // off already: the mask only
    EXPECT_EQ(calls(), "");
    ASSERT_EQ(gl_mc_ops.queue_joystick(mc, 1, MC_JOY_QUEUE_ON), NO_ERROR);
    EXPECT_EQ(calls(), "EnableAxisJoystick_MWI(1)\nGetIsJoystickEnabled_MWI(1)\n");
    EXPECT_EQ(mc->joyMask, 0x3F);
    EXPECT_EQ(mc->axes[1].rawPos, MC_RAW_POS_NA);
    EXPECT_EQ(gl_mc_ops.queue_joystick(mc, 1, MC_JOY_QUEUE_EXECUTE), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.queue_joystick(mc, 1, MC_JOY_QUEUE_CLEAR), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.queue_joystick(mc, 6, MC_JOY_QUEUE_ON), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(gl_mc_ops.enable_joy(mc, 7), ERR_MC_INVALID_AXIS);
    calls();

    // An axis whose joystick does not follow: every axis is still asked.
    ASSERT_EQ(gl_mc_ops.disable_joy(mc, MC_ALL_AXES), NO_ERROR);
    sim_->preset("joystick_stuck", "1,0");
    messages_.clear();
    calls();
    EXPECT_EQ(gl_mc_ops.enable_joy(mc, MC_ALL_AXES), ERR_MC_JOYSTICK_ENABLE);
    EXPECT_EQ(count(calls(), "GetIsJoystickEnabled_MWI"), 6);
    EXPECT_TRUE(said("Axis Y failed to enable joystick\n")) << messages_.text();
    EXPECT_EQ(mc->joyMask, 0);  // nothing counts as switched
    sim_->preset("joystick_stuck", "1,1");
    EXPECT_EQ(gl_mc_ops.disable_joy(mc, 1), NO_ERROR);  // off as far as we know: the mask only
    mc->axes[1].joyOn = 1;
    EXPECT_EQ(gl_mc_ops.disable_joy(mc, 1), ERR_MC_JOYSTICK_ENABLE);
    EXPECT_TRUE(said("Axis Y failed to disable joystick\n"));
    sim_->preset("joystick_stuck", "1,-1");
    // A query that fails: its own lines, and the first error is the answer.
    sim_->preset("error_string", "no answer");
    sim_->inject_fault("GetIsJoystickEnabled_MWI", 256, 1);
    messages_.clear();
    EXPECT_EQ(gl_mc_ops.enable_joy(mc, MC_ALL_AXES), ERR_MC_COMM);
    EXPECT_TRUE(said("mc_enable_joy() failed getting joystick state for X - ERR_MC_COMM\n"
                     "mc_enable_joy() error string: no answer\n"))
        << messages_.text();
    EXPECT_TRUE(said("mc_enable_joystick_pxx failed: ERR_MC_COMM; no answer\n"));
}

}  // namespace
