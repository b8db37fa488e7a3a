// Positions, zeros, reports, smart Z homing and the Z loop switch over the
// scripted backend: every message, the zero given back after a failing
// read, the status dump's names, and each homing branch.
#include <cstdio>

#include "calibration/system_info.h"
#include "commands_fixture.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/pi_units.h"

namespace {

using McZeros = McCommands;

// X counts per inch (200 steps x 10 microsteps x 5 revolutions per inch).
constexpr int32_t kXCounts = 10000;
// Z counts per inch (400 steps x 8 microsteps x 50.8 revolutions per inch).
constexpr int32_t kZCounts = 162560;

// Exercises the motion commands for position reads, user zeros, focus and tilt zeros, status and
// configuration reports, smart Z homing and the Z external loop switch against the scripted fake
// backend. Table-driven tests call TearDown then SetUp before each case, so every case starts from
// a fresh McInfo, an empty call list and empty captured messages. A case sets fields in info_ or
// in fake() (position counts, status scripts, scripted failures), runs the command, then compares
// the return code, the fields it changed, the backend calls drained with take() and the message
// text. Several tests break one readiness condition after another (home found, home type, active,
// axis present), so each call fails at a later check and the messages show the order of the
// checks.
TEST_F(McZeros, NamedPositionReads) {
    struct Case {
        const char* name;
        int32_t (*read)(McInfo*, float*);
        int32_t axis;
        uint16_t McInfo::*index;
        const char* prefix;  // of the messages; null: the missing axis prints nothing
        const char* label;
    };
    const Case cases[] = {
        {"x", mc_get_x_pos, kX, &McInfo::x_axis, "mc_get_x_pos: X axis", "mc_get_x_pos"},
        {"y", mc_get_y_pos, kY, &McInfo::y_axis, "mc_get_y_pos: Y axis", "mc_get_y_pos"},
        {"z", mc_get_z_pos, kZ, &McInfo::z_axis, "mc_get_z_pos: Z axis", "mc_get_z_pos"},
        {"pitch", mc_get_pitch_pos, kP, &McInfo::pitch_axis, "mc_get_pitch_pos: Pitch axis", "mc_get_pitch_pos"},
        {"roll", mc_get_roll_pos, kR, &McInfo::roll_axis, "mc_get_roll_pos: Roll axis", "mc_get_roll_pos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string p = c.prefix;
        const std::string failed = std::string(c.label) + "() failed: ";
        const bool rotary = c.axis == kP || c.axis == kR;
        // A quarter of the counts per unit: 40640 Z counts is 0.25 inch, and 2500 counts on the
        // other axes is 0.25 inch for X and Y or 90 degrees for pitch and roll, since a degree is
        // a 360th of the counts per unit.
        fake().ipos[c.axis] = c.axis == kZ ? kZCounts / 4 : kXCounts / 4;
        float pos = 0.0f;
        ASSERT_EQ(c.read(info_, &pos), NO_ERROR) << messages_.text();
        EXPECT_FLOAT_EQ(pos, rotary ? 90.0f : 0.25f);

        info_->axes[c.axis].homeFound = 0;
        EXPECT_EQ(c.read(info_, &pos), ERR_MC_NO_HOME);
        // A failed read sets the output to FLT_MAX rather than leaving the earlier 0.25 in place.
        EXPECT_EQ(pos, FLT_MAX);
        info_->axes[c.axis].active = 0;
        EXPECT_EQ(c.read(info_, &pos), ERR_MC_AXIS_INACTIVE);
        // The pointer-to-member picks the McInfo index field of this axis, so the lookup finds no
        // axis and the read stops at its first check.
        info_->*c.index = MC_AXIS_NOT_FOUND;
        EXPECT_EQ(c.read(info_, &pos), ERR_MC_INVALID_AXIS);
        // For pitch and roll the missing-axis case prints no line of its own, only the failure
        // line.
        const std::string missing = rotary ? "" : p + " does not exist\n";
        // The messages accumulate across the three failing reads. Each read prints its check's
        // line, then a "failed:" line that names the error.
        EXPECT_EQ(messages_.text(), p + " does not have a home position\n" + failed + "ERR_MC_NO_HOME\n" + p +
                                        " is inactive\n" + failed + "ERR_MC_AXIS_INACTIVE\n" + missing + failed +
                                        "ERR_MC_INVALID_AXIS\n");
    }
}

TEST_F(McZeros, UserZeroChecks) {
    struct Case {
        const char* name;
        int32_t axis;
        void (*prepare)(McInfo*);
        int32_t set, unset;
    };
    // Axis 8 lies outside the axis table. A missing home type or a missing home blocks setting a
    // zero, but unsetting still succeeds.
    const Case cases[] = {
        {"axis 8", 8, [](McInfo*) {}, ERR_MC_INVALID_AXIS, ERR_MC_INVALID_AXIS},
        {"inactive", kX, [](McInfo* i) { i->axes[kX].active = 0; }, ERR_MC_AXIS_INACTIVE, ERR_MC_AXIS_INACTIVE},
        {"home type 0", kX, [](McInfo* i) { i->axes[kX].homeType = 0; }, ERR_MC_NO_HOME, NO_ERROR},
        {"not homed", kX, [](McInfo* i) { i->axes[kX].homeFound = 0; }, ERR_MC_AXIS_NOT_HOMED, NO_ERROR},
        {"set", kX, [](McInfo*) {}, NO_ERROR, NO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.prepare(info_);
        EXPECT_EQ(mc_set_user_zero(info_, c.axis, 0.75f), c.set);
        if (c.set == NO_ERROR) {
            EXPECT_EQ(info_->axes[c.axis].userZero, 0.75f);
            EXPECT_EQ(info_->axes[c.axis].userZeroSet, 1);
        }
        EXPECT_EQ(mc_unset_user_zero(info_, c.axis), c.unset);
        if (c.unset == NO_ERROR) {
            EXPECT_EQ(info_->axes[c.axis].userZero, 0.0f);
            EXPECT_EQ(info_->axes[c.axis].userZeroSet, 0);
        }
        // None of these checks print messages or reach the backend. The zeros are stored only in
        // McInfo.
        EXPECT_EQ(messages_.text(), "");
        EXPECT_EQ(fake().take(), Calls{});
    }
}

TEST_F(McZeros, FocusZeroTakesTheCurrentPosition) {
    joysticks_on();
    info_->axes[kZ].userZero = 0.3f;
    // 162560 / 10 = 16256 counts, which is 0.1 inch.
    fake().ipos[kZ] = kZCounts / 10;
    ASSERT_EQ(mc_set_focus_zero(info_), NO_ERROR) << messages_.text();
    // The recorded calls show the joystick disabled on 8 before the position read and enabled
    // again afterwards.
    EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "get_ipos 2", "enable_joy 8"}));
    EXPECT_FLOAT_EQ(info_->axes[kZ].userZero, 0.1f) << "read with the old user zero cleared";
    float pos = 1.0f;
    ASSERT_EQ(mc_get_z_pos(info_, &pos), NO_ERROR);
    // Once the zero holds the current position, reading the same counts gives 0.
    EXPECT_NEAR(pos, 0.0f, 1e-7);
    expect_stacks_popped();

