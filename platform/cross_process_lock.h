// A lock that holds across processes, for the one resource a single process
// must own (the acquisition hardware): a lock file taken with flock in
// $XDG_RUNTIME_DIR, else the temporary folder. Like a named mutex, the
// thread that holds it may take it again and must release it as often;
// other threads of the same process wait as other processes do.
//
// Within a process there is one lock per name, kept until the process ends
// (flock belongs to an open file, so two openings of one file in one
// process would shut each other out): every object of that name shares it.
// Waiting for another thread of this process runs on the replaceable clock,
// like every wait of a mutex; waiting for another process runs in real time,
// because the other process does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kelm/platform/sync.h"

namespace plat {

// A lock file held across processes, re-entrant for its holding thread.
class CrossProcessLock {
public:
    // The lock `name` (the file "<folder>/<name>.lock"); nothing is taken yet.
    explicit CrossProcessLock(std::string_view name);
    // Releases the holds taken through this object and not released yet,
    // when the destroying thread is their holder.
    ~CrossProcessLock();
    CrossProcessLock(const CrossProcessLock&) = delete;
    CrossProcessLock& operator=(const CrossProcessLock&) = delete;

    // Takes the lock, waiting at most `timeout_ms` for another thread of
    // this process (on the replaceable clock) and at most `timeout_ms` for
    // another process (in real time); WAIT_FOREVER: no limit. failed when
    // the lock file cannot be opened or locked; error() then gives the
    // system error number.
    WaitResult lock(uint32_t timeout_ms);
    // Releases one hold taken through this object: 0, or EPERM when the
    // calling thread holds none through it.
    int unlock();

    // The lock file's path.
    const std::string& path() const;
    // The system error number of the last lock() that failed; 0 until one did.
    int error() const;

    // How often a wait for another process looks again.
    static constexpr uint32_t retry_ms = 10;

    struct Shared;

private:
    Shared& shared_;
    // Guarded by the shared lock's own mutex.
    int error_ = 0;
    uint32_t holds_ = 0;  // taken through this object and not released yet
};

// The folder of lock files: $XDG_RUNTIME_DIR when set, else the temporary folder.
std::string lock_file_folder();

}  // namespace plat
