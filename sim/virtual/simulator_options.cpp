/*
 * Turns kelm-virtual's fault and log options into settings, then into effects.
 * take_simulator_option fills a SimulatorOptions from the command line. prepare_simulator_options
 * makes the log folder and appends the grabber fault to the scenario file. device_option_arguments
 * turns the settings into arguments placed ahead of the kind for kelm-sim-device. The options must
 * be taken before the other two calls, which only read them.
 */
#include "sim/virtual/simulator_options.h"

#include <filesystem>
#include <fstream>

namespace kelm::virt {

namespace {

namespace fs = std::filesystem;

// The board fault as kelm-sim-device takes it, which checks it: "mid-ramp"
// is the board's silence from the first ramp start on.
std::string board_fault(std::string_view kind) {
    // Any other kind passes through unchanged, so "silent-after=3" reaches the board simulator as
    // is, and an empty kind stays empty.
    return kind == "mid-ramp" ? std::string("silent-from=RAMP_START") : std::string(kind);
}

}  // namespace

int take_simulator_option(int argc, char** argv, int& i, SimulatorOptions& options) {
    const std::string_view option = argv[i];
    // Any other option returns 0 without moving i, so the caller can try its own options on it.
    if (option != "--board-fault" && option != "--grabber-fault" && option != "--logs") return 0;
    // An option with no value after it counts as a bad value: -1, and i is not moved.
    if (i + 1 >= argc) return -1;
    const std::string_view value = argv[++i];
    if (option == "--board-fault") {
        options.boardFault = board_fault(value);
        // The value is stored before it is judged; an empty one leaves boardFault empty, so no
        // fault is passed on.
        return value.empty() ? -1 : 1;
    }
    if (option == "--grabber-fault") {
        // Only "timeout" is known; any other value clears grabberTimeout and gives -1.
        options.grabberTimeout = value == "timeout";
        return options.grabberTimeout ? 1 : -1;
    }
    std::error_code ec;
    // A relative folder is made absolute against the current directory, e.g. "logs/../out" from
    // /home/u gives /home/u/out.
    options.logFolder = fs::absolute(value, ec).lexically_normal().string();
    return !value.empty() && !ec ? 1 : -1;
}

std::vector<std::string> device_option_arguments(const SimulatorOptions& options, std::string_view kind) {
    std::vector<std::string> arguments;
    if (kind != "board") return arguments;
    // Only the board kind gets these arguments; its calls are logged to board.log in the folder.
    if (!options.logFolder.empty()) arguments.insert(arguments.end(), {"--log", options.logFolder + "/board.log"});
    if (!options.boardFault.empty()) arguments.insert(arguments.end(), {"--fault", options.boardFault});
    return arguments;
}

bool prepare_simulator_options(const SimulatorOptions& options, const std::string& folder, std::string& error) {
    std::error_code ec;
    // create_directories returns false without an error for a folder that already exists, so only
    // a set ec fails.
    if (!options.logFolder.empty() && !fs::create_directories(options.logFolder, ec) && ec) {
        error = "cannot make the log folder " + options.logFolder + ": " + ec.message();
        return false;
    }
    if (!options.grabberTimeout) return true;
    // Appended to the instrument's own set-up; alone it keeps the default one.
    const std::string scenario = folder + "/grabber.txt";
    // Append mode keeps any scenario lines the instrument already has and makes the file when it
    // is missing.
    std::ofstream out(scenario, std::ios::binary | std::ios::app);
    out << "\n# kelm-virtual --grabber-fault timeout: grabbed frames are never ready\ngrab_ready_after -1\n";
    out.close();
    if (!out) error = "cannot write " + scenario;
    return static_cast<bool>(out);
}

}  // namespace kelm::virt
