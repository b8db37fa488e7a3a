// The PMAC backend's slots that run the board's control program: joysticks
// and their queue, the function-key display, stops, homing and clamping,
// against the simulator's control program on the virtual clock.
#include <cmath>
#include <string>

#include "motion/backends/pmac_backend.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "pmac_fixture.h"
#include "util/app_hooks.h"

namespace {

// Drives the PMAC backend's control-program slots against the simulated board and reads back the
// library calls it recorded. PmacControl opens the device with axis 2 as Z, clears the joystick
// queue, then drains the call log and the messages, so each test starts with both empty. calls()
// drains the log as text, preset() configures the simulator, and has, at, display and count search
// that text. Time is virtual, so differences of now_ms() are the exact pauses a slot took.
// TearDown resets the application hooks that the homing tests install before the base teardown
// runs.
class PmacControl : public PmacTest {
protected:
    void SetUp() override {
        PmacTest::SetUp();
        info_->z_axis = 2;
        ASSERT_EQ(open(), NO_ERROR);
        mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_CLEAR);
        calls();
        messages_.clear();
    }
    void TearDown() override {
        u_app_hooks_reset();
        PmacTest::TearDown();
    }
    static bool has(const std::string& log, const std::string& call) { return log.find(call) != std::string::npos; }
    // Where `call` first appears in `log`; npos when it does not.
    static size_t at(const std::string& log, const std::string& call) { return log.find(call); }
    // The quoted form a DISPLAY command takes in the log; for example, display("AB") is "DISPLAY
    // "AB"" followed by ")".
    static std::string display(const std::string& text) { return "\"DISPLAY \"" + text + "\"\")"; }
};

// Enabling axis 0 writes P27 = 0, P71 = 1 and P72 = 1, runs action 9 through P950 and reads P151.
// It records joyOn, sets bit 0 of joyMask and sets rawPos to MC_RAW_POS_NA.
TEST_F(PmacControl, JoystickOfOneAxisAndOfAll) {
    ASSERT_EQ(mc_enable_joy_pmac(info_, 0), NO_ERROR);
    std::string log = calls();
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P27, 0)")) << log;
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P71, 1)")) << log;
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P72, 1)")) << log;
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P950, 9)")) << log;
    EXPECT_TRUE(has(log, "PmacGetVariableLong(0, P151, 0)")) << log;
    EXPECT_TRUE(has(log, display(std::string(80, ' ')))) << log;  // no label table: 80 blanks
    EXPECT_EQ(info_->axes[0].joyOn, 1);
    EXPECT_EQ(info_->joyMask, 1);
    EXPECT_EQ(info_->axes[0].rawPos, MC_RAW_POS_NA);

    // Already on: only the mask changes.
    info_->joyMask = 0;
    ASSERT_EQ(mc_enable_joy_pmac(info_, 0), NO_ERROR);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(info_->joyMask, 1);

    // All axes use −1 in P71 and P72, and the mask becomes 63 (bits 0 to 5).
    ASSERT_EQ(mc_enable_joy_pmac(info_, MC_ALL_AXES), NO_ERROR);
    log = calls();
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P71, -1)")) << log;
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P72, -1)")) << log;
    EXPECT_EQ(info_->joyMask, 63);
    EXPECT_EQ(info_->axes[1].joyOn, 1);

    ASSERT_EQ(mc_disable_joy_pmac(info_, MC_ALL_AXES), NO_ERROR);
    log = calls();
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P71, 0)")) << log;
    EXPECT_TRUE(has(log, display("************* HOST CONTROL ************************** HOST CONTROL *************")))
        << log;
    EXPECT_EQ(info_->joyMask, 0);
    EXPECT_EQ(info_->axes[0].joyOn, 0);
    EXPECT_EQ(mc_enable_joy_pmac(info_, 2), ERR_MC_AXIS_INACTIVE);  // Z has no motor
}

// With the simulator refusing, enabling fails, the message names axis Y, no joystick state is
// recorded and no display is sent.
TEST_F(PmacControl, JoystickRefusedOrFailed) {
    preset("refuses", "2");
    EXPECT_EQ(mc_enable_joy_pmac(info_, MC_ALL_AXES), ERR_MC_JOYSTICK_ENABLE);
    EXPECT_TRUE(said("Axis Y failed to enable joystick\n")) << messages_.text();
    EXPECT_TRUE(said("mc_enable_joy() failed - ERR_MC_JOYSTICK_ENABLE\n")) << messages_.text();
    EXPECT_EQ(info_->axes[0].joyOn, 0);  // nothing recorded on failure
    EXPECT_EQ(count(calls(), "DISPLAY"), 0);

    // A failing action result makes disable fail before any motor is checked.
    preset("refuses", "0");
    preset("result", "4");
    EXPECT_EQ(mc_disable_joy_pmac(info_, MC_ALL_AXES), ERR_MC_JOYSTICK_ENABLE);
    EXPECT_EQ(calls().find("P151"), std::string::npos);  // no motor checked after a failed action
}

