#include "platform/cross_process_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/file.h"

namespace plat {

std::string lock_file_folder() {
    const std::optional<std::string> runtime = get_env("XDG_RUNTIME_DIR");
    return runtime && !runtime->empty() ? *runtime : temp_dir();
}

CrossProcessLock::CrossProcessLock(std::string_view name)
    : path_(lock_file_folder() + "/" + std::string(name) + ".lock") {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) error_ = errno;
}

CrossProcessLock::~CrossProcessLock() {
    // Closing the file drops a lock still held.
    if (fd_ >= 0) ::close(fd_);
}

WaitResult CrossProcessLock::try_lock() {
    std::lock_guard lock(mutex_);
    const auto me = std::this_thread::get_id();
    if (depth_ > 0) {
        if (owner_ != me) return WaitResult::timed_out;
        ++depth_;
        return WaitResult::signalled;
    }
    if (fd_ < 0) return WaitResult::failed;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK || errno == EINTR) return WaitResult::timed_out;
        error_ = errno;
        return WaitResult::failed;
    }
    owner_ = me;
    depth_ = 1;
    return WaitResult::signalled;
}

WaitResult CrossProcessLock::lock(uint32_t timeout_ms) {
    Clock& c = clock();
    const uint64_t start = c.monotonic_ms();
    for (;;) {
        const WaitResult r = try_lock();
        if (r != WaitResult::timed_out) return r;
        // A clock replaced during the wait ends it: its time no longer holds.
        if (&clock() != &c) return WaitResult::timed_out;
        // flock cannot wait with a limit: look again until the time is up.
        const uint64_t waited = c.monotonic_ms() - start;
        if (timeout_ms != WAIT_FOREVER && waited >= timeout_ms) return WaitResult::timed_out;
        const uint64_t left = timeout_ms == WAIT_FOREVER ? retry_ms : timeout_ms - waited;
        c.sleep_ms(static_cast<uint32_t>(std::min<uint64_t>(retry_ms, left)));
    }
}

int CrossProcessLock::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

int CrossProcessLock::unlock() {
    std::lock_guard lock(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return EPERM;
    if (--depth_ == 0) {
        ::flock(fd_, LOCK_UN);
        owner_ = std::thread::id();
    }
    return 0;
}

}  // namespace plat
