// mc_setup: the MotionCtrl words, the configuration folder, the homing and
// focus-zero rules, and the clean-up of a failed set-up.
#include "errors/err_codes.h"
#include "model_fixture.h"
#include "util/dirs.h"

namespace {

// Runs mc_setup against the fake controller and checks what it sends, what it prints and what it
// leaves in sys_. The fixture points MotionCtrl word 0 at the fixture's stage configuration and
// word 1 at a serial device. mc_setup then reads the configuration, opens the controller, homes
// the axes that need it, sets the Z focus zero and stores the record in sys_.motionCtrlInfo. Each
// failure path must close the controller, drop its device entry and leave motionCtrlInfo null.
class McSetup : public McModelTest {
protected:
    void SetUp() override {
        McModelTest::SetUp();
        sys_.motionCtrl[0].set(config_path_);
        sys_.motionCtrl[1].set("/dev/ttyS0");
    }
};

// The focus zero reads the Z position (axis 2) once.
int focus_zero_reads(const Calls& calls) { return static_cast<int>(std::count(calls.begin(), calls.end(), "get_ipos 2")); }

// Keeps only the homing and position-report calls, in order, so other traffic does not affect the
// comparisons.
Calls homing_calls(const Calls& calls) {
    Calls out;
    for (const std::string& c : calls) {
        if (c.starts_with("find_home") || c.starts_with("axis_pos_report")) out.push_back(c);
    }
    return out;
}

TEST_F(McSetup, MissingWordsAreRefused) {
    // Without a device word, set-up stops before anything is allocated: the record pointer stays
    // null.
    sys_.motionCtrl[1].clear();
    EXPECT_EQ(mc_setup(&sys_, 0), ERR_INVALID_PARAM);
    EXPECT_EQ(messages_.text(),
              "Missing motion controller config file or device file specification\nmc_setup failed: ERR_INVALID_PARAM\n");
    EXPECT_EQ(sys_.motionCtrlInfo, nullptr);
}

TEST_F(McSetup, RelativeNamesComeFromTheConfigurationFolder) {
    // The cached folder paths are dropped after the environment change so TQ_CONFIG_DIR is read
    // again. They are dropped again at the end so later tests do not inherit this folder.
    testing_support::ScopedEnv config_dir("TQ_CONFIG_DIR", dir_.path().c_str());
    kelm::reset_dirs_for_test();
    sys_.motionCtrl[0].set("stage.cfg");
    EXPECT_EQ(mc_setup(&sys_, 0), NO_ERROR) << messages_.text();
    // The relative name "stage.cfg" resolves to the fixture's config_path_, which lies in that
    // folder.
    EXPECT_EQ(messages_.text(), "Initializing motion controller\n\tConfig file: " + config_path_ +
                                    "\n\tDevice file: /dev/ttyS0\n");
    sys_.motionCtrl[0].set("absent.cfg");
    messages_.clear();
    // A relative name missing from the folder is refused before any controller call, and the
    // message uses the name as written.
    EXPECT_EQ(mc_setup(&sys_, 0), ERR_CANT_READ_FILE);
    EXPECT_EQ(messages_.text(),
              "Cannot access motion controller config file absent.cfg\nmc_setup failed: ERR_CANT_READ_FILE\n");
    EXPECT_EQ(sys_.motionCtrlInfo, nullptr);
    kelm::reset_dirs_for_test();
}

TEST_F(McSetup, AutoHomedAxesHomeAndZGetsItsFocusZero) {
    sys_.zAxisCal = 2.0f;
    fake().ipos[2] = 8128;  // 0.1 in at 400 steps x 8 microsteps x 25.4 revolutions per inch
    ASSERT_EQ(mc_setup(&sys_, 0), NO_ERROR) << messages_.text();
    const Calls calls = fake().take();
    EXPECT_EQ(homing_calls(calls), Calls{"find_home 2"});
    EXPECT_EQ(focus_zero_reads(calls), 1);
    const McInfo* info = sys_.motionCtrlInfo;
    // zAxisCal divides the Z pitch: 50.8 / 2.0 = 25.4. X keeps its configured 5.0.
    EXPECT_FLOAT_EQ(info->axes[2].pitch, 50.8f / 2.0f);
    EXPECT_FLOAT_EQ(info->axes[0].pitch, 5.0f);
    // The focus zero is set directly: the homed Z reads 0 from here on.
    EXPECT_FLOAT_EQ(info->axes[2].userZero, 0.1f);
    EXPECT_EQ(info->axes[2].userZeroSet, 1);
    EXPECT_EQ(info->joyStackIndex, -1) << "the joystick mask pushed for the reading is popped";
}

TEST_F(McSetup, AHomedAxisIsNotHomedAgain) {
    // Marking Z as already homed skips find_home, but the focus zero is still read.
    fake().homeState[2] = 1;
    ASSERT_EQ(mc_setup(&sys_, 0), NO_ERROR);
    const Calls calls = fake().take();
    EXPECT_EQ(homing_calls(calls), Calls{});
    EXPECT_EQ(focus_zero_reads(calls), 1);
}

TEST_F(McSetup, FocusDrivesThatHomeThemselvesKeepZ) {
    PifocInfo pifoc{};
    pifoc.id = 51000;
    sys_.pifocInfo = &pifoc;
    // This focus drive and system type together skip both Z homing and the focus-zero reading.
    sys_.systemType = 6;
    ASSERT_EQ(mc_setup(&sys_, 0), NO_ERROR);
    const Calls calls = fake().take();
    EXPECT_EQ(homing_calls(calls), Calls{});
    EXPECT_EQ(focus_zero_reads(calls), 0);
    // Another system type homes Z whatever its focus drive.
    sys_.systemType = 8;
    ASSERT_EQ(mc_setup(&sys_, 0), NO_ERROR);
    EXPECT_EQ(homing_calls(fake().take()), Calls{"find_home 2"});
    // pifoc is a local, so the pointer is cleared before the test ends.
    sys_.pifocInfo = nullptr;
}

TEST_F(McSetup, AuxiliaryAxesStopTheirPositionReports) {
    // Axes 6 and 7 are defined after the stage's own axes; each gets its position report switched
    // off, after Z is homed.
    testing_support::write_file(config_path_, std::string(kStageConfig) + "AXIS 6\nNAME a\nAXIS 7\nNAME b\n");
    ASSERT_EQ(mc_setup(&sys_, 0), NO_ERROR);
    EXPECT_EQ(homing_calls(fake().take()), (Calls{"find_home 2", "axis_pos_report 6 0", "axis_pos_report 7 0"}));
}

TEST_F(McSetup, ASecondSetUpClosesTheFirstController) {
    ASSERT_EQ(mc_setup(&sys_, 0), NO_ERROR);
    McInfo* first = sys_.motionCtrlInfo;
    fake().take();
    ASSERT_EQ(mc_setup(&sys_, 0), NO_ERROR);
    // The second set-up keeps the same record and starts by closing the controller the first one
    // opened.
    EXPECT_EQ(sys_.motionCtrlInfo, first);
    EXPECT_EQ(fake().take().front(), "close_comm");
}

// A failure after the controller was opened closes it, removes its device
// entry and releases the record (AddressSanitizer sees any later use).
TEST_F(McSetup, FailureAfterOpeningReleasesEverything) {
    fake().fail["find_home"] = ERR_MC_CANT_FIND_HOME;
    EXPECT_EQ(mc_setup(&sys_, 0), ERR_MC_CANT_FIND_HOME);
    EXPECT_EQ(sys_.motionCtrlInfo, nullptr);
    // Device 4242 is the entry the fixture's set-up registers; it must be gone after the failure.
    EXPECT_FALSE(dev_is_registered(4242));
    const Calls calls = fake().take();
    EXPECT_EQ(calls.back(), "close_comm");
    EXPECT_NE(messages_.text().find("mc_setup failed: ERR_MC_CANT_FIND_HOME\n"), std::string::npos);
    // The reset table is back in gl_mc_ops, so even a null record reads as kind none.
    EXPECT_EQ(gl_mc_ops.get_kind(nullptr), MC_KIND_NONE);
}

TEST_F(McSetup, FailureOfTheFocusZeroReleasesEverything) {
    fake().fail["get_ipos"] = ERR_MC_GET_POS;
    EXPECT_EQ(mc_setup(&sys_, 0), ERR_MC_GET_POS);
    // The position-read failure is reported first, then the set-up failure.
    EXPECT_NE(messages_.text().find("mc_get_pos() failed: ERR_MC_GET_POS\nmc_setup failed: ERR_MC_GET_POS\n"),
              std::string::npos);
    EXPECT_EQ(sys_.motionCtrlInfo, nullptr);
    EXPECT_FALSE(dev_is_registered(4242));
}

TEST_F(McSetup, FailureOfInitialisationReleasesTheRecord) {
    fake().fail["open_comm"] = ERR_MC_COMM;
    EXPECT_EQ(mc_setup(&sys_, 0), ERR_MC_COMM);
    // When opening fails, nothing needs closing, but the record is still released.
    EXPECT_EQ(sys_.motionCtrlInfo, nullptr);
    EXPECT_NE(messages_.text().find("mc_init failed: ERR_MC_COMM\nmc_setup failed: ERR_MC_COMM\n"), std::string::npos);
}

}  // namespace
