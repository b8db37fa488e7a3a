// kelm-virtual's scan of the lines that name the serial devices of the
// stage and the light, the copy with their ports put in, and the
// configuration name the serial motion controller reports.
#include <gtest/gtest.h>

#include <string>

#include "sim/virtual/device_lines.h"

namespace {

using kelm::virt::device_lines;
using kelm::virt::DevicePorts;
using kelm::virt::motion_config_name;
using kelm::virt::PositionReadout;
using kelm::virt::with_device_ports;

TEST(VirtualDeviceLines, DevicesFromTheMotionPositionAndLightLines) {
    const struct {
        const char* text;
        bool serialMotion;
        const char* motionConfig;
        PositionReadout readout;
        int light;
    } cases[] = {
        {"MotionCtrl motion.cfg COM4\n", true, "motion.cfg", PositionReadout::none, 0},
        {"motionctrl /etc/stage.cfg /dev/ttyS3\r\n", true, "/etc/stage.cfg", PositionReadout::none, 0},
        // The wrapper library and the PMAC are libraries, not ports.
        {"MotionCtrl stage.xml phasorixx\n", false, "stage.xml", PositionReadout::none, 0},
        {"MotionCtrl pmac.cfg PMAC2\n", false, "pmac.cfg", PositionReadout::none, 0},
        {"PosInstr VEX COM5\n", false, "", PositionReadout::vex, 0},
        {"POSINSTR heid COM5 # its port\n", false, "", PositionReadout::heid, 0},
        {"PosInstr Metronics COM5\n", false, "", PositionReadout::metronics, 0},
        // Read through a board, a library or CAN: no port of their own.
        {"PosInstr LCDMI lcdmi0 lcdmi.cfg\nPosInstr StepNet 5 0.001\n", false, "", PositionReadout::none, 0},
        {"LLC Instr DD100MC COM4\n", false, "", PositionReadout::none, 1},
        {"llc instr dd100mc_b COM4\n", false, "", PositionReadout::none, 2},
        {"LLC Instr Antares\nLLC Range 0 4095\n", false, "", PositionReadout::none, 0},
        {"# MotionCtrl motion.cfg COM4\nMotionCtrl motion.cfg\nPosInstr VEX\n", false, "", PositionReadout::none, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto lines = device_lines(c.text);
        EXPECT_EQ(lines.serialMotion, c.serialMotion);
        EXPECT_EQ(lines.motionConfig, c.motionConfig);
        EXPECT_EQ(lines.readout, c.readout);
        EXPECT_EQ(lines.lightVariant, c.light);
    }
}

TEST(VirtualDeviceLines, TheCopyNamesEachPortInItsLine) {
    const DevicePorts ports{"/tmp/v/motion", "/tmp/v/readout", "/tmp/v/light"};
    const struct {
        const char* text;
        const char* copy;
    } cases[] = {
        {"MotionCtrl              motion.cfg  COM4\n", "MotionCtrl              motion.cfg  /tmp/v/motion\n"},
        {"PosInstr  Heid  COM5  # the readout\r\n", "PosInstr  Heid  /tmp/v/readout  # the readout\r\n"},
        {"PosInstr VEX COM5", "PosInstr VEX /tmp/v/readout"},
        {"LLC Instr DD100MC COM4\n", "LLC Instr DD100MC /tmp/v/light\n"},
        {"LLC Instr DD100MC # no port yet\n", "LLC Instr DD100MC  /tmp/v/light # no port yet\n"},
        // Lines of the libraries, and everything else, are kept as they are.
        {"MotionCtrl stage.xml PhasorixX\nPosInstr LCDMI lcdmi0\n", "MotionCtrl stage.xml PhasorixX\nPosInstr LCDMI lcdmi0\n"},
        {"InstrComm COM1\nLLC Instr Antares\n\n", "InstrComm COM1\nLLC Instr Antares\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(with_device_ports(c.text, ports), c.copy);
        EXPECT_EQ(with_device_ports(c.text, {}), c.text);
    }
}

TEST(VirtualDeviceLines, TheMotionConfigurationsNameAndVersion) {
    const struct {
        const char* text;
        const char* name;
        int major;
        int minor;
    } cases[] = {
        {"AXIS 0\nNAME X\nCONFIG bench 1 2\nAXIS 1\n", "bench", 1, 2},
        {"# the stage\n\nAXIS 0\n# a comment\nconfig Bench_2 3 0\n", "Bench_2", 3, 0},
        // Before the first AXIS line and after the blank line it is not read.
        {"CONFIG early 1 1\nAXIS 0\n", "default", 0, 0},
        {"AXIS 0\n  \nCONFIG late 1 1\n", "default", 0, 0},
        // A version that is no 16-bit number is no CONFIG line of the file's.
        {"AXIS 0\nCONFIG big 70000 1\n", "default", 0, 0},
        {"", "default", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto config = motion_config_name(c.text);
        EXPECT_EQ(config.name, c.name);
        EXPECT_EQ(config.major, c.major);
        EXPECT_EQ(config.minor, c.minor);
    }
}

}  // namespace
