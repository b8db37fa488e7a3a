#include "platform/sync.h"

#include "platform/clock.h"

namespace plat::sync_detail {

// Never destroyed: threads may still wait on it while the process ends.
std::mutex& sync_mutex() {
    static std::mutex& m = *new std::mutex;
    return m;
}

void WaiterList::add(WaitLink& link) {
    link.prev = nullptr;
    link.next = head_;
    if (head_ != nullptr) head_->prev = &link;
    head_ = &link;
}

void WaiterList::remove(WaitLink& link) {
    if (link.prev != nullptr) {
        link.prev->next = link.next;
    } else {
        head_ = link.next;
    }
    if (link.next != nullptr) link.next->prev = link.prev;
    link.prev = link.next = nullptr;
}

void WaiterList::notify_all() const {
    for (const WaitLink* l = head_; l != nullptr; l = l->next) l->cv->notify_one();
}

bool wait_for(std::unique_lock<std::mutex>& lock, WaiterList& waiters, uint32_t timeout_ms,
              const std::function<bool()>& ready) {
    std::condition_variable cv;
    ScopedWaitLink link(waiters, cv);
    Clock& c = clock();
    // Waits without limit go through the clock too: a virtual clock counts
    // their thread as waiting.
    if (timeout_ms == WAIT_FOREVER) return c.wait_until(cv, lock, NO_DEADLINE, ready);
    const uint64_t deadline = c.monotonic_us() + uint64_t{timeout_ms} * 1000;
    return c.wait_until(cv, lock, deadline, ready);
}

}  // namespace plat::sync_detail