// ON and OFF are only stored until EXECUTE. Axis 2 is accepted but ignored, axis 8 is refused, and
// modes outside 0 to 3 are refused. Executing sends P71 = 1 and P72 = 3 (bits 0 and 1 for the two
// queued axes) and action 9, then empties the queue.
TEST_F(PmacControl, JoystickQueue) {
    EXPECT_EQ(mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_ON), NO_ERROR);
    EXPECT_EQ(mc_queue_joystick_pmac(info_, 1, MC_JOY_QUEUE_OFF), NO_ERROR);
    EXPECT_EQ(mc_queue_joystick_pmac(info_, 2, MC_JOY_QUEUE_ON), NO_ERROR);  // no motor: nothing queued
    EXPECT_EQ(mc_queue_joystick_pmac(info_, 8, MC_JOY_QUEUE_ON), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(mc_queue_joystick_pmac(info_, 0, -1), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mc_queue_joystick_pmac(info_, 0, 4), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(calls().find("PmacSetVariableLong"), std::string::npos);
    ASSERT_EQ(mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_EXECUTE), NO_ERROR);
    std::string log = calls();
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P71, 1)")) << log;
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P72, 3)")) << log;
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P950, 9)")) << log;
    EXPECT_EQ(info_->axes[0].joyOn, 1);
    EXPECT_EQ(info_->axes[1].joyOn, 0);
    // Emptied: the next execution sends nothing.
    ASSERT_EQ(mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_EXECUTE), NO_ERROR);
    EXPECT_EQ(calls().find("P950"), std::string::npos);

    // Cleared before execution.
    ASSERT_EQ(mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_OFF), NO_ERROR);
    ASSERT_EQ(mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_CLEAR), NO_ERROR);
    ASSERT_EQ(mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_EXECUTE), NO_ERROR);
    EXPECT_EQ(calls().find("P950"), std::string::npos);

    // A motor no axis has any more is named by its number; the queue is
    // emptied after the failed execution too.
    preset("refuses", "1");
    ASSERT_EQ(mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_OFF), NO_ERROR);
    ASSERT_EQ(mc_queue_joystick_pmac(info_, 1, MC_JOY_QUEUE_ON), NO_ERROR);
    info_->axes[0].active = 0;
    EXPECT_EQ(mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_EXECUTE), ERR_MC_JOYSTICK_ENABLE);
    EXPECT_TRUE(said("Motor #1 failed to disable joystick\n")) << messages_.text();
    EXPECT_TRUE(said("mc_queue_joystick_pmac() failed - ERR_MC_JOYSTICK_ENABLE\n")) << messages_.text();
    calls();
    ASSERT_EQ(mc_queue_joystick_pmac(info_, 0, MC_JOY_QUEUE_EXECUTE), NO_ERROR);
    EXPECT_EQ(calls().find("P950"), std::string::npos);
}

// Each label sits at column 16 of a 40-character field. "F1 Home" (7 characters) gets 16 blanks
// before it and 17 after, so two lines make the 80-character display. With P27 preset to 21, the
// slot still returns NO_ERROR but sends no DISPLAY.
TEST_F(PmacControl, LabelsSentOrSkippedUnderTheKillSwitch) {
    ASSERT_EQ(mc_fkey_label_pmac(info_, "F1 Home\nF2 Stop"), NO_ERROR);
    const std::string line = std::string(16, ' ') + "F1 Home" + std::string(17, ' ');
    const std::string log = calls();
    EXPECT_TRUE(has(log, display(line + line.substr(0, 16) + "F2 Stop" + std::string(17, ' ')))) << log;
    preset("long", "0,P27,21");
    ASSERT_EQ(mc_fkey_label_pmac(info_, "F1"), NO_ERROR);
    EXPECT_EQ(calls().find("DISPLAY"), std::string::npos);
}

