// Setting a controller up through the wrapper library: the axis table it
// reports, the conversions of odd reports, and the device table woken by
// the library's events.
#include <cfloat>
#include <cmath>
#include <functional>

#include "motion/mc_backend.h"
#include "motion/mc_pxx.h"
#include "pxx_fixture.h"

namespace {

using PxxSetup = PxxTest;

// The calls that read one labelled axis, then the error read that ends it.
std::string axis_reads(int axis) {
    std::string out;
    for (const char* name : {"GetLabel_MWI", "GetNodeId_MWI", "GetPitch_MWI", "GetHomeType_MWI", "GetTravelZero_MWI",
                             "GetTravelMin_MWI", "GetTravelMax_MWI", "GetAcceleration_MWI", "GetVelocity_MWI"}) {
        out += std::string(name) + "(" + std::to_string(axis) + ")\n";
    }
    return out + "GetError_MWI()\n";
}

TEST_F(PxxSetup, SetupReadsTheAxisTableFromTheLibraryAndCloses) {
    ASSERT_EQ(setup(), NO_ERROR) << messages_.text();
    McInfo* mc = info();
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(mc->kind, MC_KIND_PXX);
    EXPECT_EQ(gl_mc_ops.get_kind(mc), MC_KIND_PXX);
    EXPECT_EQ(gl_mc_ops.get_axis_count(mc), 6);
    EXPECT_TRUE(dev_is_registered(mc->handle));
    const std::string log = sim_->call_log();
    // Axis 0 is read whole; axis 6 has no label and ends at its error read.
    EXPECT_NE(log.find(axis_reads(0)), std::string::npos) << log;
    EXPECT_NE(log.find("GetLabel_MWI(6)\nGetError_MWI()\nGetLabel_MWI(7)\nGetError_MWI()\n"), std::string::npos) << log;
    const char labels[] = "XYZRPT78";
    for (int i = 0; i < MC_MAX_AXES; ++i) {
        const McAxis& a = mc->axes[i];
        EXPECT_EQ(a.label, labels[i]) << i;
        EXPECT_EQ(a.active != 0, i < 6) << i;
        if (i >= 6) continue;
        EXPECT_EQ(a.steps, 1);
        EXPECT_EQ(a.microsteps, 1);
        EXPECT_EQ(a.velScale, 16);
        EXPECT_EQ(a.limitSwitch, 1);
        EXPECT_EQ(a.pitch, 1000.0f);
        EXPECT_EQ(a.homeType, 1);
        EXPECT_EQ(a.min, -50.0f);
        EXPECT_EQ(a.max, 50.0f);
        EXPECT_EQ(a.motorNum, 11 + i);  // node 10 + i, plus one
        EXPECT_EQ(a.accel, 611);        // 977000000 / (100000 x 16) + 0.5
        EXPECT_EQ(a.velocity, 1311);    // 20000 x 16 x 32768 / 8000000 + 0.5
        EXPECT_EQ(a.mode, MC_MODE_RELATIVE);
        EXPECT_EQ(a.joyOn, 1);  // mc_init enabled every joystick
    }
    EXPECT_EQ(mc->joyMask, 0x3F);
    EXPECT_EQ(mc->z_axis, 2);
    EXPECT_EQ(sys_.motion.zSupportsExternalClosedLoop, 1);
    EXPECT_EQ(mc->pollMs, 5);
    // No configuration file is read: the library's own answers stand.
    EXPECT_NE(log.find("EnableJoystick_MWI()\n"), std::string::npos);

    const intptr_t handle = mc->handle;
    ASSERT_EQ(mc_close(&sys_, mc), NO_ERROR);
    EXPECT_EQ(mc->handle, MC_HANDLE_CLOSED);
    EXPECT_FALSE(dev_is_registered(handle));
    EXPECT_TRUE(calls().ends_with("CloseComm_MWI(0x4D5749)\nCloseMotionWrapperInterface_MWI()\n"));
    EXPECT_EQ(gl_mc_ops.get_kind(mc), MC_KIND_NONE);
}

// One case of the axis table: presets for axis `axis`, and what the table
// then holds.
struct TableCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> presets;
    int axis;
    std::function<void(const McInfo&)> check;
};

