// The processes of a virtual instrument: its simulators, each in a process
// group of its own so that a Ctrl-C at the terminal reaches kelm-virtual
// and the application but not them, and the application's command.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kelm::virt {

// A simulator process that printed its device's path.
struct SimulatorProcess {
    std::string name;  // "board simulator (board type 3)"
    pid_t pid = -1;
    std::string port;
};

// Starts `arguments` with TMPDIR set to `folder` and waits for the first
// line it prints; null with a message in `error` when it could not start or
// ended before printing one.
std::optional<SimulatorProcess> start_simulator(std::string name, const std::vector<std::string>& arguments,
                                                const std::string& folder, std::string& error);

// Starts `arguments` (searched on PATH) with the signal mask and handlers
// the program had before kelm-virtual blocked them; -1 when fork failed. A
// program that cannot be executed ends with status 127.
pid_t start_command(const std::vector<std::string>& arguments, const sigset_t& original_mask);

// How a process ended, as shells tell it: 0..255, or 128 + the signal.
int exit_code_of(int status);
// "exited with status 3", "killed by signal 9 (Killed)".
std::string describe_end(int status);

// Sends SIGTERM and waits for the process; SIGKILL when it has not ended
// after `grace_ms`. Signals other than SIGCHLD stay pending meanwhile. The
// wait status.
int stop_process(pid_t pid, int grace_ms);

}  // namespace kelm::virt
