/*
 * Answers VEX commands from VexState: answer() logs each command and changes or reports the count
 * and status, and number() formats each reply, spending the long and no-digit faults one reply at
 * a time.
 */
#include "sim/posinstr/vex_model.h"

namespace kelm::sim {

std::string VexModel::number(int32_t value) {
    VexState& s = state_;
    std::string text = std::to_string(value);
    if (s.longReplies > 0) {
        --s.longReplies;
        // The reply is left-padded with spaces to 120 characters, so 42 becomes 118 spaces
        // followed by "42". Long replies take precedence over no-digit ones.
        text = std::string(120 - text.size(), ' ') + text;
    } else if (s.noDigitReplies > 0) {
        --s.noDigitReplies;
        text = "ERR";
    }
    return text + (s.crBeforeLf ? "\r\n" : "\n");
}

std::string VexModel::answer(std::string_view line, DeviceOutput&) {
    VexState& s = state_;
    // This drops the last byte, the "\n" terminator.
    const std::string command(line.substr(0, line.size() - 1));
    s.commands.push_back(command);
    if (command == "*RST") s.count = 0;
    // Only bit 0x40 is cleared: 0x340 becomes 0x300.
    if (command == "WR 1,A,#H8") s.status &= ~kVexOverflowBit;
    if (command == "R? 1,M") return number(s.count);
    if (command == "R? 1,G") return number(s.status);
    return {};
}

}  // namespace kelm::sim