// P162 preset to 2 gives axis 0 coordinate system 2, so its stop sends "&2 A" and action 6. Axis 1
// has none, so it sends the single 0x01 byte, which is also what MC_ALL_AXES sends.
TEST_F(PmacControl, StopByCoordinateSystem) {
    preset("long", "0,P162,2");
    ASSERT_EQ(mc_stop_pmac(info_, 0), NO_ERROR);
    std::string log = calls();
    EXPECT_TRUE(has(log, "\"&2 A\"")) << log;
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P950, 6)")) << log;
    ASSERT_EQ(mc_stop_pmac(info_, 1), NO_ERROR);  // no coordinate system
    EXPECT_TRUE(has(calls(), "\"\x01\""));
    ASSERT_EQ(mc_stop_pmac(info_, MC_ALL_AXES), NO_ERROR);
    EXPECT_TRUE(has(calls(), "\"\x01\""));

    // A motor number the board cannot have: its coordinate system cannot be
    // read, so every axis stops.
    info_->axes[0].motorNum = 9;
    ASSERT_EQ(mc_stop_pmac(info_, 0), NO_ERROR);
    EXPECT_TRUE(has(calls(), "\"\x01\""));
    EXPECT_TRUE(said("mc_stop_pmac() warning - Failed to get C.S. for axis X.  Stopping all axes.  Error: "
                     "ERR_PARAM_OUT_OF_RANGE\n"))
        << messages_.text();
}

// A stop during homing clears 0x20000 from I125 (0x20001 → 1) only for axis 0, which has limit
// switches, and ORs the stopped axes into P22. For example, P22 = 2 becomes 3 when axis 0 stops.
// Once P22 equals the homing mask P21 = 3, action 5 runs before action 6, P31 goes from 0x801 to 1
// and P30 to 0.
TEST_F(PmacControl, StopCancelsAHoming) {
    struct Case {
        const char* name;
        int32_t axis;
        int32_t homing;       // P21
        int32_t ended;        // P22 before the stop
        const char* stopBits;
        bool action5;
    };
    const Case cases[] = {
        {"all axes", MC_ALL_AXES, 3, 0, "P22, 3)", true},
        {"one of two", 0, 3, 0, "P22, 1)", false},
        {"the last one", 0, 3, 2, "P22, 3)", true},
    };
    info_->axes[0].limitSwitch = 1;
    for (const Case& c : cases) {
        preset("long", "0,P30,11");
        preset("long", "0,P21," + std::to_string(c.homing));
        preset("long", "0,P22," + std::to_string(c.ended));
        preset("long", "0,I125," + std::to_string(0x20001));
        preset("long", "0,P31," + std::to_string(0x801));
        ASSERT_EQ(mc_stop_pmac(info_, c.axis), NO_ERROR) << c.name << messages_.text();
        const std::string log = calls();
        EXPECT_TRUE(has(log, "PmacSetVariableLong(0, I125, 1)")) << c.name << log;
        EXPECT_EQ(log.find("I225"), std::string::npos) << c.name;  // Y has no limit switches
        EXPECT_TRUE(has(log, std::string("PmacSetVariableLong(0, ") + c.stopBits)) << c.name << log;
        const size_t five = at(log, "PmacSetVariableLong(0, P950, 5)");
        const size_t six = at(log, "PmacSetVariableLong(0, P950, 6)");
        ASSERT_NE(six, std::string::npos) << c.name;
        EXPECT_EQ(five != std::string::npos, c.action5) << c.name;
        if (c.action5) {
            EXPECT_LT(five, six) << c.name;
            EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P31, 1)")) << c.name;
            EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P30, 0)")) << c.name;
        }
    }
}

// --- homing ---

int32_t g_abort_after = -1;  // abort queries answered 0 before the abort
// Counts down g_abort_after: with 2, the first two queries answer 0 and the third answers 1, after
// which the count is −1 and every later query answers 0.
int32_t abort_query(int32_t) { return g_abort_after >= 0 && g_abort_after-- == 0 ? 1 : 0; }

// Homing axis 0 writes P21 = 1 and action 14. The joystick is switched off and restored, giving
// two action 9 calls. The two 500 ms pauses give 1000 ms.
TEST_F(PmacControl, HomingXAlone) {
    preset("home_reads", "3");
    info_->axes[0].joyOn = 1;
    const uint64_t start = now_ms();
    ASSERT_EQ(mc_find_home_pmac(info_, 0), NO_ERROR) << messages_.text();
    EXPECT_EQ(now_ms() - start, 1000u);  // two pauses of 500 ms
    const std::string log = calls();
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P21, 1)")) << log;
    EXPECT_TRUE(has(log, "PmacSetVariableLong(0, P950, 14)")) << log;
    EXPECT_EQ(count(log, "PmacSetVariableLong(0, P950, 9)"), 2) << log;  // off, then back on
    EXPECT_EQ(info_->axes[0].homeFound, 1);
    EXPECT_EQ(info_->axes[0].joyOn, 1);
    EXPECT_EQ(mc_find_home_pmac(info_, 2), ERR_MC_AXIS_INACTIVE);
}

