// The few settings of a calibration file that decide which simulators a
// virtual instrument runs, and its copy with their ports put in. Read with
// this program's own small scanner, never the library's reader: the
// settings it looks at are single lines of blank-separated words, with '#'
// starting a comment and keywords in any case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelm::virt {

// What the simulators need to know of the instrument.
struct InstrumentNeeds {
    int32_t board = 0;            // the Version line's board type; 0 without one
    bool waveMonitor = false;     // a wmComm line
    bool tempController = false;  // a TempSensor line naming a controller and its port
};

// The needs of the calibration text `text`; a board type this scanner does
// not know gives a message in `error` and nothing.
std::optional<InstrumentNeeds> instrument_needs(std::string_view text, std::string& error);

// The serial ports of the simulators; an empty one leaves its line as it is.
struct InstrumentPorts {
    std::string board;
    std::string waveMonitor;
    std::string tempController;
};

// `text` with the port of each simulator in its line: the InstrComm word,
// the wmComm word, the TempSensor port word. Other lines are kept byte for
// byte. A serial board's file without InstrComm gets one.
std::string with_ports(std::string_view text, const InstrumentPorts& ports);

}  // namespace kelm::virt
