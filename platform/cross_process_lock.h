// A lock that holds across processes, for the one resource a single process
// must own (the acquisition hardware): a lock file taken with flock in
// $XDG_RUNTIME_DIR, else the temporary folder. Like a named mutex, the
// thread that holds it may take it again and must release it as often;
// other threads of the same process wait as other processes do.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "kelm/platform/sync.h"

namespace plat {

class CrossProcessLock {
public:
    // The lock `name` (the file "<folder>/<name>.lock"); nothing is taken yet.
    explicit CrossProcessLock(std::string_view name);
    // Releases the lock if this object holds it.
    ~CrossProcessLock();
    CrossProcessLock(const CrossProcessLock&) = delete;
    CrossProcessLock& operator=(const CrossProcessLock&) = delete;

    // Takes the lock, waiting at most `timeout_ms` on the replaceable clock
    // (WAIT_FOREVER: no limit). failed when the lock file cannot be opened
    // or locked; error() then gives the system error number.
    WaitResult lock(uint32_t timeout_ms);
    // Releases one hold: 0, or EPERM when the calling thread does not hold it.
    int unlock();

    const std::string& path() const { return path_; }
    int error() const;

    // How often a waiting lock looks again.
    static constexpr uint32_t retry_ms = 10;

private:
    // One attempt: signalled, timed_out (held elsewhere) or failed.
    WaitResult try_lock();

    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    mutable std::mutex mutex_;  // guards the fields below and error_
    std::thread::id owner_;
    uint32_t depth_ = 0;
};

// The folder of lock files: $XDG_RUNTIME_DIR when set, else the temporary folder.
std::string lock_file_folder();

}  // namespace plat
