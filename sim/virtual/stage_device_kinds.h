// kelm-sim-device's kinds for the serial devices of an instrument's stage
// and light: the serial motion controller, the position readouts on ports
// of their own and the light instrument, each its model on the serial
// simulator framework.
//
//   nova <configuration name> <major> <minor>   the serial motion controller
//   vex | heid | metronics                       a position readout
//   light <1|2>                                  the light instrument, its link variant
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kelm::virt {

// A running serial simulator, whatever its model.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    virtual const std::string& path() const = 0;
};

// Whether `kind` is one of these.
bool stage_device_kind(std::string_view kind);

// The device of `arguments` (its kind first); null for bad arguments.
// Throws what the serial simulator throws when it cannot start.
std::unique_ptr<SerialDevice> make_stage_device(std::span<char* const> arguments);

// The usage lines of these kinds.
inline constexpr const char* kStageDeviceUsage =
    "nova <configuration name> <major> <minor> | vex | heid | metronics | light <1|2>";

}  // namespace kelm::virt
