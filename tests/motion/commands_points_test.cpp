// Point moves and absolute moves over the scripted backend: checks in
// index order with their messages, the range tolerance, zeros added to
// absolute targets, backlash take-up, held moves cancelled on failure, and
// the move bracket popped on every path.
#include "commands_fixture.h"

namespace {

using McPoints = McCommands;

// X is absolute, so its zero and user zero are added: 1.0 + 0.25 + 0.5 = 1.75. Y is relative and
// moves by -0.5 unchanged. Both moves sit between delay_motion 1 and delay_motion 0, so they start
// together.
TEST_F(McPoints, AbsoluteTargetsGetTheirZerosAndStartTogether) {
    info_->axes[kX].mode = MC_MODE_ABSOLUTE;
    info_->axes[kX].zero = 0.25f;
    info_->axes[kX].userZero = 0.5f;
    auto t = no_targets();
    t[kX] = 1.0f;
    t[kY] = -0.5f;  // relative: moved by the value as given
    // A copy taken before the call, used to check that the caller's array is not adjusted in
    // place.
    const float caller[MC_MAX_AXES] = {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]};
    ASSERT_EQ(mc_points(info_, t.data()), NO_ERROR) << messages_.text();
    EXPECT_EQ(fake().take(), (Calls{"delay_motion 1", "move 0 1.75", "move 1 -0.5", "delay_motion 0"}));
    EXPECT_EQ(t[kX], caller[kX]) << "the caller's targets are not changed";
    EXPECT_EQ(clock_.elapsed_us(), 5'000u) << "one poll interval after the start";
    EXPECT_EQ(messages_.text(), "");
}

// X returns status 1 twice before 2. Both axes first overshoot: X is sent 1.01 instead of 1, and Y
// 0.6 instead of 0.5. After X stops it is sent back to 1; after the next poll Y is sent -0.1. Four
// poll intervals in total: 4 × 5'000 us.
TEST_F(McPoints, BacklashOvershootsAndComesBackAfterTheStop) {
    info_->axes[kX].mode = MC_MODE_ABSOLUTE;
    info_->axes[kX].backlash = 254.0f;   // 0.01 in
    info_->axes[kY].backlash = 2540.0f;  // relative axis: comes back by 0.1
    fake().status[kX] = {1, 1, 2};
    auto t = no_targets();
    t[kX] = 1.0f;
    t[kY] = 0.5f;
    ASSERT_EQ(mc_points(info_, t.data()), NO_ERROR) << messages_.text();
    EXPECT_EQ(fake().take(), (Calls{"delay_motion 1", "move 0 1.01", "move 1 0.6", "delay_motion 0"} + kPoll + kPoll +
                              kPoll + Calls{"move 0 1"} + kPoll + Calls{"move 1 -0.1"}));
    EXPECT_EQ(clock_.elapsed_us(), 4 * 5'000u) << "start, two polls of X, and after the take-up";
}

struct RangeCase {
    const char* name;
    float min, max;
    int16_t homeType;
    float target;
    int32_t err;
};

TEST_F(McPoints, RangeCheckOfAbsoluteAxes) {
    // A target up to 1e-6 outside [min, max] passes, and 2e-6 fails. Setting min equal to max, or
    // using home type 5, turns the check off. A NaN fails even with both off.
    const RangeCase cases[] = {
        {"1e-6 beyond the maximum", -2.0f, 2.0f, 1, 2.000001f, NO_ERROR},
        {"2e-6 beyond the maximum", -2.0f, 2.0f, 1, 2.000002f, ERR_MC_RANGE},
        {"1e-6 below the minimum", -1.0f, 1.0f, 1, -1.000001f, NO_ERROR},
        {"2e-6 below the minimum", -1.0f, 1.0f, 1, -1.000002f, ERR_MC_RANGE},
        {"minimum = maximum: no check", 0.0f, 0.0f, 1, 1000.0f, NO_ERROR},
        {"home type 5: no check", -2.0f, 2.0f, MC_HOME_TYPE_AUTO, 1000.0f, NO_ERROR},
        {"not a number", 0.0f, 0.0f, MC_HOME_TYPE_AUTO, NAN, ERR_MC_RANGE},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        McAxis& x = info_->axes[kX];
        x.mode = MC_MODE_ABSOLUTE;
        x.min = c.min;
        x.max = c.max;
        x.homeType = c.homeType;
        // Messages and backend calls are cleared so each case sees only its own output.
        messages_.clear();
        fake().take();
        EXPECT_EQ(mc_point(info_, kX, c.target), c.err);
        if (c.err == NO_ERROR) {
            // A passing point makes three calls: hold, move and release.
            EXPECT_EQ(fake().take().size(), 3u);
            EXPECT_EQ(messages_.text(), "");
        } else {
            EXPECT_EQ(fake().take(), Calls{}) << "nothing moves";
            // The expected line uses the same %g format as the checked code, because six-digit
            // rounding prints 2.000002 as 2 and -1.000002 as -1.
            char line[160];
            std::snprintf(line, sizeof line, "mc_points: axis 0 (X) coord=%g out of range [%g,%g]\n",
                          static_cast<double>(c.target), static_cast<double>(c.min), static_cast<double>(c.max));
            EXPECT_EQ(messages_.text(),
                      std::string(line) + "mc_points: ERR_MC_RANGE\nmc_point() failed - ERR_MC_RANGE\n");
        }
    }
}

// Each of the first three cases fails on Y (index 1), before Z's NaN (index 2) and P's inactive
// flag (index 3). The last case prepares nothing, so it fails on Z. Z is relative, yet its message
// still shows the travel [-1,1]. No case reaches P, and no case moves anything.
TEST_F(McPoints, ChecksRunInIndexOrderBeforeAnythingMoves) {
    struct Case {
        const char* name;
        void (*prepare)(McInfo*);
        int32_t err;
        const char* line;
    };
    const Case cases[] = {
        {"inactive", [](McInfo* i) { i->axes[kY].active = 0; }, ERR_MC_AXIS_INACTIVE,
         "mc_points: axis 1 (Y) is inactive\n"},
        {"joystick", [](McInfo* i) { i->axes[kY].joyOn = 1; }, ERR_MC_MISC,
         "mc_points: joystick is ON on axis 1 (Y)\n"},
        {"no home",
         [](McInfo* i) {
             i->axes[kY].mode = MC_MODE_ABSOLUTE;
             i->axes[kY].homeFound = 0;
         },
         ERR_MC_NO_HOME, "mc_points: no home on axis 1 (Y)\n"},
        {"not a number on a relative axis", [](McInfo*) {}, ERR_MC_RANGE,
         "mc_points: axis 2 (Z) coord=nan out of range [-1,1]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Running the fixture down and up again gives every case a fresh controller, since each
        // prepare changes info_.
        TearDown();
        SetUp();
        c.prepare(info_);
        info_->axes[kP].active = 0;  // later in index order: never reached
        auto t = no_targets();
        t[kX] = 0.5f;
        t[kY] = 0.5f;
        t[kZ] = NAN;
        t[kP] = 0.5f;
        EXPECT_EQ(mc_points(info_, t.data()), c.err);
        EXPECT_EQ(fake().take(), Calls{});
        EXPECT_EQ(messages_.text(), std::string(c.line) + "mc_points: " + err_name(c.err) + "\n");
    }
}

// The move fails after the hold is set, so cancel_delayed_motion is sent and delay_motion 0 is
// not.
TEST_F(McPoints, HeldMovesAreCancelledOnFailure) {
    fake().fail["move"] = ERR_MC_NAK;
    auto t = no_targets();
    t[kX] = 0.5f;
    EXPECT_EQ(mc_points(info_, t.data()), ERR_MC_NAK);
    EXPECT_EQ(fake().take(), (Calls{"delay_motion 1", "move 0 0.5", "cancel_delayed_motion"}));
    EXPECT_EQ(messages_.text(), "mc_points: ERR_MC_NAK\n");

    // A hold that fails holds nothing.
    fake().fail.clear();
    fake().fail["delay_motion"] = ERR_MC_COMM;
    EXPECT_EQ(mc_points(info_, t.data()), ERR_MC_COMM);
    EXPECT_EQ(fake().take(), Calls{"delay_motion 1"});
}

TEST_F(McPoints, PointAndCoordinateNameTheirAxes) {
    // Axis 8 is rejected with only mc_point's own line. mc_coordinate adds a line naming which of
    // its two axis arguments is bad.
    EXPECT_EQ(mc_point(info_, 8, 1.0f), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(messages_.text(), "mc_point() failed - ERR_MC_INVALID_AXIS\n");
    messages_.clear();
    EXPECT_EQ(mc_coordinate(info_, 8, 0, 1.0f, 1.0f), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(messages_.text(),
              "mc_coordinate: axis1=8 does not exist\nmc_coordinate() failed - ERR_MC_INVALID_AXIS\n");
    messages_.clear();
    EXPECT_EQ(mc_coordinate(info_, 0, -1, 1.0f, 1.0f), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(messages_.text(),
              "mc_coordinate: axis2=-1 does not exist\nmc_coordinate() failed - ERR_MC_INVALID_AXIS\n");
    EXPECT_EQ(fake().take(), Calls{});
    // The first value goes to the first axis (Y gets 0.25) and the second to the second (X gets
    // 0.5). The moves are still sent in index order.
    ASSERT_EQ(mc_coordinate(info_, kY, kX, 0.25f, 0.5f), NO_ERROR);
    EXPECT_EQ(fake().take(), (Calls{"delay_motion 1", "move 0 0.5", "move 1 0.25", "delay_motion 0"}));
}

TEST_F(McPoints, PointRunsNoReadinessCheckOfItsOwnButPointsDoes) {
    // The kill-switch refusal comes from mc_points' readiness check; mc_point then adds its own
    // failure line.
    info_->state = MC_STATE_ESTOP;
    EXPECT_EQ(mc_point(info_, kX, 0.5f), ERR_MC_KILL_SWITCH);
    EXPECT_EQ(messages_.text(), "mc_points: ERR_MC_KILL_SWITCH\nmc_point() failed - ERR_MC_KILL_SWITCH\n");
}

// --- absolute moves ---

TEST_F(McPoints, XYWithWaitBracketsTheMoveAndWaitsForEachAxis) {
    // Turning the joysticks on first makes the bracket's disable_joy and its restore at the end
    // visible. Each axis's wait costs one poll.
    joysticks_on();
    ASSERT_EQ(mc_move_xy_abs(info_, 1.0f, -1.0f, true), NO_ERROR) << messages_.text();
    EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "disable_pos_report", "set_mode 0 1", "set_mode 1 1",
                                    "delay_motion 1", "move 0 1", "move 1 -1", "delay_motion 0"} +
                              kPoll + kPoll + Calls{"disable_pos_report", "enable_joy 8"}));
    expect_stacks_popped();
    // Already absolute: no mode change; without wait the joysticks and
    // reports are switched off and stay off.
    ASSERT_EQ(mc_move_xy_abs(info_, FLT_MAX, 0.5f, false), NO_ERROR);
    EXPECT_EQ(fake().take(),
              (Calls{"disable_joy 8", "disable_pos_report", "delay_motion 1", "move 1 0.5", "delay_motion 0"}));
}

TEST_F(McPoints, XYRefusals) {
    struct Case {
        const char* name;
        float x, y;
        void (*prepare)(McInfo*);
        int32_t err;
        const char* line;
    };
    // Only the "neither" case writes a line of its own before the failure line, and no case makes
    // a backend call.
    const Case cases[] = {
        {"neither", FLT_MAX, FLT_MAX, [](McInfo*) {}, ERR_PARAM_OUT_OF_RANGE,
         "mc_move_xy_abs: X and Y position values are invalid\n"},
        {"no Y axis", 0.0f, 0.0f, [](McInfo* i) { i->y_axis = MC_AXIS_NOT_FOUND; }, ERR_MC_INVALID_AXIS, ""},
        {"X inactive", 0.0f, FLT_MAX, [](McInfo* i) { i->axes[kX].active = 0; }, ERR_MC_AXIS_INACTIVE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.prepare(info_);
        EXPECT_EQ(mc_move_xy_abs(info_, c.x, c.y, true), c.err);
        EXPECT_EQ(fake().take(), Calls{});
        EXPECT_EQ(messages_.text(), std::string(c.line) + "mc_move_xy_abs failed: " + err_name(c.err) + "\n");
    }
    // A missing Y axis is fine when Y is not given.
    info_->axes[kX].active = 1;
    info_->y_axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(mc_move_xy_abs(info_, 0.5f, FLT_MAX, false), NO_ERROR) << messages_.text();
}

TEST_F(McPoints, FailuresInsideTheBracketPopTheStacks) {
    joysticks_on();
    // Status 3 with axis error 18 makes the wait fail with ERR_MC_AXIS_AT_LIMIT. The calls still
    // end with the restore, and both stacks are popped.
    fake().status[kX] = {3};
    fake().axisError[kX] = 18;
    EXPECT_EQ(mc_move_xy_abs(info_, 1.0f, FLT_MAX, true), ERR_MC_AXIS_AT_LIMIT);
    const Calls calls = fake().take();
    EXPECT_EQ(Calls(calls.end() - 2, calls.end()), (Calls{"disable_pos_report", "enable_joy 8"}));
    expect_stacks_popped();
    EXPECT_EQ(messages_.text(), "mc_move_xy_abs failed: ERR_MC_AXIS_AT_LIMIT\n");

    messages_.clear();
    fake().fail["move"] = ERR_MC_NAK;
    joysticks_on();
    // A failed Z move leaves three lines: mc_points, mc_point, and the mc_move_z_abs failure line.
    EXPECT_EQ(mc_move_z_abs(info_, 0.5f, true), ERR_MC_NAK);
    EXPECT_EQ(fake().take().back(), "enable_joy 8");
    expect_stacks_popped();
    EXPECT_EQ(messages_.text(),
              "mc_points: ERR_MC_NAK\nmc_point() failed - ERR_MC_NAK\nmc_move_z_abs failed: ERR_MC_NAK\n");
}

TEST_F(McPoints, RollAndPitchMoveHeldWithTheirZeros) {
    joysticks_on();
    info_->axes[kR].zero = 1.0f;
    info_->axes[kP].userZero = 0.5f;
    // Roll gets its zero, 2 + 1 = 3, and pitch its user zero, 3 + 0.5 = 3.5. Roll (axis 4) is
    // handled before pitch (axis 3), and each set_mode is sent inside the hold.
    ASSERT_EQ(mc_move_rp_abs(info_, 2.0f, 3.0f, true), NO_ERROR) << messages_.text();
    EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "disable_pos_report", "delay_motion 1", "set_mode 4 1", "move 4 3",
                                    "set_mode 3 1", "move 3 3.5", "delay_motion 0"} +
                              kPoll + kPoll + Calls{"disable_pos_report", "enable_joy 8"}));
    expect_stacks_popped();

    fake().fail["move"] = ERR_MC_NAK;
    // Pitch is already absolute from the call above, so no set_mode is sent. The failed move is
    // followed by cancel_delayed_motion and then the restore.
    EXPECT_EQ(mc_move_rp_abs(info_, FLT_MAX, 3.0f, true), ERR_MC_NAK);
    EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "disable_pos_report", "delay_motion 1", "move 3 3.5",
                                    "cancel_delayed_motion", "disable_pos_report", "enable_joy 8"}));
    expect_stacks_popped();
    EXPECT_EQ(messages_.text(), "mc_move_rp_abs failed: ERR_MC_NAK\n");

    messages_.clear();
    EXPECT_EQ(mc_move_rp_abs(info_, FLT_MAX, FLT_MAX, true), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(messages_.text(),
              "mc_move_rp_abs: Roll and Pitch position values are invalid\n"
              "mc_move_rp_abs failed: ERR_PARAM_OUT_OF_RANGE\n");
    messages_.clear();
    // A NaN roll fails the range check before the bracket, so no call at all is made.
    EXPECT_EQ(mc_move_rp_abs(info_, NAN, 1.0f, true), ERR_MC_RANGE);
    EXPECT_EQ(fake().take(), Calls{}) << "not a number never moves";
}

