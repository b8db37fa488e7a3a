// kelm-virtual's scan of the lines naming the stage's and the light's serial
// devices, and of a motion controller configuration's name. Without ports
// the copy is the file; with them it names every device's port and needs
// the same devices. The configuration name is one word, never empty.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "sim/virtual/device_lines.h"

namespace {

bool same_devices(const kelm::virt::DeviceLines& a, const kelm::virt::DeviceLines& b) {
    return a.serialMotion == b.serialMotion && a.readout == b.readout && a.lightVariant == b.lightVariant;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    using namespace kelm::virt;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DeviceLines lines = device_lines(text);
    expect(with_device_ports(text, {}) == text, "no ports: the copy is the file");
    DevicePorts ports;
    if (lines.serialMotion) ports.motion = "/tmp/kelm-virtual-fuzz/motion";
    if (lines.readout != PositionReadout::none) ports.readout = "/tmp/kelm-virtual-fuzz/readout";
    if (lines.lightVariant != 0) ports.light = "/tmp/kelm-virtual-fuzz/light";
    const std::string copy = with_device_ports(text, ports);
    for (const std::string* port : {&ports.motion, &ports.readout, &ports.light})
        expect(port->empty() || copy.find(*port) != std::string::npos, "every port given is in the copy");
    expect(same_devices(lines, device_lines(copy)), "the copy needs the same devices");

    const MotionConfigName config = motion_config_name(text);
    expect(!config.name.empty() && config.name.find_first_of(" \t\r\n#") == std::string::npos,
           "the configuration name is one word");
    return 0;
}
