// Kind 6, the Z axis encoder, over the motion tests' scripted backend: the
// find-home only for home type 5, a failing find-home, no controller, no Z
// axis, a failing get_ipos, and the count through the axis's conversion in
// millimetres.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "motion/fake_backend.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "stand_in_row.h"
#include "support/test_support.h"

namespace {

using Lines = std::vector<std::string>;
using Calls = std::vector<std::string>;

// The Z axis sits at index 2 of the controller's axes, with X at index 0.
constexpr int32_t kZ = 2;
// Steps 200 × pitch 5 × microsteps 10 = 10000, the counts for one inch on the axis set up below.
constexpr int32_t kCountsPerInch = 200 * 5 * 10;

class ZEncoder : public ::testing::Test {
protected:
    // The scripted backend is installed in gl_mc_ops before anything can call the controller.
    // mc_find_axes runs after the labels are set, so it finds Z at index 2.
    void SetUp() override {
        fake_reset();
        gl_mc_ops = fake_ops();
        sb_resetCal(&si_);
        si_.posInstrType = PI_KIND_ZENCODER;
        McInfo* mc = mc_alloc_info();
        ASSERT_NE(mc, nullptr);
        mc->axes[0].label = 'X';
        McAxis& z = mc->axes[kZ];
        z.label = 'Z';
        z.active = 1;
        z.steps = 200;
        z.pitch = 5.0F;
        z.microsteps = 10;
        z.homeType = MC_HOME_TYPE_AUTO;
        mc_find_axes(mc);
        si_.motionCtrlInfo = mc;
    }
    // Undone in reverse: controller info freed and unhooked, calibration released, backend
    // unregistered.
    void TearDown() override {
        mc_free_info(si_.motionCtrlInfo);
        si_.motionCtrlInfo = nullptr;
        sb_release(&si_);
        fake_unregister();
    }
    McInfo& mc() { return *si_.motionCtrlInfo; }
    std::vector<std::string> lines() { return take_lines(messages_); }

    SystemInfo si_{};
    testing_support::CaptureMessages messages_;
};

TEST_F(ZEncoder, HomesOnlyForHomeType5AndZeroesAtStart) {
    fake().ipos[kZ] = kCountsPerInch;
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR) << messages_.text();
    // Only home type MC_HOME_TYPE_AUTO homes before reading the start count.
    EXPECT_EQ(fake().take(), (Calls{"find_home 2", "get_ipos 2"}));
    // 10000 counts at the start is one inch, and that reading becomes the zero offset.
    EXPECT_DOUBLE_EQ(si_.posInstr.piZeroOffset, 25.4) << "one inch in millimetres";
    EXPECT_EQ(si_.posInstr.piPosition, 0.0);

    // 15000 counts is 1.5 inches, 38.1 mm. Minus the 25.4 mm zero that leaves 12.7 mm, reported in
    // micrometres as 12700.
    fake().ipos[kZ] = kCountsPerInch * 3 / 2;
    double value = 0.0;
    ASSERT_EQ(pi_dmiCtrl_readPos(&si_, PI_UNIT_MICROMETRE, &value), NO_ERROR);
    EXPECT_NEAR(value, 12700.0, 1e-9);
    EXPECT_EQ(fake().take(), Calls{"get_ipos 2"});

    // Re-running init with each other home type reads the start count without homing.
    for (int16_t type : {0, 1, 4, 6}) {
        mc().axes[kZ].homeType = type;
        ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
        EXPECT_EQ(fake().take(), Calls{"get_ipos 2"}) << "home type " << type << " needs no homing";
    }
    EXPECT_EQ(lines(), Lines{});
}

TEST_F(ZEncoder, FailingFindHome) {
    // find_home fails, so init stops before get_ipos and maps the error to ERR_POS_INSTR_INIT.
    fake().fail["find_home"] = ERR_MC_CANT_FIND_HOME;
    si_.posInstr.piReady = 0;
    EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, 0), ERR_POS_INSTR_INIT);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl::initZEncoder - Error calling mc_find_home: ERR_MC_CANT_FIND_HOME",
                              "pi_dmiCtrl_initDmi: ERR_POS_INSTR_INIT"}));
    EXPECT_EQ(fake().take(), Calls{"find_home 2"});
    EXPECT_EQ(si_.posInstr.piReady, 0);
}

TEST_F(ZEncoder, FailingGetIpos) {
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    si_.posInstr.piPosition = 1.5;
    fake().fail["get_ipos"] = ERR_MC_COMM;
    // Unlike init, update passes the backend's own error through unchanged.
    EXPECT_EQ(pi_dmiCtrl_update(&si_), ERR_MC_COMM);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl::readPosZEncoder - Error calling mc_get_ipos: ERR_MC_COMM",
                              "pi_dmiCtrl_readPos: ERR_MC_COMM"}));
    // A failed read keeps the last position.
    EXPECT_EQ(si_.posInstr.piPosition, 1.5);
}

TEST_F(ZEncoder, NoControllerOrNoZAxis) {
    // The controller pointer is saved so TearDown can still free it.
    McInfo* mc = si_.motionCtrlInfo;
    si_.motionCtrlInfo = nullptr;
    EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, 0), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl::initZEncoder - No active motion controller",
                              "pi_dmiCtrl_initDmi: ERR_MC_NOT_AVAIL"}));
    EXPECT_EQ(pi_dmiCtrl_update(&si_), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl::readPosZEncoder - No active motion controller",
                              "pi_dmiCtrl_readPos: ERR_MC_NOT_AVAIL"}));
    si_.motionCtrlInfo = mc;

    // Relabelling and re-finding the axes leaves the controller with no Z.
    mc->axes[kZ].label = 'Y';
    mc_find_axes(mc);
    EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, 0), ERR_MC_NO_ACTIVE_ZENCODER);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl::initZEncoder - No Z axis", "pi_dmiCtrl_initDmi: ERR_MC_NO_ACTIVE_ZENCODER"}));
    EXPECT_EQ(pi_dmiCtrl_update(&si_), ERR_MC_NO_ACTIVE_ZENCODER);
    EXPECT_EQ(lines(), (Lines{"pi_dmiCtrl::readPosZEncoder - No Z axis", "pi_dmiCtrl_readPos: ERR_MC_NO_ACTIVE_ZENCODER"}));
    // Neither missing controller nor missing axis ever reaches the backend.
    EXPECT_TRUE(fake().take().empty());
    EXPECT_EQ(si_.posInstr.piReady, 0);
}

}  // namespace
