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

namespace {

// Every thread waiting on a clock, so that set_clock can wake them all.
WaiterList& every_wait() {
    static WaiterList& list = *new WaiterList;
    return list;
}

}  // namespace

void wake_every_wait() { every_wait().notify_all(); }

ClockWaitEnd wait_on_clock(Clock& c, std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           uint64_t deadline_us, const std::function<bool()>& ready) {
    const ScopedWaitLink link(every_wait(), cv);
    c.wait_until(cv, lock, deadline_us, [&] { return ready() || !c.installed(); });
    if (ready()) return ClockWaitEnd::ready;
    return c.installed() ? ClockWaitEnd::deadline : ClockWaitEnd::replaced;
}

bool wait_for(std::unique_lock<std::mutex>& lock, WaiterList& waiters, uint32_t timeout_ms,
              const std::function<bool()>& ready) {
    std::condition_variable cv;
    ScopedWaitLink link(waiters, cv);
    ClockHandle c = clock();
    // Waits without limit go through the clock too: a virtual clock counts
    // their thread as waiting.
    const uint64_t deadline = timeout_ms == WAIT_FOREVER ? NO_DEADLINE : c.monotonic_us() + uint64_t{timeout_ms} * 1000;
    for (;;) {
        const ClockWaitEnd end = wait_on_clock(*c, lock, cv, deadline, ready);
        if (end == ClockWaitEnd::ready) return true;
        // A timed wait ends with its clock: its time no longer holds.
        if (end == ClockWaitEnd::deadline || deadline != NO_DEADLINE) return false;
        c = clock();
    }
}

}  // namespace plat::sync_detail
