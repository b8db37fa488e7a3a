// One virtual instrument: a private folder with a copy of the calibration
// file, the library search folder of the simulator libraries, and the
// serial simulators the instrument has, each a process of its own. Ending
// it stops the simulators and removes the folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/virtual/child_process.h"
#include "sim/virtual/simulator_options.h"

namespace kelm::virt {

struct DevicePorts;

// Where kelm-virtual finds what it starts.
struct VirtualLayout {
    std::string deviceProgram;  // kelm-sim-device
    std::string simLibraries;   // the simulator libraries (libKelmCANopen.so, ...)
};

class VirtualInstrument {
public:
    VirtualInstrument() = default;
    ~VirtualInstrument();
    VirtualInstrument(const VirtualInstrument&) = delete;
    VirtualInstrument& operator=(const VirtualInstrument&) = delete;

    // Faults and call logs asked for on the command line; before start.
    void set_options(SimulatorOptions options) { options_ = std::move(options); }

    // Makes the folder and starts the simulators of the calibration file
    // `cal_file`; `board_values` ("NAME=bytes") preset the board. False with
    // a message in `error`; what was made is undone by the destructor.
    bool start(const VirtualLayout& layout, const std::string& cal_file,
               const std::vector<std::string>& board_values, std::string& error);

    // The environment an application needs, as name and value.
    std::vector<std::pair<std::string, std::string>> environment() const;

    // The simulator of `pid`, or null.
    const SimulatorProcess* simulator(pid_t pid) const;
    // Forgets a simulator that has ended and been reaped.
    void ended(pid_t pid);
    // Stops every simulator and removes the folder; again, nothing.
    void stop();

private:
    bool start_device(const VirtualLayout& layout, std::string name, std::vector<std::string> arguments,
                      std::string& port, std::string& error);
    // The serial devices of the stage and the light that the calibration
    // text names (virtual_stage_devices.cpp), their ports into `ports`.
    bool start_stage_devices(const VirtualLayout& layout, const std::string& text, DevicePorts& ports,
                             std::string& error);

    SimulatorOptions options_;
    std::string folder_;
    std::string calCopy_;
    std::string libFolder_;
    std::string boardSockets_;  // the bus board's socket folder (board type 5)
    std::string worldFile_;  // the simulated world's, with a board simulator
    std::vector<SimulatorProcess> sims_;
    std::vector<std::pair<std::string, std::string>> ports_;  // variable suffix, port
};

}  // namespace kelm::virt
