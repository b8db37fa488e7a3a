#include "sim/virtual/virtual_instrument.h"

#include "sim/world/world_text.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/board_driver.h"
#include "platform/file.h"
#include "sim/virtual/device_lines.h"
#include "sim/virtual/instrument_file.h"
#include "sim/virtual/runtime_folder.h"
#include "sim/world/world_text.h"

namespace kelm::virt {

namespace {

namespace fs = std::filesystem;

// The serial board types the board simulator plays.
bool serial_board(int32_t board) { return board == 1 || board == 3 || board == 6 || board == 7; }

// A healthy board's supply readings: within every serial board's limits,
// the +200 V one within every family's PZT range. Presets of the file's
// identity and of the command line come later and win.
constexpr std::array<std::string_view, 4> kHealthySupplies = {"ADC_P12=203", "ADC_P15=220", "ADC_N15=14",
                                                              "ADC_P200=185"};

// A simulator given up on at the end gets this long to stop on its own.
constexpr int kStopGraceMs = 5000;

bool read_text(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in) || in.eof();
}

// Links every simulator library of `from` into `to`, so that each instrument
// has a search folder of its own.
bool link_libraries(const std::string& from, const std::string& to, std::string& error) {
    std::error_code ec;
    if (!fs::create_directory(to, ec)) {
        error = "cannot make " + to + ": " + ec.message();
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !name.starts_with("lib") || !name.ends_with(".so")) continue;
        fs::create_symlink(entry.path(), fs::path(to) / name, ec);
        if (ec) break;
    }
    if (ec) error = "cannot link the simulator libraries of " + from + ": " + ec.message();
    return !ec;
}

// The instrument's own files: the folder beside the calibration file named
// as it is without ".cal" (its ramps, its FTP materials file, ...), copied
// into `folder`, whose `ramps/` the library writes to (the PIFOC's
// information file), so a shipped instrument is never changed. Every
// instrument gets a `ramps/`, empty without the companion folder.
bool copy_instrument_files(const std::string& cal_file, const std::string& folder, std::string& error) {
    std::error_code ec;
    const fs::path own = fs::path(cal_file).replace_extension();
    if (fs::is_directory(own, ec)) fs::copy(own, folder, fs::copy_options::recursive, ec);
    if (ec == std::errc::no_such_file_or_directory) ec.clear();  // an instrument without files of its own
    if (!ec) fs::create_directories(fs::path(folder) / "ramps", ec);
    if (ec) error = "cannot copy the instrument's files of " + own.string() + ": " + ec.message();
    return !ec;
}

// The simulated world (sim/world/world_text.h): the board simulator keeps
// its state in `state`, the grabber simulator makes its frames from both.
bool write_world(const std::string& path, const std::string& state, std::string& error) {
    std::ofstream out(path, std::ios::binary);
    out << "# The simulated world of this virtual instrument, read by the frame grabber simulator.\n"
        << kelm::sim::world_text(kelm::sim::WorldSetup{state});
    out.close();
    if (!out) error = "cannot write " + path;
    return static_cast<bool>(out);
}

}  // namespace

VirtualInstrument::~VirtualInstrument() { stop(); }

