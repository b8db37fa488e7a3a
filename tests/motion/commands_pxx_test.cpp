// The stage commands end to end through the wrapper-library backend and its
// simulator: moves that end after some status reads, limit, Z-stop and
// kill-switch errors the simulator reports, zeros and position reads
// against its positions, and smart Z homing with the Z encoder (kind 6)
// reading through the same library.
#include <cfloat>
#include <cmath>

#include "errors/err_name.h"
#include "motion/commands/mc_commands.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "pxx_fixture.h"

namespace {

class PxxCommands : public PxxTest {
protected:
    // A controller with X, Y, Z, roll and pitch homed (the simulator homes
    // them at 0), the calls so far forgotten.
    McInfo* homed() {
        McInfo* mc = ready();
        const int32_t axes[] = {0, 1, 2, 3, 4};
        EXPECT_EQ(gl_mc_ops.home_multiple_axes(mc, axes, 5, 0), NO_ERROR) << messages_.text();
        calls();
        messages_.clear();
        return mc;
    }
    // Puts axis `axis` at `counts` in the simulator; the library reads it
    // afresh.
    void place(McInfo* mc, int32_t axis, int32_t counts) {
        ASSERT_TRUE(sim_->preset("position", (std::to_string(axis) + "," + std::to_string(counts)).c_str()));
        mc->axes[axis].rawPos = MC_RAW_POS_NA;
    }
};

TEST_F(PxxCommands, AbsoluteMovesEndAfterSomeStatusReads) {
    McInfo* mc = homed();
    const uint64_t start = clock_.elapsed_us();
    ASSERT_EQ(mc_move_xy_abs(mc, 1.0f, -0.5f, true), NO_ERROR) << messages_.text();
    const std::string log = calls();
    EXPECT_NE(log.find("SetMoveMode_MWI(0, 1)\nSetMoveMode_MWI(1, 1)\nMove_MWI(0, 1000)\nMove_MWI(1, -500)\n"),
              std::string::npos)
        << log;
    // Three reads move each axis (moving, moving, stopped), then Y's own wait.
    EXPECT_EQ(count(log, "GetAxisStatus_MWI(0)"), 4);
    EXPECT_EQ(clock_.elapsed_us() - start, 5'000u + 2 * 5'000u + 5'000u);
    EXPECT_EQ(mc->joyMask, 0x3F) << "the joysticks are given back";
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_EQ(mc_get_x_pos(mc, &x), NO_ERROR);
    ASSERT_EQ(mc_get_y_pos(mc, &y), NO_ERROR);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, -0.5f);

    // Relative: micrometres of focus in Z's counts.
    ASSERT_EQ(mc_adjust_focus(mc, 50000.0f), NO_ERROR) << messages_.text();
    const double counts = std::round(0.05 * mc_counts_per_unit(mc, 2));
    ASSERT_GT(counts, 1.0);
    const std::string focus = calls();
    EXPECT_NE(focus.find("Move_MWI(2, " + sim_double(counts) + ")\n"), std::string::npos) << focus;
    ASSERT_EQ(mc_move_rp_abs(mc, 90.0f, FLT_MAX, true), NO_ERROR);
    float roll = 0.0f;
    ASSERT_EQ(mc_get_roll_pos(mc, &roll), NO_ERROR);
    EXPECT_FLOAT_EQ(roll, 90.0f);
    EXPECT_EQ(messages_.text(), "");
}

TEST_F(PxxCommands, ErrorsTheControllerReportsEndTheWait) {
    struct Case {
        const char* name;
        const char* preset;  // "key=value" for the simulator
        int32_t axis;
        int32_t axisError;
        int32_t err;
    };
    const Case cases[] = {
        {"limit", "end_status=0,3", 0, 18, ERR_MC_AXIS_AT_LIMIT},
        {"Z stop", "end_status=2,3", 2, 19, ERR_MC_Z_AXIS_HIT_Z_STOP},
        {"kill switch on the axis", "end_status=1,7", 1, 21, ERR_MC_KILL_SWITCH},
        {"kill switch of the controller", "controller_status=21", 0, 0, ERR_MC_KILL_SWITCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_->reset();
        McInfo* mc = homed();
        const std::string preset = c.preset;
        const size_t eq = preset.find('=');
        ASSERT_TRUE(sim_->preset(preset.substr(0, eq).c_str(), preset.substr(eq + 1).c_str()));
        ASSERT_TRUE(sim_->preset("axis_error", (std::to_string(c.axis) + "," + std::to_string(c.axisError)).c_str()));
        EXPECT_EQ(mc_move_axis_abs(mc, c.axis, 0, 0.5f, true), c.err);
        EXPECT_EQ(messages_.text(), std::string("mc_move_axis_abs failed: ") + err_name(c.err) + "\n");
        EXPECT_EQ(mc->joyMask, 0x3F);
        EXPECT_EQ(mc->joyStackIndex, -1);
    }
}

TEST_F(PxxCommands, ZerosAndPositionsFollowTheSimulator) {
    McInfo* mc = homed();
    place(mc, 2, 250);
    float z = 0.0f;
    ASSERT_EQ(mc_get_z_pos(mc, &z), NO_ERROR);
    EXPECT_FLOAT_EQ(z, 0.25f);
    ASSERT_EQ(mc_set_focus_zero(mc), NO_ERROR) << messages_.text();
    EXPECT_FLOAT_EQ(mc->axes[2].userZero, 0.25f);
    ASSERT_EQ(mc_get_z_pos(mc, &z), NO_ERROR);
    EXPECT_FLOAT_EQ(z, 0.0f);

    place(mc, 3, 250);  // roll (R): 90 degrees at 1000 counts per 360
    place(mc, 4, 500);  // pitch (P): 180 degrees
    ASSERT_EQ(mc_set_tilt_zero(mc), NO_ERROR) << messages_.text();
    EXPECT_FLOAT_EQ(mc->axes[3].userZero, 90.0f);
    EXPECT_FLOAT_EQ(mc->axes[4].userZero, 180.0f);
    float pitch = 1.0f;
    ASSERT_EQ(mc_get_pitch_pos(mc, &pitch), NO_ERROR);
    EXPECT_FLOAT_EQ(pitch, 0.0f);
    ASSERT_EQ(mc_unset_tilt_zero(mc), NO_ERROR);
    ASSERT_EQ(mc_get_pitch_pos(mc, &pitch), NO_ERROR);
    EXPECT_FLOAT_EQ(pitch, 180.0f);
    EXPECT_EQ(mc->joyMask, 0x3F);
    EXPECT_EQ(messages_.text(), "");
}

TEST_F(PxxCommands, SmartZHomeSetsTheZUserZeroFromTheZEncoder) {
    ASSERT_TRUE(sim_->preset("home_type", "2,5"));
    McInfo* mc = ready();  // Z homed at set-up, focus zero 0
    sys_.systemType = 4;   // z_home
    sys_.posInstrType = PI_KIND_ZENCODER;
    sys_.encodedRadiusScale.flag = 1;
    // The encoder's zero is taken at Z's home with a user zero of 0.1 in in
    // force: -2.54 mm.
    ASSERT_EQ(mc_set_user_zero(mc, 2, 0.1f), NO_ERROR);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&sys_, 0), NO_ERROR) << messages_.text();
    ASSERT_EQ(mc_unset_user_zero(mc, 2), NO_ERROR);
    calls();
    ASSERT_EQ(mc_smart_z_home(&sys_, mc), NO_ERROR) << messages_.text();
    const std::string log = calls();
    EXPECT_EQ(count(log, "FindHome_MWI(2)"), 1);
    EXPECT_EQ(count(log, "GetCommandedPosition_MWI(2)") + count(log, "GetPosition_MWI(2)"), 1) << log;
    EXPECT_NEAR(mc->axes[2].userZero, -0.1f, 1e-6) << "the negated reading: +2.54 mm in inches";

    // Without the flag, or without an instrument, the zero stays.
    for (auto prepare : {+[](SystemInfo* s) { s->encodedRadiusScale.flag = 0; },
                         +[](SystemInfo* s) { s->posInstrType = 0; }}) {
        sys_.posInstrType = PI_KIND_ZENCODER;
        sys_.encodedRadiusScale.flag = 1;
        prepare(&sys_);
        mc->axes[2].userZero = 0.5f;
        ASSERT_EQ(mc_smart_z_home(&sys_, mc), NO_ERROR) << messages_.text();
        EXPECT_EQ(mc->axes[2].userZero, 0.5f);
    }
    sys_.posInstrType = 0;
}

}  // namespace
