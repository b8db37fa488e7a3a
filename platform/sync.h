// Threads, events and mutexes share one process-wide lock that guards their
// state, so a wait for several objects at once, and the virtual clock that
// checks every waiter's condition, see all of it consistently. Each object
// keeps its own list of waiters: a change wakes only the threads waiting on
// that object (each waits on a condition of its own), not every waiter of
// the process. The lock is held only for a few instructions at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace plat {

class Clock;

// How a wait ended.
enum class WaitResult { signalled, timed_out, failed };

// A time-out that never expires.
inline constexpr uint32_t WAIT_FOREVER = 0xFFFFFFFFu;

namespace sync_detail {

// The process-wide lock of threads, events and mutexes.
std::mutex& sync_mutex();

// One waiting thread's entry in one object's waiter list.
struct WaitLink {
    std::condition_variable* cv = nullptr;  // the waiting thread's condition
    WaitLink* prev = nullptr;               // the entry before, or null
    WaitLink* next = nullptr;               // the entry after, or null
};

// The threads waiting on one object. Every member runs with sync_mutex()
// held.
class WaiterList {
public:
    WaiterList() = default;
    WaiterList(const WaiterList&) = delete;
    WaiterList& operator=(const WaiterList&) = delete;

    // Puts `link` on the list.
    void add(WaitLink& link);
    // Takes `link` off the list.
    void remove(WaitLink& link);
    // Wakes every thread waiting on this object.
    void notify_all() const;

private:
    WaitLink* head_ = nullptr;
};

// Keeps `cv` on `list` for its lifetime (the caller holds sync_mutex()
// throughout).
class ScopedWaitLink {
public:
    // Puts `cv` on `list`.
    ScopedWaitLink(WaiterList& list, std::condition_variable& cv) : list_(list) {
        link_.cv = &cv;
        list_.add(link_);
    }
    ~ScopedWaitLink() { list_.remove(link_); }
    ScopedWaitLink(const ScopedWaitLink&) = delete;
    ScopedWaitLink& operator=(const ScopedWaitLink&) = delete;

private:
    WaiterList& list_;
    WaitLink link_;
};

// How a wait on one clock ended: its condition holds, its deadline came,
// or the clock was replaced (set_clock) and must not be waited on again.
enum class ClockWaitEnd { ready, deadline, replaced };

// Waits on `c` (pinned by the caller, holding `lock` on sync_mutex()) on
// `cv` until `ready()`, `deadline_us` on that clock (NO_DEADLINE: none) or
// until `c` is replaced. Every wait of the platform goes through here.
ClockWaitEnd wait_on_clock(Clock& c, std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           uint64_t deadline_us, const std::function<bool()>& ready);

// Wakes every wait of the platform (set_clock does, with sync_mutex()
// held), so that each looks whether its clock was replaced.
void wake_every_wait();

// Waits (holding `lock` on sync_mutex()) on `waiters` of one object until
// `ready()` or `timeout_ms` on the replaceable clock; WAIT_FOREVER waits
// without limit (and goes on under a clock installed meanwhile; a timed
// wait ends then). Returns ready().
bool wait_for(std::unique_lock<std::mutex>& lock, WaiterList& waiters, uint32_t timeout_ms,
              const std::function<bool()>& ready);

}  // namespace sync_detail

}  // namespace plat
