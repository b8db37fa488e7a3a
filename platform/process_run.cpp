/*
 * Programs are started with posix_spawnp from an argv built over the caller's strings, with
 * FileActions optionally closing every descriptor from 3 up in the child. Waiting uses waitpid,
 * and release_process hands the wait to a detached thread that reaps the child.
 */
#include "platform/process_run.h"

#include <cerrno>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace plat {

namespace {

// posix_spawn file actions, released on every path.
class FileActions {
public:
    explicit FileActions(Descriptors descriptors) {
        ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        if (ok_ && descriptors == Descriptors::StandardOnly)
            ok_ = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
    }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

StartResult spawn(const char* file, const std::vector<std::string>& arguments, Descriptors descriptors) {
    // An empty argument list or program name never reaches posix_spawnp and reports ENOENT.
    if (arguments.empty() || arguments[0].empty()) return {ENOENT, -1};
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers stay valid because `arguments` outlives the call; the array ends with the null
    // pointer posix_spawnp requires.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    FileActions actions(descriptors);
    if (!actions.ok()) return {ENOMEM, -1};
    pid_t pid = -1;
    // glibc reports a failed exec (missing program, no permission) here.
    const int err = ::posix_spawnp(&pid, file, actions.get(), nullptr, argv.data(), environ);
    if (err != 0) return {err, -1};
    return {0, pid};
}

}  // namespace

StartResult start_program(const std::vector<std::string>& arguments, Descriptors descriptors) {
    return spawn(arguments.empty() ? "" : arguments[0].c_str(), arguments, descriptors);
}

StartResult start_shell_command(const std::string& command, Descriptors descriptors) {
    // The path contains a '/', so posix_spawnp runs it without searching PATH; the whole command
    // is the one argument after -c.
    return spawn("/bin/sh", {"sh", "-c", command}, descriptors);
}

int wait_process(int64_t process, int& exit_code) {
    int status = 0;
    pid_t got = -1;
    do {
        got = ::waitpid(static_cast<pid_t>(process), &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    // Without WUNTRACED the process has ended one of these two ways.
    exit_code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return 0;
}

void release_process(int64_t process) {
    // One thread per released process, blocked in waitpid until the child ends.
    std::thread([process] {
        int ignored = 0;
        wait_process(process, ignored);
    }).detach();
}

}  // namespace plat
