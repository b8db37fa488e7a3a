/*
 * Starts, reports on and stops a virtual instrument's child processes with fork and exec. A
 * simulator is started in a process group of its own, with TMPDIR set to a folder and its stdout
 * on a pipe; the first line it prints is taken as its device path. The application's command is
 * started with the caller's original signal mask. exit_code_of and describe_end interpret wait
 * statuses. stop_process sends SIGTERM, waits for the grace period measured on a monotonic clock,
 * then sends SIGKILL.
 */
#include "sim/virtual/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kelm::virt {

namespace {

std::vector<char*> argv_of(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers point into the strings of `arguments`, so they are valid only while those
    // strings live unchanged. The const_cast is needed because the exec functions take char*
    // arrays.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// In the child: back to the default dispositions and an empty mask, so the
// program sees signals as it would have without kelm-virtual.
void reset_signals(const sigset_t& mask) {
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE}) ::signal(s, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// Reads up to the first '\n' of `fd`; false at its end without one.
bool read_line(int fd, std::string& line) {
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        // A read interrupted by a signal is retried. End of file or any other error returns false,
        // with the partial line left in `line`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') return true;
        line.push_back(c);
    }
}

}  // namespace

std::optional<SimulatorProcess> start_simulator(std::string name, const std::vector<std::string>& arguments,
                                                const std::string& folder, std::string& error) {
    int out[2] = {-1, -1};
    // Both ends of the pipe close on exec. dup2 makes a copy on stdout that stays open, so the
    // simulator keeps only its stdout.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<char*> argv = argv_of(arguments);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        sigset_t empty;
        sigemptyset(&empty);
        reset_signals(empty);
        ::setenv("TMPDIR", folder.c_str(), 1);
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        // This is reached only when execv fails. Exit status 127 then lets the parent's
        // describe_end report the failure.
        std::fprintf(stderr, "kelm-virtual: cannot start %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        error = std::string("cannot start a process: ") + std::strerror(errno);
        return std::nullopt;
    }
    ::setpgid(pid, pid);  // also here, so it holds whichever runs first
    SimulatorProcess sim{std::move(name), pid, {}};
    // The parent closed its write end just before, so this read sees end of file once the child
    // exits without printing a line.
    const bool ready = read_line(out[0], sim.port);
    ::close(out[0]);
    if (!ready || sim.port.empty()) {
        int status = 0;
        // The child is reaped, retrying after signals, so that its status can be described and it
        // does not remain a zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        error = "the " + sim.name + " did not start: it " + describe_end(status);
        return std::nullopt;
    }
    return sim;
}

pid_t start_command(const std::vector<std::string>& arguments, const sigset_t& original_mask) {
    std::vector<char*> argv = argv_of(arguments);
    const pid_t pid = ::fork();
    if (pid == 0) {
        reset_signals(original_mask);
        ::execvp(argv[0], argv.data());
        std::fprintf(stderr, "kelm-virtual: cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    return pid;
}

int exit_code_of(int status) {
    // Examples: killed by signal 9 gives 137, exit status 3 gives 3, and any other status gives 1.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::string describe_end(int status) {
    if (WIFSIGNALED(status)) {
        const int s = WTERMSIG(status);
        const char* text = ::strsignal(s);
        return "was killed by signal " + std::to_string(s) + (text != nullptr ? " (" + std::string(text) + ")" : "");
    }
    // -1 is shown when the status is neither an exit nor a signal.
    return "exited with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

int stop_process(pid_t pid, int grace_ms) {
    int status = 0;
    ::kill(pid, SIGTERM);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    // Example: 2500 ms gives {2 s, 500000000 ns}.
    timespec left{grace_ms / 1000, (grace_ms % 1000) * 1000000L};
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        // When waitpid fails for a reason other than EINTR, `status` is returned unchanged, still
        // 0.
        if (got < 0 && errno != EINTR) return status;
        // Woken by any child's end; the wait above tells whether it was this one.
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        // EAGAIN means the remaining time ran out with no SIGCHLD, so the process is killed. Any
        // other wake-up falls through and the time left is recomputed.
        if (::sigtimedwait(&child, nullptr, &left) < 0 && errno == EAGAIN) break;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long spent = (now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec);
        // The time spent is subtracted on every wake-up, so other children ending cannot stretch
        // the grace period. Example: 2 s left and 0.5 s spent leaves 1.5 s.
        const long rest = left.tv_sec * 1000000000L + left.tv_nsec - spent;
        if (rest <= 0) break;
        left = {rest / 1000000000L, rest % 1000000000L};
    }
    ::kill(pid, SIGKILL);
    // After SIGKILL a blocking wait is enough; it is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace kelm::virt
