// mc_setup end to end on the serial controller: the shipped example
// configuration, the controller simulator on a bound port name, and once
// with a closed-loop Z axis against the CAN bridge simulator.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "ccl_fixture.h"
#include "motion/backends/nova_backend.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "platform/line_clock.h"
#include "sim/motion/nova_controller_model.h"
#include "sim/serial/model_simulator.h"
#include "support/test_support.h"
#include "util/dev_table.h"
#include "util/upcalls.h"

namespace {

using kelm::sim::NovaControllerModel;
using kelm::sim::NovaControllerState;

// Runs mc_setup against a simulated serial controller and checks the result end to end. The
// NovaSetup fixture empties both SystemInfo records, binds the simulator's serial side to the name
// kPort, presets the configuration name and version the controller reports, and writes the example
// configuration into a temporary directory. setup() points motionCtrl[0] at that file and
// motionCtrl[1] at the port, then calls mc_setup for index 0. commands() drains the simulator's
// command log, so each check sees only what was sent since the last drain. NovaClosedLoopSetup
// reuses this, adds a CAN bench and rewrites the configuration so the Z axis is closed through the
// amplifier.
constexpr const char* kPort = "COM7";

// Reads the whole example file into a string. A file that cannot be opened gives an empty string,
// not an error here.
std::string example_config() {
    std::ifstream in(std::string(KELM_EXAMPLES_DIR) + "/motion/serial_stage.cfg");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class NovaSetup : public ::testing::Test {
protected:
    // Both records are released first so every test starts from empty state. The simulator's
    // configuration name must match the file: changing it makes mc_setup fail, as the wrong-name
    // test shows. A zero home delay lets the homing inside setup answer without waiting.
    void SetUp() override {
        // The configuration reader looks at the installation's calibration.
        sb_release(&gl_sys_info[0]);
        gl_sys_info[0].calFilePath.set("cal.test");
        sb_release(&sys_);
        sim_.serial().bind_port_name(kPort);
        sim_.with_state([](NovaControllerState& s) {
            s.configName = "bench_serial";
            s.configMajor = 1;
            s.configMinor = 2;
            s.findHomeDelayMs = 0;
        });
        write_config(example_config());
    }
    void TearDown() override {
        sb_release(&sys_);
        sb_release(&gl_sys_info[0]);
    }
    // Always writes the same file name, so a second call, as in the closed-loop fixture, replaces
    // the file that setup() will read.
    void write_config(const std::string& text) {
        config_ = dir_.file("serial_stage.cfg");
        testing_support::write_file(config_, text);
    }
    // On NO_ERROR, sys_.motionCtrlInfo holds the controller record that the tests read back.
    int32_t setup() {
        sys_.motionCtrl[0].set(config_);
        sys_.motionCtrl[1].set(kPort);
        return mc_setup(&sys_, 0);
    }
    // Copies and clears the log inside one with_state call, so two consecutive calls never return
    // the same command twice.
    std::vector<std::string> commands() {
        std::vector<std::string> out;
        sim_.with_state([&](NovaControllerState& s) {
            out = s.commands;
            s.commands.clear();
        });
        return out;
    }

    plat::ScopedLineClock line_time_;
    kelm::sim::ModelSimulator<NovaControllerModel> sim_;
    testing_support::TempDir dir_;
    testing_support::CaptureMessages messages_;
    std::string config_;
    SystemInfo sys_{};
};

// The expected list is the complete order of commands mc_setup sends. Z (axis 2) is homed by "FH 2
// ", and that homed position then becomes its user zero. The firmware version 2.3 and the 9600
// baud line rate are what the simulator reported and saw.
TEST_F(NovaSetup, TheExampleStageIsSetUpAndZIsHomed) {
    ASSERT_EQ(setup(), NO_ERROR) << messages_.text();
    const McInfo* info = sys_.motionCtrlInfo;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, MC_KIND_NOVA);
    EXPECT_EQ(gl_mc_ops.get_kind(sys_.motionCtrlInfo), MC_KIND_NOVA);
    EXPECT_EQ(info->fwMajor, 2);
    EXPECT_EQ(info->fwMinor, 3);
    EXPECT_EQ(commands(), (std::vector<std::string>{"RE ", "JE 6 ", "RC ", "RR ", "FD ", "PD ", "HS 0 ", "HS 1 ",
                                                     "HS 2 ", "HS 5 ", "MM 0 0 ", "MM 1 0 ", "MM 2 0 ", "MM 5 0 ",
                                                     "JD 2 ", "RS ", "FH 2 ",
                                                     // the focus zero: joystick held, ready, Z read
                                                     "JD 6 ", "RS ", "RP "}));
    EXPECT_EQ(info->axes[2].homeFound, 1);
    EXPECT_EQ(info->axes[2].userZeroSet, 1) << "the homed Z is the focus zero";
    EXPECT_EQ(sim_.serial().line_state().baud, 9600u);
}

// A failed setup keeps no controller record, and it logs a line ending in "file name".
TEST_F(NovaSetup, AWrongConfigurationNameFailsTheSetUp) {
    sim_.with_state([](NovaControllerState& s) { s.configName = "other"; });
    EXPECT_EQ(setup(), ERR_MC_CONFIG);
    EXPECT_EQ(sys_.motionCtrlInfo, nullptr);
    EXPECT_NE(messages_.text().find("file name\n"), std::string::npos) << messages_.text();
}

// Once position reports are enabled, an unsolicited RP line must appear in the device table as a
// motion entry whose context is this controller's record, and get_event then reports it as a
// position report.
TEST_F(NovaSetup, APositionReportWakesTheDeviceTable) {
    ASSERT_EQ(setup(), NO_ERROR) << messages_.text();
    McInfo* info = sys_.motionCtrlInfo;
    ASSERT_EQ(gl_mc_ops.enable_pos_report(info), NO_ERROR);
    sim_.serial().send_unsolicited(NovaControllerModel::line("RP 1 2 3 4 5 6"));
    dev_info_t found{};
    EXPECT_EQ(dev_data_read(DEV_TYPE_MOTION, &found, true), DEV_TYPE_MOTION);
    EXPECT_EQ(found.context, info);
    int32_t kind = 0;
    int32_t key = 0;
    EXPECT_EQ(gl_mc_ops.get_event(info, &kind, &key), NO_ERROR);
    EXPECT_EQ(kind, MC_EVENT_POS_REPORT);
}

// Failures come in a fixed order. An unopenable path fails with ERR_CANT_OPEN_SERIAL in the
// message. A regular file opens, but setting it up as a serial line fails and the handle is closed
// again. Both return ERR_MC_COMM and leave the handle closed.
TEST_F(NovaSetup, OpenFailuresAreCommunicationErrors) {
    McInfo* info = mc_alloc_info();
    info->kind = MC_KIND_NOVA;
    EXPECT_EQ(mc_open_comm_nova(nullptr, info, "/nonexistent/tty", 0), ERR_MC_COMM);
    EXPECT_EQ(info->handle, MC_HANDLE_CLOSED);
    EXPECT_NE(messages_.text().find("mc_open_comm_nova() error opening /nonexistent/tty err=" +
                                    std::to_string(ERR_CANT_OPEN_SERIAL) + "\n"),
              std::string::npos)
        << messages_.text();
    // A file that is no serial line opens, and is closed again.
    messages_.clear();
    EXPECT_EQ(mc_open_comm_nova(nullptr, info, config_.c_str(), 0), ERR_MC_COMM);
    EXPECT_EQ(info->handle, MC_HANDLE_CLOSED);
    EXPECT_NE(messages_.text().find("err=" + std::to_string(ERR_CANT_SET_SERIAL)), std::string::npos)
        << messages_.text();
    // The kind is checked before anything else, so both open and close refuse a PMAC record.
    info->kind = MC_KIND_PMAC;
    EXPECT_EQ(mc_open_comm_nova(nullptr, info, kPort, 0), ERR_MC_WRONG_MC);
    EXPECT_EQ(mc_close_comm_nova(info), ERR_MC_WRONG_MC);
    info->kind = MC_KIND_NOVA;
    ASSERT_EQ(mc_open_comm_nova(nullptr, info, kPort, 0), NO_ERROR);
    // Opening again closes the open port first.
    ASSERT_EQ(mc_open_comm_nova(nullptr, info, kPort, 0), NO_ERROR);
    EXPECT_EQ(mc_close_comm_nova(info), NO_ERROR);
    EXPECT_EQ(info->handle, MC_HANDLE_CLOSED);
    // Closing an already closed handle is still NO_ERROR.
    EXPECT_EQ(mc_close_comm_nova(info), NO_ERROR);
    mc_free_info(info);
}

// The example stage with its Z axis closed through the CAN amplifier.
class NovaClosedLoopSetup : public NovaSetup {
protected:
    // The base SetUp writes the unmodified example first; this fixture then rewrites it with
    // "CAN_CLOSED_LOOP 1" inserted right after the "NAME Z" line, which the example must contain.
    void SetUp() override {
        NovaSetup::SetUp();
        bench_.start();
        sys_.instrBdType = CAN_INSTR_BOARD;
        std::string text = example_config();
        const std::string z = "NAME Z\n";
        text.insert(text.find(z) + z.size(), "CAN_CLOSED_LOOP 1\n");
        write_config(text);
        // The controller already reports Z as homed, so setup has no reason to send "FH 2 ".
        sim_.with_state([](NovaControllerState& s) { s.axes[2].homeFound = 1; });
    }
    // The bench is disarmed before the base teardown releases the system records.
    void TearDown() override {
        bench_.disarm();
        NovaSetup::TearDown();
    }
    CclBench bench_;
};

// Bit 22 of the 32-bit value that the test writes to object 0x1002 of the CAN_NODE_ID_DMI node.
constexpr uint32_t kHomeRequired = 1u << 22;

// Closed loop: setup keeps the controller's homed Z without sending "FH 2 ". Once the DMI node's
// value has kHomeRequired set, mc_home_state_nova reports not found and clears homeFound. The
// found preset of 7 shows that the output really was written.
TEST_F(NovaClosedLoopSetup, ZIsHomedOnlyWhileTheInterferometerAgrees) {
    ASSERT_EQ(setup(), NO_ERROR) << messages_.text();
    McInfo* info = sys_.motionCtrlInfo;
    EXPECT_EQ(info->axes[2].can_closed_loop, 1);
    EXPECT_EQ(info->axes[2].homeFound, 1);
    const std::vector<std::string> sent = commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "FH 2 "), 0);
    uint8_t found = 7;
    bench_.sim_.set_value(CAN_NODE_ID_DMI, 0x1002, 0, kHomeRequired, 4);
    ASSERT_EQ(mc_home_state_nova(info, 2, &found), NO_ERROR);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(info->axes[2].homeFound, 0);
    // An amplifier fault refuses moves and homing of Z.
    ASSERT_EQ(mc_disable_joy_nova(info, MC_ALL_AXES), NO_ERROR);
    // Drains what the joystick disable sent, so the final empty check covers only the two refused
    // calls.
    commands();
    // Node 20's object 0x6041 set to 0x0408 makes move and Z homing fail with
    // ERR_MC_CAN_AMPLIFIER_FAULT before anything goes to the serial controller.
    bench_.sim_.set_value(20, 0x6041, 0, 0x0408, 2);
    EXPECT_EQ(mc_move_nova(info, 2, 0.1f), ERR_MC_CAN_AMPLIFIER_FAULT);
    EXPECT_EQ(mc_z_home_nova(info, 50000), ERR_MC_CAN_AMPLIFIER_FAULT);
    EXPECT_TRUE(commands().empty());
}

}  // namespace
