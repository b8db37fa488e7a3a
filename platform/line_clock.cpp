/*
 * Keeps the line time, a count of notify() calls, the registered participants and the blocked
 * waiters under one mutex. Each wait_until lists a Waiter from its own stack, runs ready()
 * unlocked, and rests on the waiter's condition variable. The time advances only in reconsider,
 * which runs when a waiter rests or leaves, or a participant leaves or steps outside. A thread
 * reaches its participant through a thread-local record set by LineParticipant::bind.
 */
#include "platform/line_clock.h"

#include <algorithm>

#include "platform/serial_device.h"

namespace plat {

struct LineClock::Participant {
    int outside = 0;  // LineOutsideWait scopes open
};

struct LineClock::Waiter {
    uint64_t deadline;
    const Participant* owner;  // null: a thread that takes no part
    std::condition_variable cv;
    uint64_t seen = 0;     // the generation its last look saw
    bool resting = false;  // blocked after a look that found nothing
};

namespace {

// The participant record of the calling thread, with its clock.
struct ThreadPart {
    LineClock* clock = nullptr;
    LineClock::Participant* participant = nullptr;
};
// wait_until uses it only when its clock is the one being waited on.
thread_local ThreadPart t_part;

// Process-lifetime: simulators' threads may read it while the process ends.
std::mutex& install_lock() {
    static std::mutex& m = *new std::mutex;
    return m;
}
std::shared_ptr<LineClock>& installed() {
    static auto& clock = *new std::shared_ptr<LineClock>;
    return clock;
}

}  // namespace

uint64_t LineClock::now_ms() const {
    std::lock_guard lock(lock_);
    return now_ms_;
}

bool LineClock::participant_waits(const Participant* p) const {
    if (p->outside > 0) return true;
    // A participant with no resting waiter and no outside scope holds the time still.
    return std::ranges::any_of(waiters_, [&](const Waiter* w) { return w->owner == p && w->resting; });
}

void LineClock::reconsider() {
    for (const Waiter* w : waiters_) {
        // A waiter running ready(), or one that has not looked since the last notify(), holds the
        // time. For example, after notify() raises the generation to 5, a waiter that saw 4 blocks
        // the jump until it looks again.
        if (!w->resting || w->seen != generation_) return;
    }
    for (const Participant* p : participants_) {
        if (!participant_waits(p)) return;
    }
    uint64_t next = NO_LINE_DEADLINE;
    for (const Waiter* w : waiters_) next = std::min(next, w->deadline);
    // For example, deadlines 120 and 150 at time 100 give 120: only the first waiter's predicate
    // then holds, and the other sleeps on. Without a finite deadline the time stays where it is.
    if (next == NO_LINE_DEADLINE || next <= now_ms_) return;
    now_ms_ = next;
    for (Waiter* w : waiters_) w->cv.notify_one();
}

bool LineClock::wait_until(uint64_t deadline_ms, const std::function<bool()>& ready) {
    const Participant* owner = t_part.clock == this ? t_part.participant : nullptr;
    std::unique_lock lock(lock_);
    Waiter self{deadline_ms, owner, {}};
    waiters_.push_back(&self);
    bool result = false;
    for (;;) {
        // Recorded before ready() runs, so a notify() during the look forces another look.
        self.seen = generation_;
        lock.unlock();
        const bool now_ready = ready();
        lock.lock();
        if (now_ready) {
            result = true;
            break;
        }
        if (deadline_ms != NO_LINE_DEADLINE && now_ms_ >= deadline_ms) break;
        // Something happened while it looked: look again first.
        if (generation_ != self.seen) continue;
        // Marked resting before reconsider, which may move the time and notify this very waiter;
        // the predicate reads the time under the lock.
        self.resting = true;
        reconsider();
        self.cv.wait(lock, [&] {
            return generation_ != self.seen || (deadline_ms != NO_LINE_DEADLINE && now_ms_ >= deadline_ms);
        });
        self.resting = false;
    }
    std::erase(waiters_, &self);
    // The others may all be waiting now.
    reconsider();
    return result;
}

bool LineClock::pause_ms(uint64_t ms, const std::function<bool()>& stop) {
    uint64_t deadline = 0;
    {
        std::lock_guard lock(lock_);
        // Clamped so the sum neither overflows nor reaches NO_LINE_DEADLINE, which would mean no
        // limit.
        deadline = ms >= NO_LINE_DEADLINE - now_ms_ ? NO_LINE_DEADLINE - 1 : now_ms_ + ms;
    }
    // Inverted: true means the whole pause passed.
    return !wait_until(deadline, stop);
}

void LineClock::notify() {
    std::lock_guard lock(lock_);
    ++generation_;
    for (Waiter* w : waiters_) w->cv.notify_one();
}

LineClock::Participant* LineClock::add_participant() {
    std::lock_guard lock(lock_);
    auto* p = new Participant;
    participants_.push_back(p);
    return p;
}

void LineClock::remove_participant(Participant* p) {
    std::lock_guard lock(lock_);
    std::erase(participants_, p);
    delete p;
    reconsider();
}

void LineClock::set_outside(Participant* p, bool outside) {
    std::lock_guard lock(lock_);
    p->outside += outside ? 1 : -1;
    // Only entering a scope can let the time move.
    if (outside) reconsider();
}

std::shared_ptr<LineClock> line_clock() {
    std::lock_guard lock(install_lock());
    return installed();
}

LineParticipant::LineParticipant(std::shared_ptr<LineClock> clock, bool bind_now) : clock_(std::move(clock)) {
    if (clock_ == nullptr) return;
    participant_ = clock_->add_participant();
    if (bind_now) bind();
}

LineParticipant::~LineParticipant() {
    if (clock_ == nullptr) return;
    // Cleared only on the thread bound to this participant, so no later wait on that thread finds
    // the freed record.
    if (t_part.participant == participant_) t_part = {};
    clock_->remove_participant(participant_);
}

void LineParticipant::bind() {
    if (clock_ != nullptr) t_part = {clock_.get(), participant_};
}

std::thread start_participant_thread(std::function<void()> body) {
    // Registered before the thread exists, so the time cannot move before the thread binds.
    auto part = std::make_unique<LineParticipant>(line_clock(), false);
    return std::thread([part = std::move(part), body = std::move(body)]() mutable {
        part->bind();
        body();
        part.reset();
    });
}

LineOutsideWait::LineOutsideWait() : clock_(t_part.clock), participant_(t_part.participant) {
    // The thread's participant record outlives this scope.
    if (clock_ != nullptr) clock_->set_outside(participant_, true);
}

LineOutsideWait::~LineOutsideWait() {
    if (clock_ != nullptr) clock_->set_outside(participant_, false);
}

ScopedLineClock::ScopedLineClock() : clock_(std::make_shared<LineClock>(serial_time_ms())) {
    me_ = std::make_unique<LineParticipant>(clock_);
    std::lock_guard lock(install_lock());
    installed() = clock_;
}

ScopedLineClock::~ScopedLineClock() {
    {
        std::lock_guard lock(install_lock());
        // Cleared only while it still holds this clock; a clock installed by a later scope stays.
        if (installed() == clock_) installed().reset();
    }
    me_.reset();
}

}  // namespace plat
