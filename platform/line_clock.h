// The line clock: simulated serial time for a serial device simulated in
// the process, so that byte gaps, reply delays and serial time-outs are
// exact whatever the machine's load.
//
// The clock moves only when every participant waits: the library's thread
// in a wait for bytes, the simulator's thread in a wait for its next output
// or for bytes from the library. It then jumps to the earliest deadline of
// the threads waiting on it. Every write to the line, from either end, is
// followed by notify(); a waiter looks again after each notify() before the
// time may move, so bytes on their way are always seen before a time-out.
// A busy participant holds the time still, however long it takes.
//
// Real serial ports keep real time: the line clock is in force only while
// a test has one installed (ScopedLineClock), and serial time
// (plat::serial_time_ms) then reads it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

// The deadline of a line wait that never ends by time.
inline constexpr uint64_t NO_LINE_DEADLINE = ~uint64_t{0};

// Simulated serial time, moving only when every participant waits.
class LineClock {
public:
    // A clock at `start_ms` of line time, without participants.
    explicit LineClock(uint64_t start_ms = 0) : now_ms_(start_ms) {}
    ~LineClock() = default;
    LineClock(const LineClock&) = delete;
    LineClock& operator=(const LineClock&) = delete;

    // Milliseconds of line time.
    uint64_t now_ms() const;

    // Waits until `ready()` holds (true) or the line time reaches
    // `deadline_ms` (false; NO_LINE_DEADLINE: no limit). `ready` runs on the
    // calling thread without the clock's lock, at the start and again after
    // every notify(); until it has looked again, the time stands still.
    bool wait_until(uint64_t deadline_ms, const std::function<bool()>& ready);
    // Pauses the calling thread `ms` of line time, or until `stop()` holds
    // (false then).
    bool pause_ms(uint64_t ms, const std::function<bool()>& stop);
    // Something a waiter may be waiting for has happened (bytes written to
    // or read from the line, output scheduled, a stop requested).
    void notify();

    struct Waiter;
    struct Participant;

private:
    friend class LineParticipant;
    friend class LineOutsideWait;
    Participant* add_participant();
    void remove_participant(Participant* p);
    void set_outside(Participant* p, bool outside);
    // Jumps to the earliest deadline when every participant waits and every
    // waiter has looked since the last notify(); runs with lock_ held.
    void reconsider();
    bool participant_waits(const Participant* p) const;

    mutable std::mutex lock_;
    uint64_t now_ms_;
    uint64_t generation_ = 0;  // counts notify()
    std::vector<Participant*> participants_;
    std::vector<Waiter*> waiters_;
};

// The line clock in force; null: serial time is real time.
std::shared_ptr<LineClock> line_clock();

// Makes a thread a participant of a line clock for its lifetime: the time
// cannot move while it runs. Made on one thread for another (a simulator's
// thread, registered before it starts), the thread calls bind() first.
class LineParticipant {
public:
    // Null clock: no part in anything.
    explicit LineParticipant(std::shared_ptr<LineClock> clock, bool bind_now = true);
    ~LineParticipant();
    LineParticipant(const LineParticipant&) = delete;
    LineParticipant& operator=(const LineParticipant&) = delete;
    // Makes the calling thread the participant.
    void bind();

private:
    std::shared_ptr<LineClock> clock_;
    LineClock::Participant* participant_ = nullptr;
};

// Starts a thread that takes part in the line clock in force (if any) from
// before it starts until its body ends: a test's own thread using a line.
std::thread start_participant_thread(std::function<void()> body);

// Marks a participating thread as waiting for another participant outside
// the line clock (the lock of a port another thread holds, a join) for a
// scope: the time may move meanwhile. Nothing for other threads.
class LineOutsideWait {
public:
    LineOutsideWait();
    ~LineOutsideWait();
    LineOutsideWait(const LineOutsideWait&) = delete;
    LineOutsideWait& operator=(const LineOutsideWait&) = delete;

private:
    LineClock* clock_ = nullptr;
    LineClock::Participant* participant_ = nullptr;
};

// Installs a line clock for a scope, starting at the serial time of now,
// with the calling thread as a participant. Simulators made meanwhile run on
// it for their lifetime (they hold it); serial time returns to real time
// when the scope ends.
class ScopedLineClock {
public:
    ScopedLineClock();
    ~ScopedLineClock();
    ScopedLineClock(const ScopedLineClock&) = delete;
    ScopedLineClock& operator=(const ScopedLineClock&) = delete;

    // The clock installed.
    LineClock& clock() const { return *clock_; }
    // Its line time in milliseconds.
    uint64_t now_ms() const { return clock_->now_ms(); }

private:
    std::shared_ptr<LineClock> clock_;
    std::unique_ptr<LineParticipant> me_;
};

}  // namespace plat
