#include "platform/cross_process_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/mutex.h"

namespace plat {

// The lock of one file in this process, shared by every object of its name.
struct CrossProcessLock::Shared {
    explicit Shared(std::string p) : path(std::move(p)) {}
    const std::string path;
    // Which thread of this process holds it. Only its holder touches the
    // file below, so the file needs no other guard.
    Mutex threads;
    int fd = -1;
    // Guards the holder's identity and depth, which unlock checks on any
    // thread, and every object's error and holds.
    std::mutex state;
    std::thread::id owner;
    uint32_t depth = 0;
};

namespace {

// Process-lifetime: a lock may be held until the process ends.
CrossProcessLock::Shared& shared_lock(const std::string& path) {
    static std::mutex& table_lock = *new std::mutex;
    static auto& table = *new std::map<std::string, CrossProcessLock::Shared*, std::less<>>;
    std::lock_guard held(table_lock);
    auto [it, inserted] = table.try_emplace(path, nullptr);
    if (inserted) it->second = new CrossProcessLock::Shared(path);
    return *it->second;
}

// Takes the file for this process, the caller holding `s.threads`: looks
// again every retry_ms of real time until `timeout_ms` has passed. On
// failed, `error` is the system error number.
WaitResult lock_file(CrossProcessLock::Shared& s, uint32_t timeout_ms, int& error) {
    if (s.fd < 0) {
        s.fd = ::open(s.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (s.fd < 0) {
            error = errno;
            return WaitResult::failed;
        }
    }
    SystemClock real;
    const uint64_t start = real.monotonic_ms();
    for (;;) {
        if (::flock(s.fd, LOCK_EX | LOCK_NB) == 0) return WaitResult::signalled;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = errno;
            return WaitResult::failed;
        }
        // flock cannot wait with a limit: look again until the time is up.
        const uint64_t waited = real.monotonic_ms() - start;
        if (timeout_ms != WAIT_FOREVER && waited >= timeout_ms) return WaitResult::timed_out;
        const uint64_t left = timeout_ms == WAIT_FOREVER ? CrossProcessLock::retry_ms : timeout_ms - waited;
        // The other process runs in real time; shared virtual time may go on.
        const ExternalWait outside;
        real.sleep_ms(static_cast<uint32_t>(std::min<uint64_t>(CrossProcessLock::retry_ms, left)));
    }
}

}  // namespace

std::string lock_file_folder() {
    const std::optional<std::string> runtime = get_env("XDG_RUNTIME_DIR");
    return runtime && !runtime->empty() ? *runtime : temp_dir();
}

CrossProcessLock::CrossProcessLock(std::string_view name)
    : shared_(shared_lock(lock_file_folder() + "/" + std::string(name) + ".lock")) {}

CrossProcessLock::~CrossProcessLock() {
    for (;;) {
        {
            std::lock_guard held(shared_.state);
            if (holds_ == 0 || shared_.owner != std::this_thread::get_id()) return;
        }
        unlock();
    }
}

const std::string& CrossProcessLock::path() const { return shared_.path; }

WaitResult CrossProcessLock::lock(uint32_t timeout_ms) {
    const WaitResult in_process = shared_.threads.lock(timeout_ms);
    if (in_process != WaitResult::signalled) return in_process;
    {
        std::lock_guard held(shared_.state);
        if (shared_.depth > 0) {
            // The holder takes it again.
            ++shared_.depth;
            ++holds_;
            return WaitResult::signalled;
        }
    }
    int error = 0;
    const WaitResult r = lock_file(shared_, timeout_ms, error);
    {
        std::lock_guard held(shared_.state);
        if (r == WaitResult::signalled) {
            shared_.owner = std::this_thread::get_id();
            shared_.depth = 1;
            ++holds_;
        } else if (r == WaitResult::failed) {
            error_ = error;
        }
    }
    if (r != WaitResult::signalled) shared_.threads.unlock();
    return r;
}

int CrossProcessLock::error() const {
    std::lock_guard held(shared_.state);
    return error_;
}

int CrossProcessLock::unlock() {
    {
        std::lock_guard held(shared_.state);
        if (holds_ == 0 || shared_.depth == 0 || shared_.owner != std::this_thread::get_id()) return EPERM;
        --holds_;
        if (--shared_.depth == 0) {
            ::flock(shared_.fd, LOCK_UN);
            shared_.owner = std::thread::id();
        }
    }
    return shared_.threads.unlock();
}

}  // namespace plat
