/*
 * Reads kelm-sim-device's leading --log and --fault options, turns the fault text into settings on
 * the board model's faults, and formats each board request as one log line. take_device_options
 * runs first on the raw argv and fills DeviceOptions. apply_board_options runs once the board
 * exists. It applies the fault, and with a log it installs a request hook that writes
 * board_log_line of each request. A bad fault or an unopenable log makes it return false before
 * any hook is installed.
 */
#include "sim/virtual/device_options.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

namespace kelm::sim {

namespace {

// "silent-from=NAME" or "silent-after=N" on the board's faults.
bool set_fault(std::string_view fault, BoardFaults& faults) {
    constexpr std::string_view from = "silent-from=";
    constexpr std::string_view after = "silent-after=";
    // The size check refuses "silent-from=" with no name; that text then fails the "silent-after="
    // test as well, so it is refused.
    if (fault.starts_with(from) && fault.size() > from.size()) {
        faults.silentFrom = std::string(fault.substr(from.size()));
        return true;
    }
    if (!fault.starts_with(after)) return false;
    const std::string_view number = fault.substr(after.size());
    uint32_t count = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    // The whole rest must be one decimal number above zero, so "silent-after=", "silent-after=0"
    // and "silent-after=3x" are all refused.
    if (error != std::errc() || end != number.data() + number.size() || count == 0) return false;
    faults.silentAfter = count;
    return true;
}

}  // namespace

int take_device_options(int argc, char** argv, DeviceOptions& options) {
    // Stops at the first word not starting with "--" and returns its index, or argc once every
    // argument has been taken. "prog --log l.txt board 3" gives 3.
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (!a.starts_with("--")) return i;
        // Checked before the option's name, so any option in last place, known or not, gives -1.
        if (i + 1 >= argc) return -1;
        if (a == "--log") {
            options.logFile = argv[++i];
        } else if (a == "--fault") {
            options.fault = argv[++i];
        } else {
            return -1;
        }
    }
    return i;
}

std::string board_log_line(const BoardRequest& request) {
    // Parameters follow a blank, then commas: base "RAMP_START" with params {1,2} gives
    // "RAMP_START 1,2". An empty base falls back to the numeric code.
    std::string line = request.base.empty() ? std::to_string(request.code) : request.base;
    for (std::size_t i = 0; i < request.params.size(); ++i) {
        line += i == 0 ? ' ' : ',';
        line += std::to_string(request.params[i]);
    }
    if (!request.points.empty()) line += " (" + std::to_string(request.points.size()) + " points)";
    if (!request.valid) line += " (refused)";
    return line;
}

bool apply_board_options(const DeviceOptions& options, BoardSimulator& board, std::string& error) {
    bool known = true;
    // The fault's result leaves the lambda through `known`. With no fault `known` stays true.
    if (!options.fault.empty()) board.with_model([&](BoardModel& m) { known = set_fault(options.fault, m.faults()); });
    if (!known) {
        error = "unknown fault \"" + options.fault + "\"";
        return false;
    }
    if (options.logFile.empty()) return true;
    // Mode "w" truncates, so each run starts the log empty.
    std::FILE* file = std::fopen(options.logFile.c_str(), "w");
    if (file == nullptr) {
        error = "cannot make the log " + options.logFile;
        return false;
    }
    // fclose is the deleter. The hook's captured copy shares ownership, so the file stays open
    // after this function returns and is closed when the last copy goes.
    const std::shared_ptr<std::FILE> log(file, std::fclose);
    // Written through at each line, so a board killed keeps what it had.
    board.with_model([&log](BoardModel& m) {
        m.on_request([file = log](const BoardRequest& request) {
            std::fprintf(file.get(), "%s\n", board_log_line(request).c_str());
            std::fflush(file.get());
        });
    });
    return true;
}

}  // namespace kelm::sim