bool VirtualInstrument::start(const VirtualLayout& layout, const std::string& cal_file,
                              const std::vector<std::string>& board_values, std::string& error) {
    std::string text;
    if (!read_text(cal_file, text)) {
        error = "cannot read " + cal_file;
        return false;
    }
    const auto needs = instrument_needs(text, error);
    if (!needs) {
        error = cal_file + ": " + error;
        return false;
    }
    if (needs->board == 5 && !board_values.empty()) {
        error = "board type 5: its bus board takes no --board-value";
        return false;
    }
    // A fault no simulator would take must not look as if it were injected.
    if (!serial_board(needs->board) && !options_.boardFault.empty()) {
        error = "--board-fault: the instrument has no serial board (board type " + std::to_string(needs->board) + ")";
        return false;
    }
    std::string folder = plat::temp_dir() + "/kelm-virtual-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        error = "cannot make a folder in " + plat::temp_dir();
        return false;
    }
    folder_ = folder;
    libFolder_ = folder_ + "/lib";
    if (!link_libraries(layout.simLibraries, libFolder_, error)) return false;
    if (!copy_instrument_files(cal_file, folder_, error)) return false;
    if (!make_runtime_folder(folder_, error) || !prepare_simulator_options(options_, folder_, error)) return false;

    InstrumentPorts ports;
    if (serial_board(needs->board)) {
        // The file's identity first: a value given on the command line comes later and wins.
        std::vector<std::string> arguments = {"board", std::to_string(needs->board)};
        arguments.insert(arguments.end(), kHealthySupplies.begin(), kHealthySupplies.end());
        const std::vector<std::string> identity = board_identity_values(*needs);
        arguments.insert(arguments.end(), identity.begin(), identity.end());
        arguments.insert(arguments.end(), board_values.begin(), board_values.end());
        // A wave monitor plays the instrument's ramps: its board starts any slot.
        if (needs->waveMonitor) arguments.emplace_back("--monitor-ramps");
        const std::string state = folder_ + "/world-state.txt";
        if (!write_world(folder_ + "/world.txt", state, error)) return false;
        worldFile_ = folder_ + "/world.txt";
        arguments.insert(arguments.end(), {"--world-state", state});
        if (!start_device(layout, "board simulator (board type " + std::to_string(needs->board) + ")", arguments,
                          ports.board, error))
            return false;
        ports_.emplace_back("BOARD", ports.board);
    }
    if (needs->board == 5) {
        // The bus board, served on a socket in a folder that the library is
        // pointed at through the environment.
        if (!start_device(layout, "board simulator (board type 5)", {"board5"}, boardSockets_, error)) return false;
        ports_.emplace_back("BOARD", boardSockets_);
    }
    if (needs->waveMonitor) {
        if (!start_device(layout, "wave monitor simulator", {"wavemon"}, ports.waveMonitor, error)) return false;
        ports_.emplace_back("WAVEMON", ports.waveMonitor);
    }
    if (needs->tempController) {
        if (!start_device(layout, "temperature controller simulator", {"tempctl"}, ports.tempController, error))
            return false;
        ports_.emplace_back("TEMP", ports.tempController);
    }
    DevicePorts device_ports;
    if (!start_stage_devices(layout, text, device_ports, error)) return false;
    calCopy_ = folder_ + "/instrument.cal";
    std::ofstream copy(calCopy_, std::ios::binary);
    copy << with_device_ports(with_ports(text, ports), device_ports);
    copy.close();
    if (!copy) {
        error = "cannot write " + calCopy_;
        return false;
    }
    return true;
}

bool VirtualInstrument::start_device(const VirtualLayout& layout, std::string name,
                                     std::vector<std::string> arguments, std::string& port, std::string& error) {
    const std::vector<std::string> options = device_option_arguments(options_, arguments.front());
    arguments.insert(arguments.begin(), options.begin(), options.end());
    arguments.insert(arguments.begin(), layout.deviceProgram);
    auto sim = start_simulator(std::move(name), arguments, folder_, error);
    if (!sim) return false;
    port = sim->port;
    sims_.push_back(std::move(*sim));
    return true;
}

std::vector<std::pair<std::string, std::string>> VirtualInstrument::environment() const {
    std::vector<std::pair<std::string, std::string>> env = {
        {"KELM_LIB_PATH", libFolder_},
        {"TQ_CONFIG_DIR", folder_},
        {"KELM_VIRTUAL_DIR", folder_},
        {"KELM_VIRTUAL_CAL", calCopy_},
    };
    // The instrument's own frame grabber set-up, where it has one.
    if (const std::string grabber = folder_ + "/grabber.txt"; !folder_.empty() && fs::exists(grabber))
        env.emplace_back("KELM_PXACQ_SCENARIO", grabber);
    // And its CAN bridge's, with the nodes of the family.
    if (const std::string bridge = folder_ + "/can.txt"; !folder_.empty() && fs::exists(bridge))
        env.emplace_back("KELM_CAN_SCENARIO", bridge);
    // A grabber lock of its own (runtime_folder.h).
    if (!folder_.empty()) {
        for (auto& variable : runtime_environment(folder_)) env.push_back(std::move(variable));
    }
    if (!boardSockets_.empty()) env.emplace_back(plat::BOARD_SOCKETS_ENV, boardSockets_);
    if (!worldFile_.empty()) env.emplace_back("KELM_VIRTUAL_WORLD", worldFile_);
    for (const auto& [suffix, port] : ports_) env.emplace_back("KELM_VIRTUAL_" + suffix + "_PORT", port);
    for (std::size_t i = 0; i < sims_.size() && i < ports_.size(); ++i)
        env.emplace_back("KELM_VIRTUAL_" + ports_[i].first + "_PID", std::to_string(sims_[i].pid));
    return env;
}

const SimulatorProcess* VirtualInstrument::simulator(pid_t pid) const {
    for (const SimulatorProcess& sim : sims_) {
        if (sim.pid == pid) return &sim;
    }
    return nullptr;
}

void VirtualInstrument::ended(pid_t pid) {
    for (SimulatorProcess& sim : sims_) {
        if (sim.pid == pid) sim.pid = -1;
    }
}

void VirtualInstrument::stop() {
    for (SimulatorProcess& sim : sims_) {
        if (sim.pid > 0) (void)stop_process(sim.pid, kStopGraceMs);
        sim.pid = -1;
    }
    if (!folder_.empty()) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        folder_.clear();
        worldFile_.clear();
    }
}

}  // namespace kelm::virt
