// kelm-virtual's scan of a calibration file: the simulators an instrument
// needs, the identity its board holds, and the copy with their ports put
// in. Without ports the copy is the file; with them it names every port
// given and needs the same simulators with the same identity. The identity
// is always presets the board simulator takes: NAME=bytes, each 0 to 255.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "sim/virtual/instrument_file.h"

namespace {

bool same_needs(const kelm::virt::InstrumentNeeds& a, const kelm::virt::InstrumentNeeds& b) {
    return a.board == b.board && a.waveMonitor == b.waveMonitor && a.tempController == b.tempController &&
           kelm::virt::board_identity_values(a) == kelm::virt::board_identity_values(b);
}

// "NAME=b,b,...", each b a number 0 to 255.
bool preset(std::string_view value) {
    const std::size_t equals = value.find('=');
    if (equals == 0 || equals == std::string_view::npos || equals + 1 == value.size()) return false;
    int number = -1;
    for (char c : value.substr(equals + 1)) {
        if (c == ',') {
            if (number < 0) return false;
            number = -1;
        } else if (c >= '0' && c <= '9') {
            number = (number < 0 ? 0 : number * 10) + (c - '0');
            if (number > 255) return false;
        } else {
            return false;
        }
    }
    return number >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    using namespace kelm::virt;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto needs = instrument_needs(text, error);
    expect(needs.has_value() == error.empty(), "a message exactly when the file is refused");
    expect(with_ports(text, {}) == text, "no ports: the copy is the file");
    if (!needs) return 0;
    for (const std::string& value : board_identity_values(*needs))
        expect(preset(value), "the identity is presets the board simulator takes");
    InstrumentPorts ports;
    ports.board = "/tmp/kelm-virtual-fuzz/board";
    if (needs->waveMonitor) ports.waveMonitor = "/tmp/kelm-virtual-fuzz/wavemon";
    if (needs->tempController) ports.tempController = "/tmp/kelm-virtual-fuzz/temp";
    const std::string copy = with_ports(text, ports);
    for (const std::string* port : {&ports.board, &ports.waveMonitor, &ports.tempController})
        expect(port->empty() || copy.find(*port) != std::string::npos, "every port given is in the copy");
    std::string again;
    const auto copied = instrument_needs(copy, again);
    expect(copied.has_value() && same_needs(*needs, *copied), "the copy needs the same simulators");
    return 0;
}
