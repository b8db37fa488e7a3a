// mc_init: the sequence of controller calls and every failure it reports.
#include "errors/err_codes.h"
#include "model_fixture.h"

namespace {

using McInit = McModelTest;

// The calls a serial initialisation makes with the fixture's three-axis file, in order: open the
// port, read the controller's error, then joystick, configuration and revision checks, then one
// home-state read and one mode setting per configured axis (0, 1, 2 only), and last the
// closed-loop query for axis 2, the Z axis.
const Calls kSerialInit = {
    "open_comm /dev/ttyS0 0", "get_error 9", "enable_joy 8", "get_config", "get_revision", "disable_fkey",
    "disable_pos_report", "home_state 0", "home_state 1", "home_state 2", "set_mode 0 0", "set_mode 1 0",
    "set_mode 2 0", "get_supports_external_closed_loop 2",
};

TEST_F(McInit, SerialControllerSequence) {
    sys_.motionCtrlInfo = mc_alloc_info();
    // Only axis 1 reads as homed, so the copy of each axis's home state into axes[].homeFound can
    // be seen.
    fake().homeState[1] = 1;
    ASSERT_EQ(mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0), NO_ERROR) << messages_.text();
    EXPECT_EQ(fake().take(), kSerialInit);
    const McInfo* info = sys_.motionCtrlInfo;
    EXPECT_EQ(info->kind, MC_KIND_NOVA);
    EXPECT_EQ(info->handle, 4242);
    EXPECT_TRUE(dev_is_registered(info->handle));
    EXPECT_EQ(info->fwMajor, 2);
    EXPECT_EQ(info->fwMinor, 3);
    EXPECT_EQ(info->pollMs, 5);
    EXPECT_EQ(info->x_axis, 0);
    EXPECT_EQ(info->y_axis, 1);
    EXPECT_EQ(info->z_axis, 2);
    EXPECT_EQ(info->t_axis, 5);  // axes keep their default labels
    EXPECT_EQ(info->a_axis, MC_AXIS_NOT_FOUND);
    EXPECT_EQ(info->axes[1].homeFound, 1);
    EXPECT_EQ(info->axes[0].mode, MC_MODE_RELATIVE);
    EXPECT_EQ(info->axes[0].rawPos, MC_RAW_POS_NA);
    EXPECT_EQ(info->joyStackIndex, -1);
    EXPECT_EQ(sys_.motion.zSupportsExternalClosedLoop, 1);
    EXPECT_EQ(messages_.text(), "");
}

// The device name "PMAC0" selects the PMAC kind; firmware 0.4 is below the 0.5 the home-state read
// needs, so no home_state call is made at all.
TEST_F(McInit, PmacPollsSlowerAndOldFirmwareSkipsHomeStates) {
    sys_.motionCtrlInfo = mc_alloc_info();
    fake().fwMajor = 0;
    fake().fwMinor = 4;  // PMAC needs 0.5 to read home states
    ASSERT_EQ(mc_init(&sys_, config_path_.c_str(), "PMAC0", 0, 0), NO_ERROR);
    const Calls calls = fake().take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "home_state 0"), 0);
    EXPECT_EQ(sys_.motionCtrlInfo->pollMs, 60);
}

TEST_F(McInit, WrapperLibraryReadsItsAxesAndSkipsTheConfigurationCheck) {
    sys_.motionCtrlInfo = mc_alloc_info();
    // The first argument goes to open_comm unchanged with the flag 1, and the axis table is read
    // from the library instead of the file; the expected list has neither get_config nor
    // get_revision.
    ASSERT_EQ(mc_init(&sys_, "stage.xml", "phasorixX", 1, 0), NO_ERROR);
    const Calls expected = {"open_comm stage.xml 1", "read_axis_table", "get_error 9", "enable_joy 8",
                            "disable_fkey", "disable_pos_report", "home_state 0", "home_state 1",
                            "home_state 2", "set_mode 0 0", "set_mode 1 0", "set_mode 2 0",
                            "get_supports_external_closed_loop 2"};
    EXPECT_EQ(fake().take(), expected);
    EXPECT_EQ(sys_.motionCtrlInfo->kind, MC_KIND_PXX);
}

TEST_F(McInit, FunctionKeyLabelsAreSentAfterASuccess) {
    // Labels given before the initialisation are sent only as its last call, once every other step
    // has succeeded.
    mc_set_fkey_labels("STOP  HOME");
    init_serial();
    // Initialising an open controller again closes it first.
    ASSERT_EQ(mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0), NO_ERROR);
    const Calls calls = fake().take();
    EXPECT_EQ(calls.front(), "close_comm");
    EXPECT_EQ(calls.back(), "fkey_label STOP  HOME");
    // Re-initialising registers the handle once: a single removal leaves it unregistered.
    ASSERT_TRUE(dev_is_registered(4242));
    dev_remove_device(4242);
    EXPECT_FALSE(dev_is_registered(4242));  // one entry only
}