TEST_F(PxxSetup, AxisTableCases) {
    const auto accel = [](int16_t want) { return [want](const McInfo& m) { EXPECT_EQ(m.axes[1].accel, want); }; };
    const auto velocity = [](int16_t want) { return [want](const McInfo& m) { EXPECT_EQ(m.axes[1].velocity, want); }; };
    const TableCase cases[] = {
        {"label fails", {{"label", "1,"}}, 1,
         [](const McInfo& m) {
             EXPECT_EQ(m.axes[1].label, '2');
             EXPECT_EQ(m.axes[1].active, 0);
             EXPECT_EQ(m.y_axis, MC_AXIS_NOT_FOUND);
         }},
        {"node -1", {{"node_id", "1,-1"}}, 1,
         [](const McInfo& m) {
             EXPECT_EQ(m.axes[1].motorNum, -1);
             EXPECT_EQ(m.axes[1].active, 1);
         }},
        {"node 0", {{"node_id", "1,0"}}, 1, [](const McInfo& m) { EXPECT_EQ(m.axes[1].motorNum, 1); }},
        // Set-up turns the 'a' axis's reports off.
        {"label a on axis 5", {{"label", "5,a"}}, 5,
         [](const McInfo& m) {
             EXPECT_EQ(m.a2_axis, 5);
             EXPECT_EQ(m.t_axis, MC_AXIS_NOT_FOUND);
             EXPECT_EQ(m.axes[5].posReportOn, 0);
             EXPECT_EQ(m.axes[0].posReportOn, 1);
         }},
        {"pitch and travel", {{"pitch", "1,2.5"}, {"travel", "1,1,-3,4"}}, 1,
         [](const McInfo& m) {
             EXPECT_EQ(m.axes[1].pitch, 2.5f);
             EXPECT_EQ(m.axes[1].zero, 1.0f);
             EXPECT_EQ(m.axes[1].min, -3.0f);
             EXPECT_EQ(m.axes[1].max, 4.0f);
         }},
        {"huge pitch", {{"pitch", "1,1e300"}, {"travel", "1,0,-1e300,nan"}}, 1,
         [](const McInfo& m) {
             EXPECT_EQ(m.axes[1].pitch, FLT_MAX);
             EXPECT_EQ(m.axes[1].min, -FLT_MAX);
             EXPECT_TRUE(std::isnan(m.axes[1].max));
         }},
        {"home type", {{"home_type", "1,7"}}, 1, [](const McInfo& m) { EXPECT_EQ(m.axes[1].homeType, 7); }},
        {"acceleration 0", {{"accel", "1,0"}}, 1, accel(32767)},
        {"acceleration -0", {{"accel", "1,-0"}}, 1, accel(1)},
        {"acceleration negative", {{"accel", "1,-5"}}, 1, accel(1)},
        {"acceleration nan", {{"accel", "1,nan"}}, 1, accel(32767)},
        {"acceleration huge", {{"accel", "1,1e300"}}, 1, accel(1)},
        {"acceleration inf", {{"accel", "1,inf"}}, 1, accel(1)},
        {"acceleration tiny", {{"accel", "1,1e-300"}}, 1, accel(32767)},
        // 65637 would keep 101 in its low 16 bits: clamped, not cut.
        {"acceleration beyond 16 bits", {{"accel", "1,930.3"}}, 1, accel(32767)},
        {"acceleration 32767", {{"accel", "1,1863.5"}}, 1, accel(32767)},
        {"acceleration 32759", {{"accel", "1,1864"}}, 1, accel(32759)},
        {"acceleration 1 field", {{"accel", "1,30000000"}}, 1, accel(2)},
        {"velocity 0", {{"velocity", "1,0"}}, 1, velocity(1)},
        {"velocity negative", {{"velocity", "1,-5"}}, 1, velocity(1)},
        {"velocity nan", {{"velocity", "1,nan"}}, 1, velocity(1)},
        {"velocity huge", {{"velocity", "1,1e300"}}, 1, velocity(16383)},
        // 65536 would keep 0 in its low 16 bits: clamped, not cut.
        {"velocity beyond 16 bits", {{"velocity", "1,1000000"}}, 1, velocity(16383)},
        {"velocity 16383", {{"velocity", "1,249984"}}, 1, velocity(16383)},
        {"velocity 16382", {{"velocity", "1,249970"}}, 1, velocity(16382)},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        sb_release(&sys_);
        sim_->reset();
        for (const auto& [key, value] : c.presets) ASSERT_TRUE(sim_->preset(key, value)) << key << " " << value;
        ASSERT_EQ(setup(), NO_ERROR) << messages_.text();
        c.check(*info());
        messages_.clear();
    }
}

// mc_init reads the home state of every active axis, and the library's
// home state takes axes 0..5 only.
TEST_F(PxxSetup, ALabelledAxisBeyondFiveFailsTheSetup) {
    sim_->preset("label", "6,a");
    EXPECT_EQ(setup(), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(info(), nullptr);
}

TEST_F(PxxSetup, KillSwitchAtInitFailsTheSetup) {
    sim_->preset("controller_error", "21");
    EXPECT_EQ(setup(), ERR_MC_KILL_SWITCH);
    EXPECT_EQ(info(), nullptr);
    EXPECT_TRUE(said("mc_setup failed: ERR_MC_KILL_SWITCH\n")) << messages_.text();
}

TEST_F(PxxSetup, AutoHomedAxesHomeAtSetup) {
    sim_->preset("home_type", "0,5");
    ASSERT_EQ(setup(), NO_ERROR) << messages_.text();
    EXPECT_EQ(info()->axes[0].homeFound, 1);
    EXPECT_NE(sim_->call_log().find("FindHome_MWI(0)\n"), std::string::npos);
}

// The device table's polling thread asks HasEvent_MWI and wakes a waiting
// reader when the library holds an event.
TEST_F(PxxSetup, TheDeviceTableIsWokenByTheLibrarysEvents) {
    McInfo* mc = ready();
    dev_info_t found{};
    EXPECT_EQ(dev_data_read(DEV_TYPE_MOTION, &found, false), DEV_NOTHING_FOUND);
    ASSERT_TRUE(sim_->preset("event", "3"));
    EXPECT_EQ(dev_data_read(DEV_TYPE_MOTION, &found, true), DEV_TYPE_MOTION);
    EXPECT_EQ(found.handle, mc->handle);
    int32_t kind = -1;
    int32_t key = -1;
    EXPECT_EQ(gl_mc_ops.get_event(mc, &kind, &key), NO_ERROR);
    EXPECT_EQ(kind, MC_EVENT_RESET);
    EXPECT_EQ(dev_data_read(DEV_TYPE_MOTION, &found, false), DEV_NOTHING_FOUND);
}

TEST(PxxBackendList, TheWrapperBackendIsBuiltIn) {
    const McBackend* b = mc_builtin_backend(MC_KIND_PXX);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->ops, nullptr);
    EXPECT_EQ(b->has_event, mc_has_event_pxx);
    EXPECT_NE(b->read_axes, nullptr);
}

}  // namespace
