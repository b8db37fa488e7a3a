#include "platform/event.h"

#include <algorithm>

#include "platform/clock.h"

namespace plat {

using sync_detail::sync_mutex;

namespace {

// Changes whenever a timer is armed or disarmed (under the lock), so that
// waits recompute how long they may sleep.
uint64_t g_timer_generation = 0;

}  // namespace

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
};

void Event::set() {
    std::lock_guard lock(sync_mutex());
    set_ = true;
    sync_detail::notify_all();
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
    ++g_timer_generation;
    sync_detail::notify_all();
}

void WaitableTimer::cancel() {
    std::lock_guard lock(sync_mutex());
    EventAccess::flag(*this);
    due_us_ = NO_DEADLINE;
    ++g_timer_generation;
    sync_detail::notify_all();
}

WaitResult Event::wait(uint32_t timeout_ms) {
    Event* self = this;
    return wait_any(std::span<Event* const>(&self, 1), timeout_ms).result;
}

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
    Clock* c = &clock();
    const uint64_t end = timeout_ms == WAIT_FOREVER ? NO_DEADLINE : c->monotonic_us() + uint64_t{timeout_ms} * 1000;
    for (;;) {
        // Sleep no longer than the first armed timer; wake when timers change.
        uint64_t until = end;
        for (const Event* e : events) until = std::min(until, EventAccess::due(*e));
        const uint64_t generation = g_timer_generation;
        c->wait_until(sync_detail::sync_condition(), lock, until,
                      [&] { return any_set() || g_timer_generation != generation; });
        if (any_set()) {
            EventAccess::consume(*events[found]);
            return {WaitResult::signalled, found};
        }
        // A clock replaced (and perhaps gone) during the wait ends it: its
        // time no longer holds.
        if (&clock() != c) return {WaitResult::timed_out, 0};
        if (end != NO_DEADLINE && c->monotonic_us() >= end) return {WaitResult::timed_out, 0};
    }
}

}  // namespace plat