TEST_F(McPoints, SingleAxisMoves) {
    joysticks_on();
    ASSERT_EQ(mc_move_z_abs(info_, 0.5f, true), NO_ERROR) << messages_.text();
    // Unlike roll and pitch, the single-axis moves send set_mode before the hold.
    EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "disable_pos_report", "set_mode 2 1", "delay_motion 1",
                                    "move 2 0.5", "delay_motion 0"} +
                              kPoll + Calls{"disable_pos_report", "enable_joy 8"}));
    ASSERT_EQ(mc_move_t_abs(info_, 1.5f, false), NO_ERROR);
    EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "disable_pos_report", "set_mode 5 1", "delay_motion 1",
                                    "move 5 1.5", "delay_motion 0"}));
    // Once T is missing and Z is inactive, both moves fail before any backend call, each with only
    // its own failure line.
    info_->t_axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(mc_move_t_abs(info_, 90.0f, false), ERR_MC_INVALID_AXIS);
    info_->axes[kZ].active = 0;
    EXPECT_EQ(mc_move_z_abs(info_, 0.5f, false), ERR_MC_AXIS_INACTIVE);
    EXPECT_EQ(messages_.text(),
              "mc_move_t_abs failed: ERR_MC_INVALID_AXIS\nmc_move_z_abs failed: ERR_MC_AXIS_INACTIVE\n");
    EXPECT_EQ(fake().take(), Calls{});
}