// A homing that never ends is polled 100 times 500 ms apart, so 99 × 500 + 250 = 49750 ms,
// including the stop's settling. Then the stop byte is sent and the joystick restored.
TEST_F(PmacControl, HomingThatNeverEndsPollsItsLimit) {
    preset("home_reads", "-1");
    uint64_t start = now_ms();
    EXPECT_EQ(mc_find_home_pmac(info_, 0), ERR_MC_CANT_FIND_HOME);
    EXPECT_EQ(now_ms() - start, 99u * 500 + 250);  // 100 reads, then the stop's settling
    EXPECT_EQ(info_->axes[0].homeFound, 0);
    std::string log = calls();
    EXPECT_TRUE(has(log, "\"\x01\"")) << log;
    EXPECT_EQ(count(log, "PmacSetVariableLong(0, P950, 9)"), 2) << log;  // joystick restored

    // With Z given motor 3, P21 = 5 holds bits 0 and 2 only. Axis 9 does not make the call fail,
    // and 240 reads take 239 × 500 + 250 = 119750 ms.
    info_->axes[2].motorNum = 3;  // with Z
    const int32_t axes[] = {0, 2, 9};
    start = now_ms();
    EXPECT_EQ(mc_home_multiple_axes_pmac(info_, axes, 3, 0), ERR_MC_CANT_FIND_HOME);
    EXPECT_EQ(now_ms() - start, 239u * 500 + 250);
    EXPECT_TRUE(has(calls(), "PmacSetVariableLong(0, P21, 5)"));
}

// The abort arrives on the third query: 2 × 500 + 250 = 1250 ms, and the joystick is still
// restored. Under the kill switch, homing fails with ERR_MC_KILL_SWITCH and the joystick stays
// off, so there is only one action 9.
TEST_F(PmacControl, HomingAbortedOrKilled) {
    preset("home_reads", "-1");
    g_abort_after = 2;
    u_app_hooks_set({abort_query, nullptr, nullptr});
    const uint64_t start = now_ms();
    EXPECT_EQ(mc_find_home_pmac(info_, 0), ERR_PELLAGOR_ABORTED);
    EXPECT_EQ(now_ms() - start, 2u * 500 + 250);
    EXPECT_EQ(count(calls(), "PmacSetVariableLong(0, P950, 9)"), 2);
    u_app_hooks_reset();

    preset("kill_switch", "1");
    EXPECT_EQ(mc_find_home_pmac(info_, 0), ERR_MC_KILL_SWITCH);
    EXPECT_EQ(count(calls(), "PmacSetVariableLong(0, P950, 9)"), 1);  // not put back under the joystick
}