// Each failing step: its error, the failure line, and a closed controller
// without a device-table entry.
TEST_F(McInit, EachFailureClosesTheController) {
    struct Case {
        const char* slot;
        int32_t err;
    };
    // The fake fails by slot name, so "home_state" fails on the first axis read and "set_mode" on
    // the first mode setting.
    const Case cases[] = {{"get_error", ERR_MC_COMM},          {"enable_joy", ERR_MC_JOYSTICK_ENABLE},
                          {"get_config", ERR_MC_RECV_TIMEOUT}, {"get_revision", ERR_MC_NAK},
                          {"disable_fkey", ERR_MC_MISC},       {"disable_pos_report", ERR_MC_MISC},
                          {"home_state", ERR_MC_RECV_FAILED},  {"set_mode", ERR_MC_SEND_FAILED},
                          {"get_supports_external_closed_loop", ERR_MC_COMM}};
    for (const Case& c : cases) {
        // Each case starts from a fresh fake: no failures left from the previous case and no
        // recorded calls.
        fake_reset();
        fake().fail[c.slot] = c.err;
        // Allocated on the first pass only; later passes re-initialise the record the previous
        // failure left, so each failure must leave it closed and reusable.
        sys_.motionCtrlInfo = sys_.motionCtrlInfo != nullptr ? sys_.motionCtrlInfo : mc_alloc_info();
        messages_.clear();
        EXPECT_EQ(mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0), c.err) << c.slot;
        EXPECT_NE(messages_.text().find(std::string("mc_init failed: ") + err_name(c.err) + "\n"), std::string::npos)
            << c.slot;
        EXPECT_EQ(fake().take().back(), "close_comm") << c.slot;
        EXPECT_FALSE(dev_is_registered(4242)) << c.slot;
        EXPECT_EQ(sys_.motionCtrlInfo->handle, MC_HANDLE_CLOSED) << c.slot;
        EXPECT_EQ(sys_.motionCtrlInfo->kind, MC_KIND_NONE) << c.slot;
        // The global operations table is back to its reset entries, not just the record.
        EXPECT_EQ(gl_mc_ops.get_kind(sys_.motionCtrlInfo), MC_KIND_NONE) << c.slot;
    }
}

TEST_F(McInit, KillSwitchStopsTheInitialisation) {
    sys_.motionCtrlInfo = mc_alloc_info();
    // A controller error of 21 from "get_error 9" stops the initialisation with the kill-switch
    // error and leaves the record in the emergency-stop state.
    fake().controllerError = 21;
    EXPECT_EQ(mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0), ERR_MC_KILL_SWITCH);
    EXPECT_EQ(sys_.motionCtrlInfo->state, MC_STATE_ESTOP);
}

TEST_F(McInit, ControllerMustRunTheConfigurationRead) {
    sys_.motionCtrlInfo = mc_alloc_info();
    // The file's "CONFIG bench 1 2" names the configuration; a controller reporting "other" fails
    // on the name.
    fake().configName = "other";
    EXPECT_EQ(mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0), ERR_MC_CONFIG);
    EXPECT_EQ(messages_.text(), "file name\nmc_init failed: ERR_MC_CONFIG\n");
    fake_reset();
    // Version 1.9 against the file's 1.2 fails on the number instead.
    fake().configMinor = 9;
    messages_.clear();
    EXPECT_EQ(mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0), ERR_MC_CONFIG);
    EXPECT_EQ(messages_.text(), "vers number\nmc_init failed: ERR_MC_CONFIG\n");
}

TEST_F(McInit, BadConfigurationFileOpensNothing) {
    sys_.motionCtrlInfo = mc_alloc_info();
    testing_support::write_file(config_path_, "AXIS 0\nHOME_TYPE 9\n");
    // The file is read before the port is opened, so a rejected file opens nothing.
    EXPECT_EQ(mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0), ERR_MC_CONFIG);
    const Calls calls = fake().take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "open_comm /dev/ttyS0 0"), 0);
}

// The closed-loop set-up runs for the closed-loop axis (end to end against
// the CAN simulator in ccl_init_test.cpp); off CAN its first interferometer
// read fails, and so does the initialisation.
TEST_F(McInit, ClosedLoopAxesNeedTheirInterferometer) {
    // The line is appended after the last AXIS block of the stage file.
    testing_support::write_file(config_path_, std::string(kStageConfig) + "CAN_CLOSED_LOOP 1\n");
    sys_.motionCtrlInfo = mc_alloc_info();
    // The closed-loop set-up's error is returned unchanged, and both it and mc_init print their
    // failure lines.
    EXPECT_EQ(mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0), ERR_WRONG_INSTR_BOARD);
    EXPECT_NE(messages_.text().find("mc_ccl_init failed: ERR_WRONG_INSTR_BOARD\nmc_init failed: ERR_WRONG_INSTR_BOARD\n"),
              std::string::npos)
        << messages_.text();
}

TEST_F(McInit, CloseRemovesTheControllerAndRestoresTheResetEntries) {
    McInfo* info = init_serial();
    ASSERT_EQ(mc_close(&sys_, info), NO_ERROR);
    EXPECT_FALSE(dev_is_registered(4242));
    EXPECT_EQ(info->kind, MC_KIND_NONE);
    EXPECT_EQ(info->handle, MC_HANDLE_CLOSED);
    // 8 rather than the fake's axisCount of 6 shows the call no longer reaches the fake.
    EXPECT_EQ(gl_mc_ops.get_axis_count(info), 8);
}

// Emptying a slot with an open controller closes it and frees its record
// (with its correction tables and stacks: AddressSanitizer reports a leak).
TEST_F(McInit, ReleasingTheSlotClosesTheControllerAndFreesItsRecord) {
    McInfo* info = init_serial();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(dev_is_registered(4242));
    // Releasing the slot must both close the port (one close_comm) and null the slot's pointer.
    sb_release(&sys_);
    EXPECT_EQ(sys_.motionCtrlInfo, nullptr);
    EXPECT_FALSE(dev_is_registered(4242));
    EXPECT_EQ(fake().take(), Calls{"close_comm"});
}

}  // namespace
