// The replaceable clock. Every pause and every reading of the time in the
// library goes through clock(), so tests can install a VirtualClock and run
// a 20-second settle loop or a 10-second time-out in no real time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>

namespace plat {

// The deadline of a wait that never ends by time.
inline constexpr uint64_t NO_DEADLINE = ~uint64_t{0};

// A source of time and pauses: the system's, or a test's virtual one.
class Clock {
public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    // A clock still installed, or still pinned by a ClockHandle, is being
    // destroyed under its users: that ends the process with a message.
    virtual ~Clock();
    // Pauses the calling thread.
    virtual void sleep_us(uint64_t microseconds) = 0;
    // Monotonic time since an arbitrary origin.
    virtual uint64_t monotonic_us() = 0;
    // Wall-clock time, seconds since the epoch.
    virtual std::time_t wall_time() = 0;
    // Wall-clock time in milliseconds since the epoch; clocks without a
    // finer wall time give whole seconds.
    virtual int64_t wall_time_ms() { return static_cast<int64_t>(wall_time()) * 1000; }

    // Waits on `cv` (with `lock` held) until `ready()` holds or this
    // clock's monotonic time reaches `deadline_us` (NO_DEADLINE: no limit);
    // returns ready(). Timed
    // waits of events, mutexes and threads go through here, so that a
    // virtual clock decides how long they take. This version waits in real
    // time, which suits every clock that follows the system's.
    virtual bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadline_us,
                            const std::function<bool()>& ready);

    // Pauses the calling thread for `milliseconds`.
    void sleep_ms(uint32_t milliseconds) { sleep_us(uint64_t{milliseconds} * 1000); }
    // Monotonic time in whole milliseconds.
    uint64_t monotonic_ms() { return monotonic_us() / 1000; }

    // Whether the clock is the one installed now. Read under the lock of
    // the synchronisation objects (sync.h) or of the pins.
    bool installed() const { return installed_; }

private:
    friend class ClockHandle;
    friend void set_clock(Clock* c);
    friend struct ClockPins;
    // Guarded by the lock of the pins (and, for installed_, also by the
    // synchronisation lock while set_clock changes it).
    uint32_t users_ = 0;
    bool installed_ = false;
};

// The clock of the operating system.
class SystemClock final : public Clock {
public:
    void sleep_us(uint64_t microseconds) override;
    uint64_t monotonic_us() override;
    std::time_t wall_time() override;
    int64_t wall_time_ms() override;
};

// A clock that only moves when told to or when threads wait on it. It has
// two modes.
//
// simple: a sleep returns at once after advancing the time by its length,
// and a timed wait that finds nothing signalled advances the time to its
// deadline and reports the time-out at once. Right for one thread; with
// several, two threads sleeping 1 s move the time 2 s, and background
// loops spin.
//
// shared: sleeps and timed waits block until the time reaches their
// deadline or their condition holds, and the time jumps to the earliest
// pending deadline only when every participating thread is waiting (in a
// wait of the clock, of an event, mutex, timer or thread, or in an
// ExternalWait). Participants are the threads of plat::Thread and threads
// inside a ClockParticipant scope; other threads' waits add deadlines but
// never hold the time back. A participant that is busy, or blocked where
// the clock cannot see it, holds the time still, so background loops wait
// for the others instead of spinning.
//
// In shared mode, wait_until must be given the lock of the platform's
// synchronisation objects (sync.h), as every wait of the platform does.
class VirtualClock final : public Clock {
public:
    // The two modes described above.
    enum class Mode { simple, shared };

