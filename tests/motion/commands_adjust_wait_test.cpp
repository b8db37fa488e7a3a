// Relative moves and waits over the scripted backend: the same-sign
// backlash rule, the take-up moves, held moves cancelled, the wait's status
// decoding and error mapping, the abort, and the named waits' messages.
#include "commands_fixture.h"

namespace {

using McAdjust = McCommands;
using McWait = McCommands;

// The opening pair is sent before any move. The closing pair is sent after it only when the adjust
// waits.
const Calls kBracketIn = {"disable_joy 8", "disable_pos_report"};
const Calls kBracketOut = {"disable_pos_report", "enable_joy 8"};

// Focus deltas are given in micrometres and moved in metres: 5.0 becomes "move 2 5e-06", followed
// by one poll, the closing pair and 5 ms of virtual time.
TEST_F(McAdjust, FocusMovesZByMicrometresAndWaits) {
    joysticks_on();
    ASSERT_EQ(mc_adjust_focus(info_, 5.0f), NO_ERROR) << messages_.text();
    EXPECT_EQ(fake().take(), (kBracketIn + Calls{"move 2 5e-06"} + kPoll + kBracketOut));
    EXPECT_EQ(clock_.elapsed_us(), 5'000u);
    expect_stacks_popped();

    // An axis in absolute mode is switched with set_mode 2 0 before the relative move.
    info_->axes[kZ].mode = MC_MODE_ABSOLUTE;
    ASSERT_EQ(mc_adjust_focus(info_, -2.0f), NO_ERROR);
    EXPECT_EQ(fake().take(), (kBracketIn + Calls{"set_mode 2 0", "move 2 -2e-06"} + kPoll + kBracketOut));
}

TEST_F(McAdjust, FocusRefusals) {
    // A zero delta returns NO_ERROR at once, with no backend call and no time spent.
    EXPECT_EQ(mc_adjust_focus(info_, 0.0f), NO_ERROR);
    EXPECT_EQ(fake().take(), (Calls{})) << "a zero delta touches nothing";
    EXPECT_EQ(clock_.elapsed_us(), 0u);
    // FLT_MAX, infinity and NaN are each refused with the delta message and then the failure line.
    // Here FLT_MAX counts as a value, while mc_adjust_tilt reads it as no move.
    for (float delta : {FLT_MAX, std::numeric_limits<float>::infinity(), NAN}) {
        messages_.clear();
        EXPECT_EQ(mc_adjust_focus(info_, delta), ERR_PARAM_OUT_OF_RANGE);
        EXPECT_EQ(messages_.text(),
                  "mc_adjust_focus: Z delta value is invalid\nmc_adjust_focus failed: ERR_PARAM_OUT_OF_RANGE\n");
    }
    messages_.clear();
    // These two refusals print only the failure line, not the delta message.
    info_->axes[kZ].active = 0;
    EXPECT_EQ(mc_adjust_focus(info_, 1.0f), ERR_MC_AXIS_INACTIVE);
    // With Z both missing and inactive the result is ERR_MC_INVALID_AXIS, so the axis is looked up
    // before its activity is checked.
    info_->z_axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(mc_adjust_focus(info_, 1.0f), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(messages_.text(),
              "mc_adjust_focus failed: ERR_MC_AXIS_INACTIVE\nmc_adjust_focus failed: ERR_MC_INVALID_AXIS\n");
    EXPECT_EQ(fake().take(), (Calls{}));
}

// One roll case: the delta, the backlash, whether to wait, and the expected moves and polls.
struct RollCase {
    const char* name;
    float delta, backlash;
    bool wait;
    Calls moves;  // between the bracket's ends
};

TEST_F(McAdjust, RollAndPitchUseBacklashOnlyWithTheDeltasSign) {
    // Backlash is used only when it has the delta's sign: the move overshoots by it and then comes
    // back. For example, 0.5 with 0.1 gives "move 4 0.6", a poll, "move 4 -0.1" and a poll, while
    // 0.5 with -0.1 is one move of 0.5.
    const RollCase cases[] = {
        {"opposite sign: one move", 0.5f, -0.1f, true, Calls{"move 4 0.5"} + kPoll},
        {"same sign: over and back", 0.5f, 0.1f, true, Calls{"move 4 0.6"} + kPoll + Calls{"move 4 -0.1"} + kPoll},
        {"same sign, no wait: waits before the return", -0.5f, -0.1f, false,
         Calls{"move 4 -0.6"} + kPoll + Calls{"move 4 0.1"}},
        {"no backlash, no wait: no wait at all", 0.5f, 0.0f, false, Calls{"move 4 0.5"}},
    };
    // Without a wait, a same-sign backlash still polls between the overshoot and the return but
    // not after the return. With no backlash there is no poll at all.
    for (const RollCase& c : cases) {
        SCOPED_TRACE(c.name);
        joysticks_on();
        ASSERT_EQ(mc_adjust_roll(info_, c.delta, c.backlash, c.wait), NO_ERROR) << messages_.text();
        // The closing pair is sent only when the adjust waits.
        const Calls out = c.wait ? kBracketOut : Calls{};
        EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "disable_pos_report"} + c.moves + out));
        expect_stacks_popped();
    }
    // Pitch is axis 3, and in absolute mode it gets set_mode 3 0 before its move.
    info_->axes[kP].mode = MC_MODE_ABSOLUTE;
    joysticks_on();
    ASSERT_EQ(mc_adjust_pitch(info_, 1.0f, 0.0f, true), NO_ERROR);
    EXPECT_EQ(fake().take(), (kBracketIn + Calls{"set_mode 3 0", "move 3 1"} + kPoll + kBracketOut));
    // A zero pitch delta makes no call, even with a backlash.
    EXPECT_EQ(mc_adjust_pitch(info_, 0.0f, 1.0f, true), NO_ERROR);
    EXPECT_EQ(fake().take(), (Calls{}));

