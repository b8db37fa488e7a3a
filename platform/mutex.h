// A lock owned by the thread that takes it. The owner may take it again;
// it is free once released as often as taken. Taking it waits with a
// time-out on the replaceable clock.
#pragma once

#include <cstdint>
#include <thread>

#include "kelm/platform/sync.h"

namespace plat {

// A re-entrant lock with timed taking.
class Mutex {
public:
    // A free lock, or one the calling thread holds once.
    explicit Mutex(bool initially_owned = false);
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Takes the lock, waiting at most `timeout_ms` (WAIT_FOREVER: no limit).
    WaitResult lock(uint32_t timeout_ms);
    // Releases one hold: 0, or EPERM when the calling thread does not own it.
    int unlock();

private:
    // Guarded by the process-wide synchronisation lock.
    std::thread::id owner_;
    uint32_t depth_ = 0;
    sync_detail::WaiterList waiters_;  // threads waiting to take it
};

}  // namespace plat
