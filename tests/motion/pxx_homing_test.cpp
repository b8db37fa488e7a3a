// The wrapper-library backend's own homing loop over the library's
// primitives, its failures, and the home states read back.
#include "motion/mc_pxx.h"
#include "pxx_fixture.h"

namespace {

using PxxHoming = PxxTest;

// The virtual time an operation took, in milliseconds.
template <typename F>
uint64_t virtual_ms(plat::VirtualClock& clock, F&& f) {
    // Measures elapsed virtual microseconds around one call of f and truncates to whole
    // milliseconds.
    const uint64_t start = clock.elapsed_us();
    f();
    return (clock.elapsed_us() - start) / 1000;
}

// A correction table that maps each value to itself. A test allocates one and hands it to an axis
// so it can check that find_home clears the pointer.
class TableOwned : public McCorrectionTable {
public:
    bool map(double in, double* out) const override {
        *out = in;
        return true;
    }
};

TEST_F(PxxHoming, OneAxisHomesWithTheJoysticksOff) {
    McInfo* mc = ready();
    int32_t err = -1;
    // Three status reads: moving, moving, stopped; a pause after each.
    EXPECT_EQ(virtual_ms(clock_, [&] { err = gl_mc_ops.find_home(mc, 1); }), 1500u);
    ASSERT_EQ(err, NO_ERROR) << messages_.text();
    std::string joysticks;
    // The six axes' joystick states are queried after both the global disable and the enable, so
    // the expected log repeats the same six queries around the homing calls.
    for (int axis = 0; axis < 6; ++axis) joysticks += "GetIsJoystickEnabled_MWI(" + std::to_string(axis) + ")\n";
    EXPECT_EQ(calls(), "DisableJoystick_MWI()\n" + joysticks +
                           "FindHome_MWI(1)\nGetAxisStatus_MWI(1)\nGetAxisStatus_MWI(1)\nGetAxisStatus_MWI(1)\n"
                           "GetHomeState_MWI(1)\nEnableJoystick_MWI()\n" + joysticks);
    EXPECT_EQ(mc->axes[1].homeFound, 1);
    EXPECT_EQ(mc->axes[1].joyOn, 1);
    // 0x3F has one bit for each of the six axes.
    EXPECT_EQ(mc->joyMask, 0x3F);
    EXPECT_EQ(messages_.text(), "");
}

TEST_F(PxxHoming, ZPollsUpTo240TimesAndXUpTo100) {
    McInfo* mc = ready();
    sim_->preset("homing", "2,endless");
    // Z and X are both made to home forever.
    sim_->preset("homing", "0,endless");
    int32_t err = -1;
    // 240 polls 500 ms apart, then the stop's 250 ms.
    EXPECT_EQ(virtual_ms(clock_, [&] { err = gl_mc_ops.z_home(mc, 0); }), 240u * 500 + 250);
    EXPECT_EQ(err, ERR_MC_CANT_FIND_HOME);
    std::string log = calls();
    EXPECT_EQ(count(log, "GetAxisStatus_MWI(2)"), 240);
    // Stopped at the time-out, joysticks back on, and stopped as a failure.
    EXPECT_TRUE(log.ends_with("Stop_MWI()\n")) << log;
    EXPECT_NE(log.find("Stop_MWI()\nEnableJoystick_MWI()\n"), std::string::npos);
    EXPECT_TRUE(said("mc_z_home_pxx failed: ERR_MC_CANT_FIND_HOME; \n")) << messages_.text();
    EXPECT_EQ(mc->axes[2].homeFound, 0);

    EXPECT_EQ(gl_mc_ops.find_home(mc, 0), ERR_MC_CANT_FIND_HOME);
    // X alone gives up after 100 polls.
    EXPECT_EQ(count(calls(), "GetAxisStatus_MWI(0)"), 100);
    // Both listed: Z's limit, and the reads stop at the first moving axis.
    const int32_t both[] = {0, 2};
    EXPECT_EQ(gl_mc_ops.home_multiple_axes(mc, both, 2, 0), ERR_MC_CANT_FIND_HOME);
    log = calls();
    EXPECT_EQ(count(log, "GetAxisStatus_MWI(0)"), 240);
    // With both axes listed, axis 0 is polled up to Z's limit of 240, and axis 2 is never polled.
    EXPECT_EQ(count(log, "GetAxisStatus_MWI(2)"), 0);
}

// An abort hook that always answers 1, so homing stops at its first check.
int32_t abort_now(int32_t) { return 1; }

TEST_F(PxxHoming, AbortStopsAndGivesTheJoysticksBack) {
    McInfo* mc = ready();
    u_app_hooks_set(AppHooks{abort_now, nullptr, nullptr});
    EXPECT_EQ(gl_mc_ops.find_home(mc, 0), ERR_PELLAGOR_ABORTED);
    const std::string log = calls();
    EXPECT_EQ(count(log, "GetAxisStatus_MWI(0)"), 1);
    EXPECT_NE(log.find("GetAxisStatus_MWI(0)\nStop_MWI()\nEnableJoystick_MWI()\n"), std::string::npos) << log;
    // One poll happens before the abort. Stop comes before the joysticks are re-enabled, and the
    // log still ends with a Stop.
    EXPECT_TRUE(log.ends_with("Stop_MWI()\n"));
    EXPECT_EQ(mc->axes[0].joyOn, 1);
}

TEST_F(PxxHoming, AnAxisLeftUnhomedFailsAfterEveryAxisWasAsked) {
    McInfo* mc = ready();
    // Axis 1 stops moving but reads back unhomed.
    sim_->preset("homing", "1,unhomed");
    const int32_t axes[] = {1, 0};
    EXPECT_EQ(gl_mc_ops.home_multiple_axes(mc, axes, 2, 0), ERR_MC_CANT_FIND_HOME);
    const std::string log = calls();
    // Both home states are read before the joysticks return, so the failure is reported only after
    // every listed axis was asked.
    EXPECT_NE(log.find("GetHomeState_MWI(1)\nGetHomeState_MWI(0)\nEnableJoystick_MWI()\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("Stop_MWI()\n"));
    EXPECT_TRUE(said("mc_home_multiple_axes_pxx() failed to home axis Y\n")) << messages_.text();
    EXPECT_TRUE(said("mc_home_multiple_axes_pxx failed: ERR_MC_CANT_FIND_HOME; \n"));
    EXPECT_EQ(mc->axes[0].homeFound, 0);  // nothing counts as homed
    // A home state that cannot be read.
    sim_->preset("homing", "1,normal");
    sim_->preset("error_string", "node lost");
    // Library code 276 is expected to surface as ERR_CAN_NODE_NOT_AVAIL, with the library's error
    // string.
    sim_->inject_fault("GetHomeState_MWI", 276, 1);
    messages_.clear();
    EXPECT_EQ(gl_mc_ops.find_home(mc, 1), ERR_CAN_NODE_NOT_AVAIL);
    EXPECT_TRUE(said("mc_home_multiple_axes_pxx() failed getting home state for Y - ERR_CAN_NODE_NOT_AVAIL\n"
                     "mc_home_multiple_axes_pxx() error string: node lost\n"))
        << messages_.text();
}

TEST_F(PxxHoming, TheJoystickDisableFailing) {
    McInfo* mc = ready();
    sim_->preset("error_string", "pendant busy");
    sim_->inject_fault("DisableJoystick_MWI", 12, 1);
    // Library code 12 on the joystick disable becomes ERR_MC_AXIS_BUSY, and no FindHome call is
    // made.
    EXPECT_EQ(gl_mc_ops.find_home(mc, 0), ERR_MC_AXIS_BUSY);
    const std::string log = calls();
    EXPECT_EQ(count(log, "FindHome_MWI"), 0);
    EXPECT_EQ(count(log, "EnableJoystick_MWI"), 0);  // never disabled, so not re-enabled
    EXPECT_TRUE(log.ends_with("Stop_MWI()\n"));
    EXPECT_TRUE(said("mc_home_multiple_axes_pxx: error executing mc_disable_joystick\n"
                     "mc_home_multiple_axes_pxx() error string: pendant busy\n"))
        << messages_.text();
    EXPECT_TRUE(said("mc_find_home_pxx failed: ERR_MC_AXIS_BUSY; pendant busy\n"));
}

TEST_F(PxxHoming, TheJoystickReEnableFailingAfterAGoodHoming) {
    McInfo* mc = ready();
    sim_->inject_fault("EnableJoystick_MWI", 22, 1);
    // Homing itself succeeds and homeFound stays 1, but the failed joystick re-enable is still the
    // result.
    EXPECT_EQ(gl_mc_ops.find_home(mc, 0), ERR_MC_JOYSTICK_ENABLE);
    EXPECT_EQ(mc->axes[0].homeFound, 1);
    EXPECT_TRUE(said("mc_home_multiple_axes_pxx: error executing mc_enable_joystick\n"));
    EXPECT_TRUE(calls().ends_with("Stop_MWI()\n"));
}

TEST_F(PxxHoming, ListedAxesMustBeServed) {
    // Node id -1 leaves axis 3 without a node.
    sim_->preset("node_id", "3,-1");
    McInfo* mc = ready();
    const int32_t axes[] = {0, 3};
    // A listed axis without a node fails the whole call before any homing starts.
    EXPECT_EQ(gl_mc_ops.home_multiple_axes(mc, axes, 2, 0), ERR_MC_AXIS_INACTIVE);
    EXPECT_EQ(count(calls(), "FindHome_MWI"), 0);
    // Axes the library cannot home are passed over; none left: nothing to do.
    const int32_t beyond[] = {6, 7, 65535};
    EXPECT_EQ(gl_mc_ops.home_multiple_axes(mc, beyond, 3, 0), NO_ERROR);
    EXPECT_EQ(calls(), "");
    // Without a Z axis z_home says so.
    mc->z_axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(gl_mc_ops.z_home(mc, 0), ERR_MC_INVALID_AXIS);
}

TEST_F(PxxHoming, AutoHomedAxisKeepsItsUserZeroAndDropsItsTables) {
    McInfo* mc = ready();
    McAxis& x = mc->axes[0];
    x.homeType = MC_HOME_TYPE_AUTO;
    x.homeFound = 1;
    x.userZeroSet = 1;
    x.userZero = 0.25f;
    x.fwdTable = new TableOwned;
    sim_->preset("position", "0,500");  // 0.5 units at 1000 counts per unit
    ASSERT_EQ(gl_mc_ops.find_home(mc, 0), NO_ERROR) << messages_.text();
    // u - p, with p the position without the user zero (0.25 + 0.25).
    EXPECT_FLOAT_EQ(x.userZero, -0.25f);
    // The forward table pointer is cleared by the homing.
    EXPECT_EQ(x.fwdTable, nullptr);
    EXPECT_EQ(x.homeFound, 1);
}

TEST_F(PxxHoming, UpdateHomeStates) {
    sim_->preset("node_id", "3,-1");
    McInfo* mc = ready();
    ASSERT_EQ(gl_mc_ops.find_home(mc, 0), NO_ERROR);
    for (McAxis& a : mc->axes) a.homeFound = 1;
    calls();
    ASSERT_EQ(mc_update_home_states_pxx(mc), NO_ERROR);
    EXPECT_EQ(calls(), "GetHomeState_MWI(0)\nGetHomeState_MWI(1)\nGetHomeState_MWI(2)\nGetHomeState_MWI(4)\n"
                       "GetHomeState_MWI(5)\n");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mc->axes[i].homeFound, i == 0 ? 1 : 0) << i;
    sim_->inject_fault("GetHomeState_MWI", 256, 1);
    EXPECT_EQ(mc_update_home_states_pxx(mc), ERR_MC_COMM);
    // The failing read ends the update at the first axis.
    EXPECT_EQ(count(calls(), "GetHomeState_MWI"), 1);
    EXPECT_TRUE(said("mc_update_home_states_pxx failed: ERR_MC_COMM; \n"));
}

}  // namespace
