/*
 * A re-entrant lock whose owner and depth are read and changed only under the shared sync_mutex(),
 * with waiting done by sync_detail::wait_for on the lock's own waiter list.
 */
#include "platform/mutex.h"

#include <cerrno>

namespace plat {

using sync_detail::sync_mutex;

Mutex::Mutex(bool initially_owned) {
    if (initially_owned) {
        owner_ = std::this_thread::get_id();
        depth_ = 1;
    }
}

WaitResult Mutex::lock(uint32_t timeout_ms) {
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(sync_mutex());
    if (!sync_detail::wait_for(lock, waiters_, timeout_ms, [&] { return depth_ == 0 || owner_ == me; })) {
        return WaitResult::timed_out;
    }
    owner_ = me;
    ++depth_;
    return WaitResult::signalled;
}

int Mutex::unlock() {
    std::lock_guard lock(sync_mutex());
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return EPERM;
    if (--depth_ == 0) {
        owner_ = std::thread::id();
        // Every waiter wakes and rechecks; one takes the lock and the others wait again.
        waiters_.notify_all();
    }
    return 0;
}

}  // namespace plat
