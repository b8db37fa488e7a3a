// Smart Z homing with a kind-1 position instrument: the Z user zero is the
// negated reading of the interferometer board in inches, read over a
// pseudo-terminal from the board simulator on the line clock, while the
// controller is the motion tests' scripted backend.
#include <gtest/gtest.h>

#include "errors/err_codes.h"
#include "motion/commands/mc_commands.h"
#include "motion/fake_backend.h"
#include "motion/mc_model.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/pi_units.h"
#include "seriallink/board_fixture.h"
#include "sim/board/board_corvel.h"
#include "support/test_support.h"

namespace {

constexpr int32_t kZ = 2;

class SmartZHomeBoard : public ::testing::Test, public board_test::BoardFixture {
protected:
    SmartZHomeBoard() : BoardFixture(3), script(sim) {}
    void SetUp() override {
        open();
        si->posInstrType = PI_KIND_CORVEL;
        si->posInstr.piWaveCode = 25;
        si->posInstr.piIndex = 1.0;
        si->encodedRadiusScale.flag = 1;
        si->systemType = 4;  // z_home
        fake_reset();
        gl_mc_ops = fake_ops();
        McInfo* mc = mc_alloc_info();
        ASSERT_NE(mc, nullptr);
        mc->kind = MC_KIND_NOVA;
        mc->fwMajor = 3;
        McAxis& z = mc->axes[kZ];
        z.label = 'Z';
        z.active = 1;
        z.homeType = MC_HOME_TYPE_AUTO;
        z.homeFound = 1;
        mc_find_axes(mc);
        si->motionCtrlInfo = mc;
    }
    void TearDown() override {
        mc_free_info(si->motionCtrlInfo);
        si->motionCtrlInfo = nullptr;
        close();
        fake_unregister();
    }

    kelm::sim::CorvelScript script;
    testing_support::CaptureMessages messages;
};

TEST_F(SmartZHomeBoard, TheZUserZeroIsTheNegatedReadingInInches) {
    McInfo* mc = si->motionCtrlInfo;
    ASSERT_EQ(pi_dmiCtrl_initDmi(si, 0), NO_ERROR) << messages.text();
    kelm::sim::CorvelReading r;
    r.count = 100000;
    r.status[0] = 1;
    script.push(r);
    ASSERT_EQ(mc_smart_z_home(si, mc), NO_ERROR) << messages.text();
    EXPECT_EQ(fake().take(), std::vector<std::string>{"z_home -1"});
    EXPECT_EQ(script.reads(), 1u);
    const double inches = pi_dmiCtrl_toUnit(si, PI_UNIT_INCH);
    ASSERT_GT(inches, 0.0);
    EXPECT_FLOAT_EQ(mc->axes[kZ].userZero, static_cast<float>(-inches));
    EXPECT_EQ(mc->axes[kZ].userZeroSet, 1);

    // A failing read is the result, and the zero stays.
    r.status[1] = 1;
    r.count = 100010;
    script.push(r);
    mc->axes[kZ].userZero = 0.5f;
    EXPECT_EQ(mc_smart_z_home(si, mc), ERR_POS_INSTR_READ);
    EXPECT_EQ(mc->axes[kZ].userZero, 0.5f);
}

}  // namespace
