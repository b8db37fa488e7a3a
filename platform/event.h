// Events: a flag that threads set, reset and wait for. A manual-reset event
// stays set until reset and releases every waiter; an automatic-reset event
// releases one waiter and resets itself as it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kelm/platform/sync.h"

namespace plat {

// An event: a flag that threads set, reset and wait for.
class Event {
public:
    // Whether the event stays set until reset or resets as it releases one waiter.
    enum class Reset { manual, automatic };

    // An event of `reset` mode, set or not.
    explicit Event(Reset reset = Reset::manual, bool initially_set = false) : reset_(reset), set_(initially_set) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Sets the event, releasing every waiter (manual) or one (automatic).
    void set();
    // Clears the event.
    void reset();
    // Waits until the event is set or `timeout_ms` passes on the replaceable
    // clock (0 tests without waiting, WAIT_FOREVER waits without limit).
    WaitResult wait(uint32_t timeout_ms);
    // Whether the event is set, without consuming an automatic reset.
    bool is_set() const;
    // The reset mode the event was made with.
    Reset reset_mode() const { return reset_; }

private:
    friend struct EventAccess;
    friend class WaitableTimer;
    const Reset reset_;
    // Guarded by the process-wide synchronisation lock.
    bool set_;
    uint64_t due_us_ = ~uint64_t{0};  // a timer's due time on the clock; none
    sync_detail::WaiterList waiters_;  // threads in wait or wait_any on this event
};

// A manual-reset waitable timer: an event that sets itself when the
// replaceable clock reaches its due time, and takes part in wait_any like
// any event.
class WaitableTimer : public Event {
public:
    WaitableTimer() : Event(Reset::manual, false) {}
    // Resets the timer and arms it to become set `due_100ns` 100-ns units
    // from now (rounded up to whole microseconds); it stays set until armed
    // again or reset.
    void set_after_100ns(uint64_t due_100ns);
    // Disarms the timer; a timer that is set already stays set.
    void cancel();
};

// The result of waiting for several events.
struct WaitAnyResult {
    WaitResult result;  // signalled, timed out or failed
    std::size_t index;  // of the event that ended the wait; 0 otherwise
};

// Waits until any of `events` is set, or the time-out passes. The lowest
// index wins when several are set; only that event is consumed when it
// resets itself. An empty list or a null entry fails.
WaitAnyResult wait_any(std::span<Event* const> events, uint32_t timeout_ms);

}  // namespace plat
