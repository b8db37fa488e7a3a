// The virtual clock: the simple mode, and the shared mode in which the time
// jumps to the earliest deadline once every participating thread waits.
//
// All bookkeeping of the shared mode is guarded by the lock of the
// platform's synchronisation objects, which every wait already holds: a
// jump sees every waiter's condition as it stands and cannot be missed.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"

namespace plat {

struct Participant {};

struct Waiter {
    Participant* owner;                     // null: a thread that takes no part
    uint64_t deadline;                      // NO_DEADLINE: none
    const std::function<bool()>* ready;     // null: waits outside the clock
    std::condition_variable* cv;            // null: nothing to wake
    bool released = false;                  // the time reached its deadline
};

namespace {

// Process-lifetime: threads register and wait until the process ends.
struct Registry {
    std::unordered_set<Participant*> participants;
    std::vector<Waiter*> waiters;
};

Registry& registry() {
    static Registry& r = *new Registry;
    return r;
}

thread_local Participant* t_participant = nullptr;

void add_waiter(Waiter* w) { registry().waiters.push_back(w); }

void remove_waiter(Waiter* w) {
    auto& ws = registry().waiters;
    ws.erase(std::remove(ws.begin(), ws.end(), w), ws.end());
}

}  // namespace

// Friend of VirtualClock: the time keeping of the shared mode. Every
// function runs with the synchronisation lock held.
struct VirtualTime {
    // The installed clock cannot change or go while the synchronisation
    // lock is held (set_clock takes it), so no pin is kept.
    static VirtualClock* shared_clock() {
        auto* vc = dynamic_cast<VirtualClock*>(clock().get());
        return vc != nullptr && vc->mode_ == VirtualClock::Mode::shared ? vc : nullptr;
    }

    // Whether `p` is in a wait whose condition does not hold yet.
    static bool waiting(const Participant* p) {
        for (const Waiter* w : registry().waiters) {
            if (w->owner == p && !w->released && (w->ready == nullptr || !(*w->ready)())) return true;
        }
        return false;
    }

    // Moves the time to `now` and ends every wait whose deadline it reaches.
    static void move_to(VirtualClock& vc, uint64_t now) {
        if (now > vc.now_us_.load()) vc.now_us_.store(now);
        for (Waiter* w : registry().waiters) {
            if (w->deadline != NO_DEADLINE && w->deadline <= now) w->released = true;
            if (w->cv != nullptr) w->cv->notify_all();
        }
    }

    // Jumps to the earliest pending deadline when every participant waits.
    static void reconsider() {
        VirtualClock* vc = shared_clock();
        if (vc == nullptr) return;
        for (const Participant* p : registry().participants) {
            if (!waiting(p)) return;
        }
        uint64_t next = NO_DEADLINE;
        for (const Waiter* w : registry().waiters) {
            if (!w->released) next = std::min(next, w->deadline);
        }
        if (next != NO_DEADLINE) move_to(*vc, next);
    }
};

void VirtualClock::sleep_us(uint64_t microseconds) {
    if (mode_ == Mode::simple) {
        now_us_ += microseconds;
        return;
    }
    std::condition_variable cv;  // only the clock, or its replacement, wakes a sleeper
    std::unique_lock lock(sync_detail::sync_mutex());
    sync_detail::wait_on_clock(*this, lock, cv, now_us_.load() + microseconds, [] { return false; });
}

void VirtualClock::advance_us(uint64_t microseconds) {
    if (mode_ == Mode::simple) {
        now_us_ += microseconds;
        return;
    }
    std::lock_guard lock(sync_detail::sync_mutex());
    VirtualTime::move_to(*this, now_us_.load() + microseconds);
}

bool VirtualClock::wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadline_us,
                              const std::function<bool()>& ready) {
    if (mode_ == Mode::simple) {
        if (deadline_us == NO_DEADLINE) return Clock::wait_until(cv, lock, deadline_us, ready);
        if (ready()) return true;
        // Virtual time does not pass by itself: rather than block, a wait
        // that finds nothing signalled moves the time to its deadline.
        uint64_t now = now_us_.load();
        while (now < deadline_us && !now_us_.compare_exchange_weak(now, deadline_us)) {
        }
        return false;
    }
    Waiter self{t_participant, deadline_us, &ready, &cv};
    add_waiter(&self);
    bool result = false;
    for (;;) {
        if (ready()) {
            result = true;
            break;
        }
        // Released: the deadline was reached.
        if (self.released || (deadline_us != NO_DEADLINE && now_us_.load() >= deadline_us)) break;
        VirtualTime::reconsider();
        if (!self.released) cv.wait(lock);
    }
    remove_waiter(&self);
    return result;
}

ClockParticipant::ClockParticipant() : owner_(t_participant == nullptr) {
    if (owner_) clock_detail::adopt_participant(clock_detail::reserve_participant());
}

ClockParticipant::~ClockParticipant() {
    if (owner_) clock_detail::release_participant(t_participant);
}

ExternalWait::ExternalWait() {
    std::lock_guard lock(sync_detail::sync_mutex());
    auto* w = new Waiter{t_participant, NO_DEADLINE, nullptr, nullptr};
    add_waiter(w);
    waiter_ = w;
    VirtualTime::reconsider();
}

ExternalWait::~ExternalWait() {
    std::lock_guard lock(sync_detail::sync_mutex());
    auto* w = static_cast<Waiter*>(waiter_);
    remove_waiter(w);
    delete w;
}

namespace clock_detail {

void* reserve_participant() {
    std::lock_guard lock(sync_detail::sync_mutex());
    auto* p = new Participant;
    registry().participants.insert(p);
    return p;
}

void adopt_participant(void* participant) { t_participant = static_cast<Participant*>(participant); }

void release_participant(void* participant) {
    std::lock_guard lock(sync_detail::sync_mutex());
    auto* p = static_cast<Participant*>(participant);
    registry().participants.erase(p);
    delete p;
    if (t_participant == p) t_participant = nullptr;
    // The others may all be waiting now.
    VirtualTime::reconsider();
}

}  // namespace clock_detail

}  // namespace plat
