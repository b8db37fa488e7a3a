// kelm-virtual: a whole instrument, simulated, for an application to run
// against without hardware.
//
//   kelm-virtual [options] (--family F | file.cal) [-- command [arguments...]]
//   kelm-virtual --list
//
// Starts the simulators the calibration file's instrument has, in a folder
// of its own with a copy of the file that names their ports, then runs the
// command with the environment an application needs, or without a command
// prints that environment and runs until Ctrl-C (SIGINT, SIGTERM, SIGHUP).
// Either way it then stops every simulator and removes the folder. A
// simulator that ends on its own is reported, the command is stopped, and
// kelm-virtual ends with status 4.
//
// Exit status: the command's (128 + the signal when one ended it); without a
// command 0; 2 a bad command line; 3 the instrument could not be set up; 4 a
// simulator ended.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "sim/virtual/can_fault.h"
#include "sim/virtual/virtual_instrument.h"

namespace {

namespace fs = std::filesystem;
using kelm::virt::VirtualInstrument;

constexpr int kBadCommandLine = 2;
constexpr int kSetUpFailed = 3;
constexpr int kSimulatorEnded = 4;
// How long a command told to stop may take before it is killed.
constexpr int kCommandGraceMs = 5000;

struct Options {
    std::string calFile;
    std::string family;
    bool list = false;
    std::vector<std::string> boardValues;
    kelm::virt::SimulatorOptions simulators;
    std::vector<std::string> canFaults;
    std::vector<std::string> command;
};

int usage() {
    std::fprintf(stderr,
                 "usage: kelm-virtual [--board-value NAME=byte,...]... [--board-fault KIND] [--grabber-fault timeout]\n"
                 "                    [--can-fault KIND]... [--logs FOLDER] (--family F | file.cal) [-- command...]\n"
                 "       --can-fault KIND: bridge-error=N (N resets clear it), bridge-error=never, reset-fails\n"
                 "       kelm-virtual --list\n");
    return kBadCommandLine;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            return !options.command.empty();
        }
        if (const int taken = kelm::virt::take_simulator_option(argc, argv, i, options.simulators); taken != 0) {
            if (taken < 0) return false;
        } else if (a == "--list") {
            options.list = true;
        } else if (a == "--family" && i + 1 < argc) {
            options.family = argv[++i];
        } else if (a == "--board-value" && i + 1 < argc) {
            options.boardValues.emplace_back(argv[++i]);
        } else if (a == "--can-fault" && i + 1 < argc && kelm::virt::can_fault_lines(argv[i + 1])) {
            options.canFaults.emplace_back(argv[++i]);
        } else if (!a.starts_with("-") && options.calFile.empty()) {
            options.calFile = a;
        } else {
            return false;
        }
    }
    return options.list || options.family.empty() != options.calFile.empty();
}

// The installed layout beside the program (bin/ with lib/kelm/sim and
// share/kelm/instruments), else the build tree's.
struct Folders {
    kelm::virt::VirtualLayout layout;
    std::string families;
};

Folders find_folders() {
    const fs::path program = plat::program_path();
    const fs::path bin = program.parent_path();
    Folders f;
    f.layout.deviceProgram = (bin / "kelm-sim-device").string();
    const fs::path installed = bin / KELM_VIRTUAL_INSTALLED_SIM_DIR;
    std::error_code ec;
    if (fs::is_directory(installed, ec)) {
        f.layout.simLibraries = installed.lexically_normal().string();
        f.families = (bin / KELM_VIRTUAL_INSTALLED_FAMILY_DIR).lexically_normal().string();
    } else {
        f.layout.simLibraries = KELM_VIRTUAL_BUILD_SIM_DIR;
        f.families = KELM_VIRTUAL_BUILD_FAMILY_DIR;
    }
    return f;
}

int list_families(const std::string& folder) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".cal") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
    return names.empty() ? kSetUpFailed : 0;
}

// A value quoted for a POSIX shell.
std::string shell_quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out.push_back(c);
        }
    }
    return out + "'";
}

// Reaps every child that has ended. The command's end sets `command_status`;
// a simulator's end is reported and gives true.
bool reap(VirtualInstrument& instrument, pid_t& command, int& command_status) {
    bool simulator_ended = false;
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) return simulator_ended;
        if (pid == command) {
            command = -1;
            command_status = status;
        } else if (const auto* sim = instrument.simulator(pid)) {
            std::fprintf(stderr, "kelm-virtual: the %s (process %d) %s\n", sim->name.c_str(), static_cast<int>(pid),
                         kelm::virt::describe_end(status).c_str());
            instrument.ended(pid);
            simulator_ended = true;
        }
    }
}

// Waits until the command ends, a simulator ends or a stop signal comes.
int supervise(VirtualInstrument& instrument, pid_t command, const sigset_t& waited) {
    int command_status = 0;
    for (;;) {
        siginfo_t info{};
        const int signal = ::sigwaitinfo(&waited, &info);
        if (signal < 0) continue;  // EINTR
        if (signal == SIGCHLD) {
            if (reap(instrument, command, command_status)) {
                if (command > 0) (void)kelm::virt::stop_process(command, kCommandGraceMs);
                return kSimulatorEnded;
            }
            if (command < 0) return kelm::virt::exit_code_of(command_status);
            continue;
        }
        // A stop signal: without a command the instrument ends; with one it
        // is passed on (a terminal's Ctrl-C reaches the command anyway) and
        // the command's end ends the instrument.
        if (command < 0) return 0;
        ::kill(command, signal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    const Folders folders = find_folders();
    if (options.list) return list_families(folders.families);

    // Taken only through sigwaitinfo, from now on and in every simulator's
    // start-up; the children get the original mask back.
    sigset_t waited, original;
    sigemptyset(&waited);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&waited, s);
    ::sigprocmask(SIG_BLOCK, &waited, &original);
    // A reader of the printed environment that goes away must not end the
    // instrument before it has cleaned up.
    ::signal(SIGPIPE, SIG_IGN);

    const std::string cal_file =
        options.family.empty() ? options.calFile : folders.families + "/" + options.family + ".cal";
    if (!options.family.empty() && !fs::is_regular_file(cal_file)) {
        std::fprintf(stderr, "kelm-virtual: no family \"%s\" (kelm-virtual --list names them)\n",
                     options.family.c_str());
        return kSetUpFailed;
    }
    VirtualInstrument instrument;
    instrument.set_options(options.simulators);
    std::string error;
    if (!instrument.start(folders.layout, cal_file, options.boardValues, error)) {
        std::fprintf(stderr, "kelm-virtual: %s\n", error.c_str());
        return kSetUpFailed;
    }
    for (const std::string& fault : options.canFaults) {
        if (!kelm::virt::add_can_fault(instrument.environment(), fault, error)) {
            std::fprintf(stderr, "kelm-virtual: %s\n", error.c_str());
            return kSetUpFailed;
        }
    }
    pid_t command = -1;
    if (options.command.empty()) {
        for (const auto& [name, value] : instrument.environment())
            std::printf("export %s=%s\n", name.c_str(), shell_quoted(value).c_str());
        std::printf("# kelm-virtual: ready; Ctrl-C stops it\n");
        std::fflush(stdout);
    } else {
        for (const auto& [name, value] : instrument.environment()) ::setenv(name.c_str(), value.c_str(), 1);
        command = kelm::virt::start_command(options.command, original);
        if (command < 0) {
            std::fprintf(stderr, "kelm-virtual: cannot start the command\n");
            return kSetUpFailed;
        }
    }
    const int status = supervise(instrument, command, waited);
    instrument.stop();
    return status;
}
