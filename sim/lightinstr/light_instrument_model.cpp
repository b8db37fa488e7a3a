/*
 * Parses the bytes sent to the simulated light instrument into commands and builds each reply.
 * receive buffers the bytes in pending_ and calls take_command until no whole command remains.
 * take_command records each command in the state and passes it to answer, which takes the next
 * queued fault and hands the reply, named by its command, to the output.
 */
#include "sim/lightinstr/light_instrument_model.h"

#include <cstdlib>

namespace kelm::sim {

namespace {

constexpr char k_end[] = "\r\n";

std::string line(const std::string& text) { return text + k_end; }

}  // namespace

void LightInstrumentModel::receive(std::span<const uint8_t> bytes, DeviceOutput& out) {
    pending_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // An "S" without its line end stays in pending_ until a later receive brings the rest.
    while (take_command(out)) {
    }
}

bool LightInstrumentModel::take_command(DeviceOutput& out) {
    if (pending_.empty()) return false;
    const char first = pending_.front();
    if (first == '\r' || first == '\n') {
        pending_.erase(0, 1);
        ++state_.bareLineEnds;
        return true;
    }
    std::string command(1, first);
    if (first == 'S') {
        const size_t end = pending_.find_first_of("\r\n");
        if (end == std::string::npos) return false;
        command = pending_.substr(0, end);
        // Only one line-end character is removed, so after "S5\r\n" the '\n' is counted as a bare
        // line end.
        pending_.erase(0, end + 1);
    } else {
        // Any other character is a one-character command, whether it is known or not.
        pending_.erase(0, 1);
    }
    state_.commands.push_back(command);
    answer(command, out);
    return true;
}

void LightInstrumentModel::answer(const std::string& command, DeviceOutput& out) {
    LightInstrumentState& s = state_;
    const bool v1 = s.variant == 1;
    LightFault fault = LightFault::none;
    // Every command uses up a fault, even one that then gets no reply.
    if (!s.faults.empty()) {
        fault = s.faults.front();
        s.faults.erase(s.faults.begin());
    }
    std::string data;
    if (command == "F") {
        if (!s.knowsF) return;
        data = "Ver:" + std::to_string(s.version);
    } else if (command == "H") {
        data = v1 ? "Pos:0" : s.homeAnswer;
    } else if (command.starts_with('S')) {
        // "S100" gives 100, and an "S" with no digits gives 0.
        s.level = std::atoi(command.c_str() + 1);
        data = "Level:" + std::to_string(s.level);
    } else if (!(v1 && command == "D")) {
        return;  // not a command of this variant
    }
    if (fault == LightFault::silence) return;

    std::string echo = command;
    if (fault == LightFault::wrong_echo) echo += "X";
    if (fault == LightFault::other_first_char) echo.front() = '?';
    if (fault == LightFault::no_colon) data = "Level " + std::to_string(s.level);
    // "Level:" plus 114 zeros makes 120 characters.
    if (fault == LightFault::overlong) data = "Level:" + std::string(114, '0');

    std::string reply = fault == LightFault::stray_after_end ? echo + "\rZ\r\n" : line(echo);
    if (!v1 && s.emptyLineAfterEcho) reply += k_end;
    if (v1 && command == "D") {
        reply += line("Ready");
    } else {
        reply += fault == LightFault::cr_without_lf ? data + "\rX\r\n" : line(data);
        if (v1) reply += line("OK");
    }
    out.reply(command, std::move(reply));
}

}  // namespace kelm::sim
