// A simulated VEX serial interferometer, written from its text protocol:
// commands end with a line feed, answers are a decimal number and a line
// feed.
//   "*CLS"        clears the error queue: logged only (no answer)
//   "*RST"        resets the count to 0 (no answer)
//   "R? 1,M"      the count
//   "R? 1,G"      the status register (0x300 OK; 0x40 overflow, ...)
//   "WR 1,A,#H8"  clears the overflow bit 0x40 (no answer)
// Anything else is ignored. Replies are named for faults by the command
// without its line feed. Faults of its own beside the serial simulator's
// silence: replies longer than the driver's line, replies without digits,
// a carriage return before each line feed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/serial/device_model.h"

namespace kelm::sim {

inline constexpr int32_t kVexOverflowBit = 0x40;

struct VexState {
    int32_t count = 0;
    int32_t status = 0x300;
    std::vector<std::string> commands;  // every command, in order, without its line feed
    uint32_t longReplies = 0;       // the next answers are 120 characters before their line feed
    uint32_t noDigitReplies = 0;    // the next answers are "ERR"
    bool crBeforeLf = false;        // every answer ends "\r\n"
};

class VexModel final : public LineDevice {
public:
    VexModel() : LineDevice("\n") {}
    VexState& state() { return state_; }

private:
    std::string answer(std::string_view line, DeviceOutput& out) override;
    std::string number(int32_t value);
    VexState state_;
};

}  // namespace kelm::sim