    // The checks are broken in turn, last check first, so each call fails one check earlier than
    // the one before.
    info_->axes[kZ].homeFound = 0;
    EXPECT_EQ(mc_set_focus_zero(info_), ERR_MC_AXIS_NOT_HOMED);
    info_->axes[kZ].homeType = 0;
    EXPECT_EQ(mc_set_focus_zero(info_), ERR_MC_NO_HOME);
    info_->axes[kZ].active = 0;
    EXPECT_EQ(mc_set_focus_zero(info_), ERR_MC_AXIS_INACTIVE);
    info_->z_axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(mc_set_focus_zero(info_), ERR_MC_INVALID_AXIS);
    // Only the not-homed and no-home failures print. The inactive and missing-axis returns add no
    // text.
    EXPECT_EQ(messages_.text(),
              "mc_set_focus_zero: Z has not found home\nmc_set_focus_zero: Z axis does not have a home\n");
}

// A failing read gives the axis its previous user zero back, instead of
// leaving it zeroed at 0 with the flag on.
TEST_F(McZeros, AFailingReadRestoresThePreviousZero) {
    joysticks_on();
    // A raw position of MC_RAW_POS_NA forces a controller read, and that read is made to fail
    // below.
    for (int32_t axis : {kZ, kR}) {
        info_->axes[axis].userZero = 0.3f;
        info_->axes[axis].userZeroSet = 1;
        info_->axes[axis].rawPos = MC_RAW_POS_NA;
    }
    // Pitch starts unset, so any zero written to it would show in its flag.
    info_->axes[kP].userZero = 0.0f;
    info_->axes[kP].userZeroSet = 0;
    fake().fail["get_ipos"] = ERR_MC_COMM;
    EXPECT_EQ(mc_set_focus_zero(info_), ERR_MC_COMM);
    EXPECT_EQ(info_->axes[kZ].userZero, 0.3f);
    EXPECT_EQ(info_->axes[kZ].userZeroSet, 1);
    EXPECT_EQ(mc_set_tilt_zero(info_), ERR_MC_COMM);
    EXPECT_EQ(info_->axes[kR].userZero, 0.3f);
    EXPECT_EQ(info_->axes[kR].userZeroSet, 1);
    EXPECT_EQ(info_->axes[kP].userZeroSet, 0) << "roll first: pitch is not reached";
    expect_stacks_popped();
    // 0x3F is the mask with all six joystick bits set: the joystick is enabled again after each
    // failure.
    EXPECT_EQ(info_->joyMask, 0x3F);
    // Each failing read prints an mc_get_pos line. Only the tilt command adds its own failure
    // line; the focus command adds none.
    EXPECT_EQ(messages_.text(),
              "mc_get_pos() failed: ERR_MC_COMM\nmc_get_pos() failed: ERR_MC_COMM\n"
              "mc_set_tilt_zero failed: ERR_MC_COMM\n");
}

