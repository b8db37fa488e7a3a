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
#include <vector>

namespace kelm::virt {

// The identity the instrument board's EEPROM holds, as the calibration
// file names it; 0 for what the file leaves out or this scanner does not know.
struct InstrumentIdentity {
    int32_t systemType = 0;  // the system type line's name
    int32_t cameraType = 0;  // Camera Type
    int32_t lightType = 0;   // the Light line's type
    uint32_t serial = 0;     // the system type line's serial number
    uint16_t buildCode = 0;  // its two date numbers, the first times 100 plus the second
};

// What the simulators need to know of the instrument.
struct InstrumentNeeds {
    int32_t board = 0;            // the Version line's board type; 0 without one
    InstrumentIdentity identity;
    bool waveMonitor = false;     // a wmComm line
    bool tempController = false;  // a TempSensor line naming a controller and its port
};

// The needs of the calibration text `text`; a board type this scanner does
// not know gives a message in `error` and nothing.
std::optional<InstrumentNeeds> instrument_needs(std::string_view text, std::string& error);

// The board simulator's presets ("EE_SYSTEM=4", ...) that make its EEPROM
// hold `needs`' identity, so a switch-on's identity check passes.
std::vector<std::string> board_identity_values(const InstrumentNeeds& needs);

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
