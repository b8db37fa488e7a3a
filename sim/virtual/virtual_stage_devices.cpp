// The serial devices of a virtual instrument's stage and light: the serial
// motion controller, a position readout on its own port and the light
// instrument, each a kelm-sim-device process like the board's.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/virtual/device_lines.h"
#include "sim/virtual/virtual_instrument.h"

namespace kelm::virt {

namespace {

namespace fs = std::filesystem;

// The motion controller configuration the file names, as the library finds
// it: a relative name in the configuration folder, the instrument's folder.
MotionConfigName configuration_of(const std::string& folder, const std::string& file) {
    const fs::path path = fs::path(file).is_absolute() ? fs::path(file) : fs::path(folder) / file;
    std::ifstream in(path, std::ios::binary);
    // A file that is not there gives the defaults; the application's
    // set-up then finds it missing, as it would on the hardware.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return motion_config_name(text);
}

// The kelm-sim-device kind of a position readout and its name in messages.
struct ReadoutKind {
    PositionReadout readout;
    const char* kind;
    const char* name;
};
constexpr ReadoutKind kReadouts[] = {
    {PositionReadout::vex, "vex", "VEX interferometer simulator"},
    {PositionReadout::heid, "heid", "Heidenhain readout simulator"},
    {PositionReadout::metronics, "metronics", "Metronics readout simulator"},
};

}  // namespace

bool VirtualInstrument::start_stage_devices(const VirtualLayout& layout, const std::string& text, DevicePorts& ports,
                                            std::string& error) {
    const DeviceLines lines = device_lines(text);
    if (lines.serialMotion) {
        // The controller reports the configuration the set-up checks for.
        const MotionConfigName config = configuration_of(folder_, lines.motionConfig);
        if (!start_device(layout, "serial motion controller simulator",
                          {"nova", config.name, std::to_string(config.major), std::to_string(config.minor)},
                          ports.motion, error))
            return false;
        ports_.emplace_back("MOTION", ports.motion);
    }
    for (const ReadoutKind& r : kReadouts) {
        if (r.readout != lines.readout) continue;
        if (!start_device(layout, r.name, {r.kind}, ports.readout, error)) return false;
        ports_.emplace_back("POSINSTR", ports.readout);
    }
    if (lines.lightVariant != 0) {
        const std::string variant = std::to_string(lines.lightVariant);
        if (!start_device(layout, "light instrument simulator (variant " + variant + ")", {"light", variant},
                          ports.light, error))
            return false;
        ports_.emplace_back("LIGHT", ports.light);
    }
    return true;
}

}  // namespace kelm::virt