TEST_F(McZeros, TiltZeroChecksBothAxesThenZeroesRollThenPitch) {
    // 2500 and 5000 counts are a quarter and half of 10000 per unit, so 90 and 180 degrees.
    fake().ipos[kR] = kXCounts / 4;  // 90 degrees
    fake().ipos[kP] = kXCounts / 2;  // 180 degrees
    ASSERT_EQ(mc_set_tilt_zero(info_), NO_ERROR) << messages_.text();
    // Roll is read before pitch.
    EXPECT_EQ(fake().take(), (Calls{"get_ipos 4", "get_ipos 3"}));
    EXPECT_FLOAT_EQ(info_->axes[kR].userZero, 90.0f);
    EXPECT_FLOAT_EQ(info_->axes[kP].userZero, 180.0f);

    struct Case {
        const char* name;
        void (*prepare)(McInfo*);
        int32_t err;
        const char* line;
    };
    const Case cases[] = {
        {"neither", [](McInfo* i) { i->roll_axis = i->pitch_axis = MC_AXIS_NOT_FOUND; }, ERR_MC_INVALID_AXIS, ""},
        {"roll without home",
         [](McInfo* i) {
             // Both home types are cleared, yet the message names only roll: roll is checked
             // first.
             i->axes[kR].homeType = 0;
             i->axes[kP].homeType = 0;
         },
         ERR_MC_SET_ZERO, "mc_set_tilt_zero: Roll axis does not have a home\n"},
        {"pitch without home", [](McInfo* i) { i->axes[kP].homeType = 0; }, ERR_MC_SET_ZERO,
         "mc_set_tilt_zero: Pitch axis does not have a home\n"},
        {"roll inactive", [](McInfo* i) { i->axes[kR].active = 0; }, ERR_MC_AXIS_INACTIVE,
         "mc_set_tilt_zero: Roll axis is inactive\n"},
        {"pitch inactive", [](McInfo* i) { i->axes[kP].active = 0; }, ERR_MC_AXIS_INACTIVE,
         "mc_set_tilt_zero: Pitch axis is inactive\n"},
        {"pitch not homed", [](McInfo* i) { i->axes[kP].homeFound = 0; }, ERR_MC_AXIS_NOT_HOMED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.prepare(info_);
        EXPECT_EQ(mc_set_tilt_zero(info_), c.err);
        // A failing check stops the command before any position read.
        EXPECT_EQ(fake().take(), Calls{});
        // The "neither" and "pitch not homed" cases print only the shared failure line.
        EXPECT_EQ(messages_.text(), std::string(c.line) + "mc_set_tilt_zero failed: " + err_name(c.err) + "\n");
    }
    // Roll alone.
    info_->pitch_axis = MC_AXIS_NOT_FOUND;
    // With no pitch axis, the command zeroes roll alone and succeeds.
    EXPECT_EQ(mc_set_tilt_zero(info_), NO_ERROR);
    EXPECT_EQ(fake().take(), Calls{"get_ipos 4"});
}

TEST_F(McZeros, TiltZeroToAndUnset) {
    // In the kill-switch state, setting the tilt zero to given values still succeeds, while
    // unsetting returns ERR_MC_KILL_SWITCH below.
    info_->state = MC_STATE_ESTOP;  // no readiness check
    ASSERT_EQ(mc_set_tilt_zero_to(info_, 1.5f, 2.5f), NO_ERROR);
    EXPECT_EQ(info_->axes[kP].userZero, 1.5f) << "the first value is pitch's";
    EXPECT_EQ(info_->axes[kR].userZero, 2.5f);
    EXPECT_EQ(mc_unset_tilt_zero(info_), ERR_MC_KILL_SWITCH);
    info_->state = MC_STATE_READY;
    ASSERT_EQ(mc_unset_tilt_zero(info_), NO_ERROR);
    EXPECT_EQ(info_->axes[kP].userZeroSet, 0);
    EXPECT_EQ(info_->axes[kR].userZeroSet, 0);

    const std::string to = "mc_set_tilt_zero_to: The Roll and/or Pitch axis ";
    const std::string un = "mc_unset_tilt_zero: The Roll and/or Pitch axis ";
    info_->axes[kR].homeFound = 0;
    EXPECT_EQ(mc_set_tilt_zero_to(info_, 1.0f, 1.0f), ERR_MC_AXIS_NOT_HOMED);
    info_->axes[kP].homeType = 0;
    EXPECT_EQ(mc_set_tilt_zero_to(info_, 1.0f, 1.0f), ERR_MC_NO_HOME);
    info_->axes[kR].active = 0;
    EXPECT_EQ(mc_set_tilt_zero_to(info_, 1.0f, 1.0f), ERR_MC_AXIS_INACTIVE);
    EXPECT_EQ(mc_unset_tilt_zero(info_), ERR_MC_AXIS_INACTIVE);
    info_->pitch_axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(mc_set_tilt_zero_to(info_, 1.0f, 1.0f), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(mc_unset_tilt_zero(info_), ERR_MC_INVALID_AXIS);
    // Each set failure prints a message, and so does each unset failure, all in the order of the
    // calls.
    EXPECT_EQ(messages_.text(), to + "has not been homed\n" + to + "does not have a home\n" + to +
                                    "does is not active\n" + un + "does is not active\n" + to + "does not exist\n" +
                                    un + "does not exist\n");
    EXPECT_EQ(info_->axes[kP].userZero, 0.0f) << "nothing set before both axes pass";
}

// --- reports ---

std::string read_back(FILE* f) {
    // The dump wrote to the file, leaving its position at the end, so the file is rewound before
    // reading.
    std::rewind(f);
    std::string out;
    char buf[256];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
}

TEST_F(McZeros, StatusDumpNamesEachActiveAxis) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Each status script holds one value, which repeats. R has no script, so the fake reports 2
    // for it, and T is inactive and gets no line.
    fake().status[kX] = {1};
    fake().status[kY] = {9};
    fake().status[kZ] = {3};
    // The error code is printed only on the line whose status is 3. Pitch's status 5 line omits
    // its -1.
    fake().axisError[kZ] = 18;
    fake().status[kP] = {5};
    fake().axisError[kP] = -1;
    info_->axes[kT].active = 0;
    ASSERT_EQ(mc_show_status(info_, f), NO_ERROR);
    EXPECT_EQ(read_back(f),
              "Axis X   1 Moving          \n"
              "Axis Y   9 Unknown         \n"
              "Axis Z   3 Not Moving Errorerr=18\n"
              "Axis P   5 Invalid Move    \n"
              "Axis R   2 Not Moving      \n");
    // The dump makes one status call and one error call, both on 8, rather than one call per axis.
    EXPECT_EQ(fake().take(), (Calls{"get_status 8", "get_error 8"}));
    std::fclose(f);

    // A failing error read ends the dump with that error and prints a single failure line.
    fake().fail["get_error"] = ERR_MC_COMM;
    EXPECT_EQ(mc_show_status(info_, stdout), ERR_MC_COMM);
    EXPECT_EQ(messages_.text(), "mc_show_status failed: ERR_MC_COMM\n");
}

TEST_F(McZeros, StatusNames) {
    const struct {
        int32_t status, error;
        const char* name;
    } cases[] = {
        {0, 0, "bad status value"},
        {1, 0, "Axis is moving"},
        {2, 0, "Axis is not moving"},
        {3, 0, "Axis not moving error"},
        {4, 0, "Axis unavailable"},
        {5, 12, "Invalid axis move: axis busy"},
        {5, 17, "Invalid axis move: no home"},
        {5, 22, "Invalid axis move: joystick enabled"},
        {5, 23, "Invalid axis move: move too large"},
        {5, 18, "Invalid axis move: no error ?"},
        {6, 0, "Axis under joystick control"},
        {7, 0, "Kill switch"},
        {8, 0, "bad status value"},
        {-1, 0, "bad status value"},
        {255, 0, "unknown status value"},
    };
    // Statuses 0, 8 and -1 give "bad status value", and 255 gives "unknown status value". Status 5
    // is named by its error code, and code 18 falls to "no error ?".
    for (const auto& c : cases) EXPECT_STREQ(mc_status_name(c.status, c.error), c.name) << c.status << " " << c.error;
}

TEST_F(McZeros, ConfigurationDump) {
    info_->axes[kX].reportedPos = 1.25f;
    info_->axes[kX].mode = MC_MODE_ABSOLUTE;
    ASSERT_EQ(mc_show_config(info_), NO_ERROR);
    const std::string text = messages_.text();
    // Only X's block is compared: the text up to the "axis 1" header.
    EXPECT_EQ(text.substr(0, text.find("axis 1\n")),
              "axis 0\n     label: X\n     steps: 200\nmicrosteps: 10\n     pitch: 5.000000\n  limit sw: yes\n"
              " home type: 1\n       min: -2.000000\n       max: 2.000000\n      zero: 0.000000\n"
              " user zero: 0.000000\n      mode: abs\n      home: yes\n     moved: no\n   pos rep: 1.250000\n"
              "    joy on: no\n");
    // Some axis other than X reports relative mode.
    EXPECT_NE(text.find("      mode: rel\n"), std::string::npos);
    // Axes 6 and 7 are inactive and print only that fact.
    EXPECT_NE(text.find("axis 6\n not active\naxis 7\n not active\n"), std::string::npos);
}

// --- smart Z homing and the loop ---

TEST_F(McZeros, SmartZHomeBySystemType) {
    struct Case {
        const char* name;
        int32_t systemType;
        uint8_t zHomed;
        Calls calls;
    };
    // System types 4 and 35 call z_home with -1 whether or not Z is homed. Type 17 calls find_home
    // on Z. Type 8 reads Z's position when Z is homed and finds home when it is not.
    const Case cases[] = {
        {"z_home types", 4, 1, Calls{"z_home -1"}},
        {"z_home types, not homed", 35, 0, Calls{"z_home -1"}},
        {"find_home type", 17, 1, Calls{"find_home 2"}},
        {"other types, homed: the focus zero", 8, 1, Calls{"get_ipos 2"}},
        {"other types, not homed", 8, 0, Calls{"find_home 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        sys_.systemType = c.systemType;
        info_->axes[kZ].homeFound = c.zHomed;
        EXPECT_EQ(mc_smart_z_home(&sys_, info_), NO_ERROR) << messages_.text();
        EXPECT_EQ(fake().take(), c.calls);
    }
    // A homing failure is returned as is, with one failure line.
    fake().fail["find_home"] = ERR_MC_CANT_FIND_HOME;
    info_->axes[kZ].homeFound = 0;
    EXPECT_EQ(mc_smart_z_home(&sys_, info_), ERR_MC_CANT_FIND_HOME);
    // A null system record prints its own line and then the failure line.
    EXPECT_EQ(mc_smart_z_home(nullptr, info_), ERR_INVALID_PARAM);
    EXPECT_EQ(messages_.text(),
              "mc_smart_z_home failed: ERR_MC_CANT_FIND_HOME\n"
              "mc_smart_z_home: System info parameter is NULL\n"
              "mc_smart_z_home failed: ERR_INVALID_PARAM\n");
}

TEST_F(McZeros, SmartZHomeChecksReadinessAgainAfterTheHoming) {
    // A homing that leaves the controller needing a reset.
    static McOps ops;
    ops = fake_ops();
    // This homing succeeds but leaves the controller in the reset state, so the readiness check
    // after homing returns ERR_MC_NEEDS_RESET.
    ops.z_home = [](McInfo* info, int32_t) -> int32_t {
        info->state = MC_STATE_RESET;
        return NO_ERROR;
    };
    gl_mc_ops = ops;
    sys_.systemType = 4;
    EXPECT_EQ(mc_smart_z_home(&sys_, info_), ERR_MC_NEEDS_RESET);
    EXPECT_EQ(messages_.text(), "mc_smart_z_home failed: ERR_MC_NEEDS_RESET\n");
    info_->state = MC_STATE_READY;
}

TEST_F(McZeros, SmartZHomeTakesTheZUserZeroFromTheZEncoder) {
    sys_.systemType = 4;
    sys_.posInstrType = PI_KIND_ZENCODER;
    sys_.encodedRadiusScale.flag = 1;
    ASSERT_EQ(pi_dmiCtrl_initDmi(&sys_, 0), NO_ERROR) << messages_.text();
    // Drops the calls made while the instrument was set up, so only the homing's calls are
    // compared.
    fake().take();
    // 16256 counts is 0.1 inch, and the user zero becomes its negation.
    fake().ipos[kZ] = kZCounts / 10;
    info_->axes[kZ].rawPos = MC_RAW_POS_NA;
    ASSERT_EQ(mc_smart_z_home(&sys_, info_), NO_ERROR) << messages_.text();
    EXPECT_EQ(fake().take(), (Calls{"z_home -1", "get_ipos 2"}));
    EXPECT_FLOAT_EQ(info_->axes[kZ].userZero, -0.1f) << "the negated reading in inches";

    // Skipped: no flag, no instrument, another home type, or a PZT whose Z
    // counts as home type 1.
    PifocInfo pifoc{};
    // The PZT id turns up as the z_home option in the last skip case.
    pifoc.id = 51000;
    const struct {
        const char* name;
        void (*prepare)(SystemInfo*, McInfo*, PifocInfo*);
    } skips[] = {
        {"no flag", [](SystemInfo* s, McInfo*, PifocInfo*) { s->encodedRadiusScale.flag = 0; }},
        {"no instrument", [](SystemInfo* s, McInfo*, PifocInfo*) { s->posInstrType = 0; }},
        {"home type 1", [](SystemInfo*, McInfo* i, PifocInfo*) { i->axes[kZ].homeType = 1; }},
        {"PZT homing Z", [](SystemInfo* s, McInfo*, PifocInfo* p) { s->pifocInfo = p; }},
    };
    for (const auto& s : skips) {
        SCOPED_TRACE(s.name);
        // Each round restores the conditions of the zeroing branch before breaking one of them.
        sys_.posInstrType = PI_KIND_ZENCODER;
        sys_.encodedRadiusScale.flag = 1;
        sys_.pifocInfo = nullptr;
        info_->axes[kZ].homeType = MC_HOME_TYPE_AUTO;
        s.prepare(&sys_, info_, &pifoc);
        info_->axes[kZ].userZero = 0.5f;
        ASSERT_EQ(mc_smart_z_home(&sys_, info_), NO_ERROR) << messages_.text();
        // With a PZT record the z_home option is its id, otherwise -1.
        const std::string z_home = sys_.pifocInfo != nullptr ? "z_home 51000" : "z_home -1";
        EXPECT_EQ(fake().take(), Calls{z_home});
        // No position read is made and the user zero keeps 0.5.
        EXPECT_EQ(info_->axes[kZ].userZero, 0.5f);
    }
    // pifoc is local to this test, so the system record no longer points at it afterwards.
    sys_.pifocInfo = nullptr;
}

TEST_F(McZeros, ZLoopSwitchThroughTheController) {
    ASSERT_EQ(mc_set_z_external_closed_loop_enabled(info_, 1), NO_ERROR);
    ASSERT_EQ(mc_set_z_external_closed_loop_enabled(info_, 0), NO_ERROR);
    // Z is axis 2. The flag is passed through as 1 or 0.
    EXPECT_EQ(fake().take(), (Calls{"set_external_closed_loop_enabled 2 1", "set_external_closed_loop_enabled 2 0"}));
    info_->z_axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(mc_set_z_external_closed_loop_enabled(info_, 1), ERR_MC_INVALID_AXIS);
    // A missing Z axis prints this text and reaches no backend call.
    EXPECT_EQ(messages_.text(), "mcinfo->z_axis == MC_AXIS_NOT_FOUND\n");
}

}  // namespace