TEST_F(McPoints, AxisMovesTakeCountsThroughTheConversion) {
    info_->axes[kX].userZero = 0.5f;
    ASSERT_EQ(mc_move_axis_abs(info_, kX, -1, 15000.0f, false), NO_ERROR) << messages_.text();
    // 15000 counts = 1.5 in, minus the user zero: 1.0, which gets it back.
    EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "disable_pos_report", "set_mode 0 1", "delay_motion 1",
                                    "move 0 1.5", "delay_motion 0"}));
    // Given 0 as the third argument, the value goes to the move unchanged.
    ASSERT_EQ(mc_move_axis_abs(info_, kY, 0, 0.25f, false), NO_ERROR);
    EXPECT_EQ(fake().take().at(4), "move 1 0.25");

    // The cases run in order on one controller, and the second leaves X without a home. The last
    // two cases therefore use Y, one with NaN and one with 3.0e9 counts, and both fail the range
    // check.
    const struct {
        int32_t axis;
        float value;
        void (*prepare)(McInfo*);
        int32_t err;
    } cases[] = {
        {8, 1.0f, [](McInfo*) {}, ERR_MC_INVALID_AXIS},
        {kX, 1.0f, [](McInfo* i) { i->axes[kX].homeFound = 0; }, ERR_MC_NO_HOME},
        {kY, NAN, [](McInfo*) {}, ERR_MC_RANGE},
        {kY, 3.0e9f, [](McInfo*) {}, ERR_MC_RANGE},
    };
    for (const auto& c : cases) {
        c.prepare(info_);
        messages_.clear();
        EXPECT_EQ(mc_move_axis_abs(info_, c.axis, -1, c.value, false), c.err);
        EXPECT_EQ(messages_.text(), std::string("mc_move_axis_abs failed: ") + err_name(c.err) + "\n");
    }
    EXPECT_EQ(fake().take(), Calls{});
}

}  // namespace