    // Unlike focus, a NaN pitch prints only the failure line.
    EXPECT_EQ(mc_adjust_pitch(info_, NAN, 1.0f, true), ERR_PARAM_OUT_OF_RANGE);
    info_->roll_axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(mc_adjust_roll(info_, 1.0f, 0.0f, true), ERR_MC_INVALID_AXIS);
    info_->axes[kP].active = 0;
    EXPECT_EQ(mc_adjust_pitch(info_, 1.0f, 0.0f, true), ERR_MC_AXIS_INACTIVE);
    EXPECT_EQ(messages_.text(),
              "mc_adjust_pitch failed: ERR_PARAM_OUT_OF_RANGE\n"
              "mc_adjust_roll failed: ERR_MC_INVALID_AXIS\n"
              "mc_adjust_pitch failed: ERR_MC_AXIS_INACTIVE\n");
    EXPECT_EQ(fake().take(), (Calls{}));
}

// Tilt holds both moves between delay_motion 1 and delay_motion 0, polls both axes, then holds the
// two take-up moves the same way. Roll 0.5 with 0.1 goes to 0.6 and back by 0.1; pitch -0.2 with
// -0.05 goes to -0.25 and back by 0.05.
TEST_F(McAdjust, TiltMovesBothHeldThenTakesUpTogether) {
    joysticks_on();
    ASSERT_EQ(mc_adjust_tilt(info_, 0.5f, -0.2f, 0.1f, -0.05f, true), NO_ERROR) << messages_.text();
    EXPECT_EQ(fake().take(),
              (kBracketIn + Calls{"delay_motion 1", "move 4 0.6", "move 3 -0.25", "delay_motion 0"} + kPoll + kPoll +
               Calls{"delay_motion 1", "move 4 -0.1", "move 3 0.05", "delay_motion 0"} + kPoll + kPoll + kBracketOut));
    // Two waits of 5 ms of virtual time each.
    EXPECT_EQ(clock_.elapsed_us(), 2 * 5'000u);

    // Roll alone (pitch FLT_MAX), backlash of the other sign, no wait.
    ASSERT_EQ(mc_adjust_tilt(info_, 0.5f, FLT_MAX, -0.1f, 0.1f, false), NO_ERROR);
    // The roll backlash has the other sign, so there is one held move. With no wait there are no
    // polls and no closing pair.
    EXPECT_EQ(fake().take(), (kBracketIn + Calls{"delay_motion 1", "move 4 0.5", "delay_motion 0"}));
    // A zero roll and a pitch of FLT_MAX leave nothing to move, so nothing is sent.
    EXPECT_EQ(mc_adjust_tilt(info_, 0.0f, FLT_MAX, 0.1f, 0.1f, true), NO_ERROR);
    EXPECT_EQ(fake().take(), (Calls{})) << "nothing to move";
}

TEST_F(McAdjust, TiltFailuresCancelAndPop) {
    joysticks_on();
    // Every move is refused with ERR_MC_NAK from here to the end of the test.
    fake().fail["move"] = ERR_MC_NAK;
    EXPECT_EQ(mc_adjust_tilt(info_, 0.5f, 0.5f, 0.0f, 0.0f, true), ERR_MC_NAK);
    // The failed first move cancels the held motion. The closing pair is still sent, and the
    // stacks are still popped.
    EXPECT_EQ(fake().take(),
              (kBracketIn + Calls{"delay_motion 1", "move 4 0.5", "cancel_delayed_motion"} + kBracketOut));
    expect_stacks_popped();
    EXPECT_EQ(messages_.text(), "mc_adjust_tilt failed: ERR_MC_NAK\n");

    messages_.clear();
    // A NaN pitch is refused even when the roll is valid.
    EXPECT_EQ(mc_adjust_tilt(info_, 0.5f, NAN, 0.0f, 0.0f, true), ERR_PARAM_OUT_OF_RANGE);
    info_->axes[kP].active = 0;
    // A roll of FLT_MAX means no roll, so only the inactive pitch matters, and it is refused.
    EXPECT_EQ(mc_adjust_tilt(info_, FLT_MAX, 0.5f, 0.0f, 0.0f, true), ERR_MC_AXIS_INACTIVE);
    // A zero pitch is not checked against the pitch's activity, so the roll move goes ahead and
    // meets the NAK.
    EXPECT_EQ(mc_adjust_tilt(info_, 0.5f, 0.0f, 0.0f, 0.0f, true), ERR_MC_NAK) << "an idle inactive pitch is no matter";
    EXPECT_EQ(messages_.text(),
              "mc_adjust_tilt failed: ERR_PARAM_OUT_OF_RANGE\n"
              "mc_adjust_tilt failed: ERR_MC_AXIS_INACTIVE\n"
              "mc_adjust_tilt failed: ERR_MC_NAK\n");
}

// --- waits ---

TEST_F(McWait, AMoveEndsWhenItsAxisReportsStopped) {
    // Statuses are given one per poll. X ends with 2 at its fourth poll and Y at its second, so
    // the wait makes four polls with three intervals between them.
    info_->axes[kX].moving = 1;
    info_->axes[kY].moving = 1;
    fake().status[kX] = {1, 1, 1, 2};
    fake().status[kY] = {1, 2};
    ASSERT_EQ(mc_wait_for_stop(info_, MC_ALL_AXES), NO_ERROR);
    EXPECT_EQ(fake().take(), kPoll + kPoll + kPoll + kPoll);
    EXPECT_EQ(clock_.elapsed_us(), 3 * 5'000u) << "a poll interval between polls";
    // An ended move clears the axis's moving flag.
    EXPECT_EQ(info_->axes[kX].moving, 0);
    EXPECT_EQ(info_->axes[kY].moving, 0);

    // One axis: the others' statuses do not matter; an axis not moving is
    // not looked at.
    info_->axes[kX].moving = 1;
    fake().status[kX] = {1, 2};
    // Y's status 5 is never read: X alone is waited for, and it ends in two polls.
    fake().status[kY] = {5};
    ASSERT_EQ(mc_wait_for_stop(info_, kX), NO_ERROR);
    EXPECT_EQ(fake().take(), kPoll + kPoll);
    // Nothing is moving now, so waiting for all axes returns NO_ERROR.
    ASSERT_EQ(mc_wait_for_stop(info_, MC_ALL_AXES), NO_ERROR);
}

TEST_F(McWait, StatusesAndErrorsMapToCodes) {
    struct Case {
        const char* name;
        int32_t status, error;
        uint8_t closedLoop, ampFault;
        int32_t err;
        const char* lines;
    };
    // Status 3 with error 18 or 19, and status 7 with error 21, map to their own codes without a
    // message. Other errors and unknown statuses become ERR_MC_MISC and print the axis, the error
    // and the status text.
    const Case cases[] = {
        {"limit", 3, 18, 0, 0, ERR_MC_AXIS_AT_LIMIT, ""},
        {"Z stop", 3, 19, 0, 0, ERR_MC_Z_AXIS_HIT_Z_STOP, ""},
        {"kill switch", 7, 21, 0, 0, ERR_MC_KILL_SWITCH, ""},
        {"other error", 5, 23, 0, 0, ERR_MC_MISC,
         "mc_wait_for_stop: axis 1  err = 23\nstatus = Invalid axis move: move too large\n"},
        {"unknown status", 9, 0, 0, 0, ERR_MC_MISC, "mc_wait_for_stop: axis 1  err = 0\nstatus = bad status value\n"},
        {"closed loop without a fault", 3, 4, 1, 0, ERR_MC_MISC,
         "mc_wait_for_stop: axis 1  err = 4\nstatus = Axis not moving error\n"},
        {"closed loop with an amplifier fault", 3, 4, 1, 1, ERR_MC_CAN_AMPLIFIER_FAULT,
         "mc_wait_for_stop: axis 1  err = 4\nstatus = Axis not moving error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        info_->axes[kY].moving = 1;
        // Y appears as axis 1 in the printed lines and the backend calls.
        info_->axes[kY].can_closed_loop = c.closedLoop;
        fake().status[kY] = {c.status};
        fake().axisError[kY] = c.error;
        fake().ampFault[kY] = c.ampFault;
        EXPECT_EQ(mc_wait_for_stop(info_, MC_ALL_AXES), c.err);
        // The amplifier fault is asked for only on a closed-loop axis whose case prints lines. A
        // reported fault turns ERR_MC_MISC into ERR_MC_CAN_AMPLIFIER_FAULT.
        const Calls amp =
            c.closedLoop != 0 && c.lines[0] != '\0' ? Calls{"get_external_closed_loop_amp_fault 1"} : Calls{};
        EXPECT_EQ(fake().take(), (kPoll + Calls{"get_error 1"} + amp));
        EXPECT_EQ(messages_.text(), c.lines);
    }
    fake().status[kY] = {1};
    // A controller status of 21 ends the wait with the kill-switch code after one "get_status 9",
    // before any axis error is read.
    fake().controllerStatus = 21;
    EXPECT_EQ(mc_wait_for_stop(info_, kY), ERR_MC_KILL_SWITCH);
    EXPECT_EQ(fake().take(), (Calls{"get_status 9"}));
}

TEST_F(McWait, AnAbortStopsEveryAxisAndTakes250Ms) {
    info_->axes[kZ].moving = 1;
    fake().status[kZ] = {1};
    // With the abort flag set, the wait polls once, sends "stop 8" and returns
    // ERR_PELLAGOR_ABORTED after 250 ms of virtual time.
    g_commands_abort = 1;
    EXPECT_EQ(mc_wait_for_stop(info_, kZ), ERR_PELLAGOR_ABORTED);
    EXPECT_EQ(fake().take(), (kPoll + Calls{"stop 8"}));
    EXPECT_EQ(clock_.elapsed_us(), 250'000u);
}

TEST_F(McWait, Refusals) {
    // Axis 9 and a null info block are both refused without a message.
    EXPECT_EQ(mc_wait_for_stop(info_, 9), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(mc_wait_for_stop(nullptr, 0), ERR_MC_NOT_AVAIL);
    info_->axes[kX].active = 0;
    EXPECT_EQ(mc_wait_for_stop(info_, kX), ERR_MC_AXIS_INACTIVE);
    // An axis under joystick control is refused with ERR_MC_MISC and the "joy on" line.
    info_->axes[kY].joyOn = 1;
    EXPECT_EQ(mc_wait_for_stop(info_, kY), ERR_MC_MISC);
    EXPECT_EQ(messages_.text(), "mc_wait_for_stop: axis inactive\nmc_wait_for_stop: joy on\n");
    // No refusal reaches the backend.
    EXPECT_EQ(fake().take(), (Calls{}));
}

TEST_F(McWait, NamedWaits) {
    struct Case {
        const char* name;
        void (*prepare)(McInfo*);
        int32_t (*wait)(McInfo*);
        int32_t err;
        const char* lines;
    };
    // mc_wait_xy needs only one of X and Y, and it prints its own message before the failure line.
    // mc_wait_rp, mc_wait_z and mc_wait_t print the failure line alone.
    const Case cases[] = {
        {"xy", [](McInfo*) {}, mc_wait_xy, NO_ERROR, ""},
        {"x only", [](McInfo* i) { i->y_axis = MC_AXIS_NOT_FOUND; }, mc_wait_xy, NO_ERROR, ""},
        {"no x, no y", [](McInfo* i) { i->x_axis = i->y_axis = MC_AXIS_NOT_FOUND; }, mc_wait_xy, ERR_MC_INVALID_AXIS,
         "mc_wait_xy: X or Y axes do not exist\nmc_wait_xy failed: ERR_MC_INVALID_AXIS\n"},
        {"x inactive", [](McInfo* i) { i->axes[kX].active = 0; }, mc_wait_xy, ERR_MC_AXIS_INACTIVE,
         "mc_wait_xy: X axis is inactive\nmc_wait_xy failed: ERR_MC_AXIS_INACTIVE\n"},
        {"y inactive", [](McInfo* i) { i->axes[kY].active = 0; }, mc_wait_xy, ERR_MC_AXIS_INACTIVE,
         "mc_wait_xy: Y axis is inactive\nmc_wait_xy failed: ERR_MC_AXIS_INACTIVE\n"},
        {"rp", [](McInfo*) {}, mc_wait_rp, NO_ERROR, ""},
        {"rp without pitch", [](McInfo* i) { i->pitch_axis = MC_AXIS_NOT_FOUND; }, mc_wait_rp, ERR_MC_INVALID_AXIS,
         "mc_wait_rp failed: ERR_MC_INVALID_AXIS\n"},
        {"z inactive", [](McInfo* i) { i->axes[kZ].active = 0; }, mc_wait_z, ERR_MC_AXIS_INACTIVE,
         "mc_wait_z failed: ERR_MC_AXIS_INACTIVE\n"},
        {"no t", [](McInfo* i) { i->t_axis = MC_AXIS_NOT_FOUND; }, mc_wait_t, ERR_MC_INVALID_AXIS,
         "mc_wait_t failed: ERR_MC_INVALID_AXIS\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown followed by SetUp gives each case a fresh fixture, so one case's prepare does
        // not carry into the next.
        TearDown();
        SetUp();
        c.prepare(info_);
        EXPECT_EQ(c.wait(info_), c.err);
        EXPECT_EQ(messages_.text(), c.lines);
    }
    // Each existing axis is waited for in turn.
    TearDown();
    SetUp();
    EXPECT_EQ(mc_wait_xy(info_), NO_ERROR);
    EXPECT_EQ(fake().take(), kPoll + kPoll);
}

}  // namespace
