// kelm-sim-device: one serial device simulator on a pseudo-terminal, as a
// process of its own, for kelm-virtual to start beside an application.
//
//   kelm-sim-device [--log FILE] [--fault KIND] board <type> [NAME=byte,byte...]... [--monitor-ramps]
//                   [--world-state <path>] | board5 | wavemon | tempctl
//   kelm-sim-device <a stage or light device: sim/virtual/stage_device_kinds.h>
//
// A board's NAME=bytes arguments preset the values it answers with
// ("SW_VERSION=21", "EE_SERIAL=0,0,18,103"); its call log and faults are
// device_options.h's; --monitor-ramps makes it the board of a wave-monitor
// instrument, whose monitor plays the ramps (any slot starts); with
// --world-state it keeps the simulated world's state file at <path>
// (sim/board/board_world.h).
// board5 is the bus board of board type 5, served on a socket
// (sim/virtual/board5_device.h); its "path" is the folder of the socket.
// Prints the device's path on a line of its own once it answers, then runs
// until SIGTERM, SIGINT or SIGHUP, or until its parent ends. The device's
// name lives in TMPDIR, which its parent points into a folder of its own.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/board/board_llc.h"
#include "sim/board/board_simulator.h"
#include "sim/board/board_world.h"
#include "sim/serial/model_simulator.h"
#include "sim/tempsensor/temp_controller_model.h"
#include "sim/virtual/board5_device.h"
#include "sim/virtual/device_options.h"
#include "sim/virtual/stage_device_kinds.h"
#include "sim/wavemon/wave_monitor_model.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kelm-sim-device [--log FILE] [--fault KIND] board <type> [NAME=byte,byte...]... "
                 "[--monitor-ramps] [--world-state <path>] | board5 | wavemon | tempctl\n"
                 "       kelm-sim-device %s\n",
                 kelm::virt::kStageDeviceUsage);
    return 2;
}

// The simulator and the path it answers on, whatever its kind.
struct Device {
    std::unique_ptr<kelm::sim::BoardSimulator> board;
    // The board's light controller: a level set reads back, and settles at once.
    std::unique_ptr<kelm::sim::LlcScript> llc;
    std::unique_ptr<kelm::sim::BoardWorld> world;
    std::unique_ptr<kelm::sim::ModelSimulator<kelm::sim::WaveMonitorModel>> wavemon;
    std::unique_ptr<kelm::sim::ModelSimulator<kelm::sim::TempControllerModel>> tempctl;
    std::unique_ptr<kelm::virt::SerialDevice> stage;  // the stage's and the light's devices
    std::unique_ptr<kelm::virt::Board5Device> board5;

    const std::string& path() const {
        if (board) return board->device_path();
        if (board5) return board5->folder();
        if (wavemon) return wavemon->device_path();
        if (stage) return stage->path();
        return tempctl->device_path();
    }
};

// A decimal number within `low` and `high`.
bool parse_number(std::string_view text, long low, long high, long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// "NAME=1,2,3" as a name and its bytes.
bool parse_preset(std::string_view text, std::string& name, std::vector<uint8_t>& bytes) {
    const std::size_t equals = text.find('=');
    if (equals == 0 || equals == std::string_view::npos) return false;
    name = std::string(text.substr(0, equals));
    std::string_view rest = text.substr(equals + 1);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        long byte = 0;
        if (!parse_number(rest.substr(0, comma), 0, 255, byte)) return false;
        bytes.push_back(static_cast<uint8_t>(byte));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return !bytes.empty();
}

// The board of `argv[2]` with the presets that follow it, and the world's
// state file it keeps (`world_state`, empty for none); null for bad arguments.
std::unique_ptr<kelm::sim::BoardSimulator> make_board(int argc, char** argv, std::string& world_state) {
    long type = 0;
    if (argc < 3 || !parse_number(argv[2], 0, 9, type)) return nullptr;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> presets;
    bool monitor_ramps = false;
    for (int i = 3; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--monitor-ramps") {
            monitor_ramps = true;
            continue;
        }
        if (std::string_view(argv[i]) == "--world-state") {
            if (++i == argc || *argv[i] == '\0') return nullptr;
            world_state = argv[i];
            continue;
        }
        auto& [name, bytes] = presets.emplace_back();
        if (!parse_preset(argv[i], name, bytes)) return nullptr;
    }
    auto board = std::make_unique<kelm::sim::BoardSimulator>(static_cast<int32_t>(type));
    board->with_state([&](kelm::sim::BoardState& state) {
        for (auto& [name, bytes] : presets) state.set_value(name, std::move(bytes));
        state.monitorPlaysRamps = monitor_ramps;
    });
    return board;
}

}  // namespace

int main(int argc, char** argv) {
    kelm::sim::DeviceOptions options;
    const int first = kelm::sim::take_device_options(argc, argv, options);
    if (first < 0) return usage();
    // From here on argv[1] is the kind, as without options.
    argc -= first - 1;
    argv += first - 1;
    if (argc < 2) return usage();
    const std::string_view kind = argv[1];
    // Blocked before the simulator's thread starts, so that only the wait
    // below takes them.
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    // A parent killed outright cannot stop its simulators: the system does.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1) return 1;

    Device device;
    try {
        if (kind == "board") {
            std::string world_state;
            device.board = make_board(argc, argv, world_state);
            if (!device.board) return usage();
            device.llc = std::make_unique<kelm::sim::LlcScript>(*device.board);
            if (!world_state.empty()) device.world = std::make_unique<kelm::sim::BoardWorld>(*device.board, world_state);
            if (std::string error; !kelm::sim::apply_board_options(options, *device.board, error)) {
                std::fprintf(stderr, "kelm-sim-device: %s\n", error.c_str());
                return 2;
            }
        } else if (kind == "board5" && argc == 2 && options.logFile.empty() && options.fault.empty()) {
            device.board5 = std::make_unique<kelm::virt::Board5Device>();
        } else if (kind == "wavemon" && argc == 2) {
            device.wavemon = std::make_unique<kelm::sim::ModelSimulator<kelm::sim::WaveMonitorModel>>();
        } else if (kind == "tempctl" && argc == 2) {
            device.tempctl = std::make_unique<kelm::sim::ModelSimulator<kelm::sim::TempControllerModel>>();
        } else if (kelm::virt::stage_device_kind(kind)) {
            device.stage = kelm::virt::make_stage_device(std::span<char* const>(argv + 1, argv + argc));
            if (!device.stage) return usage();
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelm-sim-device: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", device.path().c_str());
    std::fflush(stdout);
    int signal = 0;
    while (sigwait(&ending, &signal) != 0) {
    }
    return 0;  // the simulator's destructor removes the device's name
}
