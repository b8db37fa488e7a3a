// What kelm-virtual's command line asks of the simulators beyond a healthy
// instrument: a fault of the board or of the frame grabber, and the call
// logs kept where the user wants them.
//
//   --board-fault mid-ramp           the board stops answering at the first
//                                    ramp start (silent-from=RAMP_START)
//   --board-fault silent-from=NAME   ... at the first NAME command
//   --board-fault silent-after=N     ... after answering N commands
//                                    (the board simulator checks the kind:
//                                    one it does not know stops the start)
//   --grabber-fault timeout          the grabber's grabbed frames never
//                                    become ready: every grab times out
//   --logs FOLDER                    the simulators' call logs (board.log)
//                                    in FOLDER, made if needed
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelm::virt {

struct SimulatorOptions {
    std::string boardFault;  // as kelm-sim-device's --fault takes it; empty for none
    bool grabberTimeout = false;
    std::string logFolder;  // absolute; empty for no logs
};

// Takes the option at argv[i] (and its value, moving i on) when it is one of
// these. Returns 1 when taken, 0 when it is not one of them, -1 for a bad
// value.
int take_simulator_option(int argc, char** argv, int& i, SimulatorOptions& options);

// What kelm-sim-device takes ahead of the device `kind` ("board").
std::vector<std::string> device_option_arguments(const SimulatorOptions& options, std::string_view kind);

// Makes the log folder, and adds the grabber fault to the scenario file
// `folder`/grabber.txt (made when the instrument has none, so the default
// set-up stays). False with a message in `error`.
bool prepare_simulator_options(const SimulatorOptions& options, const std::string& folder, std::string& error);

}  // namespace kelm::virt