    // A clock at time 0 whose wall time starts at `wall_start` (seconds
    // since the epoch).
    explicit VirtualClock(std::time_t wall_start = 1'300'000'000, Mode mode = Mode::simple)
        : wall_start_(wall_start), mode_(mode) {}
    // A clock in `mode` with the default wall start.
    explicit VirtualClock(Mode mode) : VirtualClock(1'300'000'000, mode) {}
    void sleep_us(uint64_t microseconds) override;
    bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadline_us,
                    const std::function<bool()>& ready) override;
    uint64_t monotonic_us() override { return now_us_.load(); }
    std::time_t wall_time() override { return wall_start_ + static_cast<std::time_t>(now_us_.load() / 1'000'000); }
    int64_t wall_time_ms() override {
        return static_cast<int64_t>(wall_start_) * 1000 + static_cast<int64_t>(now_us_.load() / 1000);
    }
    // Moves the time forward (and, in shared mode, ends the waits it passes).
    void advance_us(uint64_t microseconds);
    // Total time slept or advanced so far.
    uint64_t elapsed_us() const { return now_us_.load(); }
    // The mode the clock was made with.
    Mode mode() const { return mode_; }

private:
    friend struct VirtualTime;
    std::time_t wall_start_;
    Mode mode_;
    std::atomic<uint64_t> now_us_{0};
};

// Makes the calling thread a participant of shared virtual time for its
// lifetime (plat::Thread bodies are participants by themselves). Nests.
class ClockParticipant {
public:
    ClockParticipant();
    ~ClockParticipant();
    ClockParticipant(const ClockParticipant&) = delete;
    ClockParticipant& operator=(const ClockParticipant&) = delete;

private:
    bool owner_;
};

// Marks the calling thread as waiting for something outside the clock (a
// pseudo-terminal, a vendor library's callback, another thread) for its
// lifetime: shared virtual time may move on meanwhile.
class ExternalWait {
public:
    ExternalWait();
    ~ExternalWait();
    ExternalWait(const ExternalWait&) = delete;
    ExternalWait& operator=(const ExternalWait&) = delete;

private:
    void* waiter_;
};

namespace clock_detail {
// The participant record of a thread about to be started (taken on the
// starting thread, so the time cannot move before the new thread runs),
// adopted by the new thread and released as its body ends.
void* reserve_participant();
// Makes the new thread the owner of the reserved record.
void adopt_participant(void* participant);
// Releases the record as the thread's body ends.
void release_participant(void* participant);
}  // namespace clock_detail

// The installed clock, pinned: while a handle exists its clock is not
// destroyed. A handle lives as long as one operation or one wait; nothing
// keeps one beyond that.
class ClockHandle {
public:
    // Pins `c`.
    explicit ClockHandle(Clock& c);
    ~ClockHandle();
    // Pins the clock of `other` once more.
    ClockHandle(const ClockHandle& other) : ClockHandle(*other.clock_) {}
    // Unpins this handle's clock and pins that of `other`.
    ClockHandle& operator=(const ClockHandle& other);

    // The pinned clock.
    Clock& operator*() const { return *clock_; }
    // The pinned clock's members.
    Clock* operator->() const { return clock_; }
    // The pinned clock.
    Clock* get() const { return clock_; }

    // The clock's operations, so that plat::clock().sleep_ms(n) reads as
    // it always has.
    void sleep_us(uint64_t microseconds) const { clock_->sleep_us(microseconds); }
    // Clock::sleep_ms of the pinned clock.
    void sleep_ms(uint32_t milliseconds) const { clock_->sleep_ms(milliseconds); }
    // Clock::monotonic_us of the pinned clock.
    uint64_t monotonic_us() const { return clock_->monotonic_us(); }
    // Clock::monotonic_ms of the pinned clock.
    uint64_t monotonic_ms() const { return clock_->monotonic_ms(); }
    // Clock::wall_time of the pinned clock.
    std::time_t wall_time() const { return clock_->wall_time(); }
    // Clock::wall_time_ms of the pinned clock.
    int64_t wall_time_ms() const { return clock_->wall_time_ms(); }

private:
    friend ClockHandle clock();
    struct Adopt {};
    ClockHandle(Clock& c, Adopt) : clock_(&c) {}
    Clock* clock_;
};

// The clock in use, pinned; the system clock unless a test installed another.
ClockHandle clock();
// Installs `c` (not owned); null restores the system clock. The waits of
// the platform still running on the old clock end (a timed one as timed
// out, one without a limit goes on under the new clock), and set_clock
// returns once no handle of the old clock is left, so the caller may then
// destroy it. The system clock is never destroyed and is not waited for.
// A thread must not call it while it holds a handle itself.
void set_clock(Clock* c);

// Installs a clock for the lifetime of a scope.
class ScopedClock {
public:
    // Installs `c` until the end of the scope.
    explicit ScopedClock(Clock& c) { set_clock(&c); }
    ~ScopedClock() { set_clock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// Local broken-down time of `t`.
std::tm local_time(std::time_t t);

}  // namespace plat
