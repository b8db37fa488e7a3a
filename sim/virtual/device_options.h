// What kelm-sim-device takes before the device's kind: a call log and a
// board fault.
//
//   --log FILE                 writes each request the board receives, in
//                              order, as a line of FILE (made afresh)
//   --fault silent-from=NAME   the board stops answering at the first NAME
//                              request ("RAMP_START") and stays silent
//   --fault silent-after=N     the board answers N more requests, then
//                              stays silent
#pragma once

#include <string>

#include "sim/board/board_simulator.h"

namespace kelm::sim {

struct DeviceOptions {
    std::string logFile;
    std::string fault;  // "silent-from=NAME" or "silent-after=N"; empty for none
};

// Takes the options off the front of argv[1..]; the index of the first
// argument that is not one, or -1 for a bad option.
int take_device_options(int argc, char** argv, DeviceOptions& options);

// Applies the options to `board` (its model keeps the log open). False
// with a message in `error` for a fault it does not know or a log that
// cannot be made.
bool apply_board_options(const DeviceOptions& options, BoardSimulator& board, std::string& error);

// A request as its log line: the command's name (its code for an unknown
// one) and its parameter bytes ("RAMP_START 0"); a refused request is
// marked "(refused)", a ramp block's points are counted.
std::string board_log_line(const BoardRequest& request);

}  // namespace kelm::sim