// homed_late decides which of the three looks sees the home. "1,1" succeeds on try 1, "1,2" on try
// 3, which logs both bit masks, and unhomed fails after all three. M145 is preset to 0 and
// homed_late reset to "0,0" around each case, so no case leaks into the next.
TEST_F(PmacControl, HomingLooksThreeTimes) {
    struct Case {
        const char* preset;
        const char* value;
        int32_t result;
        const char* seen;
        const char* unseen;
    };
    const Case cases[] = {
        {"homed_late", "1,1", NO_ERROR, "after try #1", "after try #2"},
        {"homed_late", "1,2", NO_ERROR, "after try #3: find_home_bits 0x00000001, home_ok_bits 0x00000001",
         "mc_find_home_pmac failed: find_home"},
        {"unhomed", "1", ERR_MC_CANT_FIND_HOME,
         "mc_find_home_pmac failed: find_home_bits 0x00000001, home_ok_bits 0x00000000\n", "no such line"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        preset("long", "0,M145,0");
        preset(c.preset, c.value);
        EXPECT_EQ(mc_find_home_pmac(info_, 0), c.result) << c.value;
        EXPECT_TRUE(said(c.seen)) << c.value << messages_.text();
        EXPECT_FALSE(said(c.unseen)) << c.value << messages_.text();
        preset("homed_late", "0,0");
    }
    EXPECT_TRUE(said("\tAxis X status: ")) << messages_.text();
}

// For an auto-homed axis with a user zero, homing subtracts the old displayed position from the
// user zero. For instance, if 4000 counts were 4 units, plain would be 6 and the new user zero −4.
TEST_F(PmacControl, HomingKeepsTheUserZeroOfAnAutoHomedAxis) {
    McAxis& x = info_->axes[0];
    x.homeType = MC_HOME_TYPE_AUTO;
    x.homeFound = 1;
    x.userZeroSet = 1;
    x.userZero = 2.0f;
    x.rawPos = 4000;
    const float plain = mc_counts_to_pos(info_, 0, 4000) + 2.0f;
    ASSERT_EQ(mc_find_home_pmac(info_, 0), NO_ERROR) << messages_.text();
    EXPECT_FLOAT_EQ(x.userZero, 2.0f - plain);
}

// --- clamping ---

TEST_F(PmacControl, ClampingByBoardVersion) {
    // The fixture's device is closed first, so three boards can be opened with preset versions
    // 2.1, 2.2 and 3.0. Clamping on 2.1 is refused with ERR_MC_WRONG_VERSION.
    mc_close_comm_pmac(info_);
    preset("version", "1,2.1");
    preset("version", "2,2.2");
    preset("version", "3,3.0");
    McInfo* v21 = fresh_info();
    ASSERT_EQ(open("PMAC1", v21), NO_ERROR);
    EXPECT_EQ(mc_clamp_stage_pmac(v21, 0), ERR_MC_WRONG_VERSION);
    EXPECT_TRUE(said("mc_clamp_stage() failed - ERR_MC_WRONG_VERSION\n")) << messages_.text();

    for (const char* board : {"2", "3"}) {
        const std::string d = board;
        McInfo* info = fresh_info();
        ASSERT_EQ(open(("PMAC" + d).c_str(), info), NO_ERROR);
        // With P182 = 1024 only X can be clamped. An all-axes clamp writes P73 = −1 and action 24
        // and reads M197 but not M297. Unclamping writes P73 = 0.
        preset("long", d + ",P182,1024");  // X can be clamped, Y not
        ASSERT_EQ(mc_clamp_stage_pmac(info, MC_ALL_AXES), NO_ERROR) << board << messages_.text();
        std::string log = calls();
        EXPECT_TRUE(has(log, "P73, -1)")) << log;
        EXPECT_TRUE(has(log, "P950, 24)")) << log;
        EXPECT_TRUE(has(log, "M197")) << log;
        EXPECT_EQ(log.find("PmacGetVariableLong(" + d + ", M297"), std::string::npos) << log;
        ASSERT_EQ(mc_unclamp_stage_pmac(info, 0), NO_ERROR) << board;
        EXPECT_TRUE(has(calls(), "P73, 0)"));

        preset("refuses", "1");  // stays unclamped
        messages_.clear();
        EXPECT_EQ(mc_clamp_stage_pmac(info, 0), ERR_MC_CLAMP_STAGE) << board;
        EXPECT_TRUE(said("Axis X failed to clamp\n")) << messages_.text();
        preset("refuses", "0");
        preset("long", d + ",M197,0");
        preset("refuses", "1");  // stays clamped
        EXPECT_EQ(mc_unclamp_stage_pmac(info, 0), ERR_MC_CLAMP_STAGE) << board;
        EXPECT_TRUE(said("Axis X failed to unclamp\n")) << messages_.text();
        preset("refuses", "0");
        // A failing action result also makes the clamp fail with ERR_MC_CLAMP_STAGE.
        preset("result", "7");
        EXPECT_EQ(mc_clamp_stage_pmac(info, 0), ERR_MC_CLAMP_STAGE) << board;
        preset("result", "0");
    }
}

// The relative move of 1.0 unit starts from P167 = 1000 counts. Status reads 1 twice while moving
// and 2 once stopped. The raw position, readable once the axis is marked homed, is 1000 plus one
// unit's counts rounded to an integer.
TEST_F(PmacControl, AMoveRunsThenStopsAtItsTarget) {
    preset("move_reads", "2");
    preset("double", "0,P167,1000");
    info_->axes[0].mode = MC_MODE_RELATIVE;
    ASSERT_EQ(mc_move_pmac(info_, 0, 1.0f), NO_ERROR);
    const int32_t counts = static_cast<int32_t>(std::lround(mc_counts_per_unit(info_, 0)));
    int32_t status = 0;
    for (int32_t expected : {1, 1, 2}) {
        ASSERT_EQ(mc_get_status_pmac(info_, 0, &status), NO_ERROR);
        EXPECT_EQ(status, expected);
    }
    int32_t at = 0;
    info_->axes[0].homeFound = 1;
    ASSERT_EQ(mc_get_ipos_pmac(info_, 0, &at), NO_ERROR);
    EXPECT_EQ(at, 1000 + counts);
}

}  // namespace
