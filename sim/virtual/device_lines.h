// The calibration lines that name the serial devices of an instrument's
// stage and light beside its board: the serial motion controller
// (MotionCtrl), a position readout on a port of its own (PosInstr) and the
// light instrument (LLC Instr), and their copy with the simulators' ports
// put in. The motion wrapper library and the PMAC, named by MotionCtrl too,
// and the position instruments read through a board, a library or CAN are
// simulated inside the application and need no port here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelm::virt {

// The position readouts on a serial port of their own.
enum class PositionReadout { none, vex, heid, metronics };

struct DeviceLines {
    bool serialMotion = false;      // MotionCtrl's device word names a port
    std::string motionConfig;       // MotionCtrl's configuration file, as the line names it
    PositionReadout readout = PositionReadout::none;
    int32_t lightVariant = 0;       // LLC Instr DD100MC: 1, DD100MC_B: 2; 0 without one
};

// The devices the calibration text `text` names.
DeviceLines device_lines(std::string_view text);

// The devices' ports; an empty one leaves its line as it is.
struct DevicePorts {
    std::string motion;
    std::string readout;
    std::string light;
};

// `text` with each port in its line: MotionCtrl's device word, PosInstr's
// first word, LLC Instr's settings word (added when missing). Other lines
// are kept byte for byte.
std::string with_device_ports(std::string_view text, const DevicePorts& ports);

// The name and version a motion controller configuration file gives its
// configuration (its CONFIG line, read only after the first AXIS line and
// before the blank line that ends the definitions), which the controller
// must report back; the configuration's defaults without one.
struct MotionConfigName {
    std::string name = "default";
    uint16_t major = 0;
    uint16_t minor = 0;
};
MotionConfigName motion_config_name(std::string_view text);

}  // namespace kelm::virt
