#include "platform/event.h"

#include <algorithm>
#include <vector>

#include "platform/clock.h"

namespace plat {

using sync_detail::sync_mutex;

struct EventAccess {
    // Whether `e` is set; a timer whose due time has come sets itself here.
    static bool flag(Event& e) {
        if (!e.set_ && e.due_us_ != NO_DEADLINE && clock().monotonic_us() >= e.due_us_) {
            e.set_ = true;
            e.due_us_ = NO_DEADLINE;
        }
        return e.set_;
    }
    static uint64_t due(const Event& e) { return e.due_us_; }
    static void consume(Event& e) {
        if (e.reset_ == Event::Reset::automatic) e.set_ = false;
    }
    static sync_detail::WaiterList& waiters(Event& e) { return e.waiters_; }
};

void Event::set() {
    std::lock_guard lock(sync_mutex());
    set_ = true;
    waiters_.notify_all();
}

void Event::reset() {
    std::lock_guard lock(sync_mutex());
    set_ = false;
}

bool Event::is_set() const {
    std::lock_guard lock(sync_mutex());
    return EventAccess::flag(const_cast<Event&>(*this));
}

void WaitableTimer::set_after_100ns(uint64_t due_100ns) {
    const uint64_t us = due_100ns / 10 + (due_100ns % 10 != 0 ? 1 : 0);
    std::lock_guard lock(sync_mutex());
    const uint64_t now = clock().monotonic_us();
    set_ = false;
    due_us_ = us >= NO_DEADLINE - now ? NO_DEADLINE - 1 : now + us;
    // Its waiters recompute how long they may sleep.
    waiters_.notify_all();
}

void WaitableTimer::cancel() {
    std::lock_guard lock(sync_mutex());
    EventAccess::flag(*this);
    due_us_ = NO_DEADLINE;
    waiters_.notify_all();
}

WaitResult Event::wait(uint32_t timeout_ms) {
    Event* self = this;
    return wait_any(std::span<Event* const>(&self, 1), timeout_ms).result;
}

namespace {

// Lists one waiting thread's condition with each of `events` for a scope.
class EventWaitLinks {
public:
    EventWaitLinks(std::span<Event* const> events, std::condition_variable& cv) : events_(events), links_(events.size()) {
        for (std::size_t i = 0; i < events_.size(); ++i) {
            links_[i].cv = &cv;
            EventAccess::waiters(*events_[i]).add(links_[i]);
        }
    }
    ~EventWaitLinks() {
        for (std::size_t i = 0; i < events_.size(); ++i) EventAccess::waiters(*events_[i]).remove(links_[i]);
    }
    EventWaitLinks(const EventWaitLinks&) = delete;
    EventWaitLinks& operator=(const EventWaitLinks&) = delete;

private:
    std::span<Event* const> events_;
    std::vector<sync_detail::WaitLink> links_;
};

// The earliest due time of the timers among `events`; NO_DEADLINE: none.
uint64_t first_due(std::span<Event* const> events) {
    uint64_t due = NO_DEADLINE;
    for (const Event* e : events) due = std::min(due, EventAccess::due(*e));
    return due;
}

}  // namespace

WaitAnyResult wait_any(std::span<Event* const> events, uint32_t timeout_ms) {
    if (events.empty()) return {WaitResult::failed, 0};
    for (Event* e : events) {
        if (e == nullptr) return {WaitResult::failed, 0};
    }
    std::unique_lock lock(sync_mutex());
    std::size_t found = 0;
    const auto any_set = [&] {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (EventAccess::flag(*events[i])) {
                found = i;
                return true;
            }
        }
        return false;
    };
    if (any_set()) {
        EventAccess::consume(*events[found]);
        return {WaitResult::signalled, found};
    }
    ClockHandle c = clock();
    const uint64_t end = timeout_ms == WAIT_FOREVER ? NO_DEADLINE : c.monotonic_us() + uint64_t{timeout_ms} * 1000;
    // This thread waits on a condition of its own, listed with every event.
    std::condition_variable cv;
    const EventWaitLinks links(events, cv);
    for (;;) {
        // Sleep no longer than the first armed timer; wake when one of the
        // timers is armed or disarmed.
        const uint64_t due = first_due(events);
        const sync_detail::ClockWaitEnd how = sync_detail::wait_on_clock(
            *c, lock, cv, std::min(end, due), [&] { return any_set() || first_due(events) != due; });
        if (any_set()) {
            EventAccess::consume(*events[found]);
            return {WaitResult::signalled, found};
        }
        if (how == sync_detail::ClockWaitEnd::replaced) {
            // A timed wait ends with its clock: its time no longer holds. A
            // wait without limit goes on under the new clock.
            if (end != NO_DEADLINE) return {WaitResult::timed_out, 0};
            c = clock();
            continue;
        }
        if (end != NO_DEADLINE && c.monotonic_us() >= end) return {WaitResult::timed_out, 0};
    }
}

}  // namespace plat
