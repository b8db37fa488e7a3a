// A thread of the library. Joining may wait with a time-out: the thread
// sets an event as its body ends, and a timed join waits on that event.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "kelm/platform/event.h"

namespace plat {

// A thread of the library, joinable with a time-out.
class Thread {
public:
    Thread() = default;
    // Starts a thread running `body`; throws std::system_error when the
    // system cannot start one (as std::thread does).
    explicit Thread(std::function<void()> body);
    // Joins a thread that was not joined yet. Destroyed by its own body, it
    // lets the thread run to its end on its own.
    ~Thread();
    // Takes the thread of the other object.
    Thread(Thread&&) noexcept = default;
    // Joins this object's thread (or, from its own body, lets it run on),
    // then takes that of `other`.
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Whether a thread was started and not joined yet.
    bool joinable() const { return thread_.joinable(); }
    // Waits for the body to end: 0, or EDEADLK when called from the body
    // itself, which can never see itself end (the thread stays joinable).
    int join();
    // Waits at most `timeout_ms` for the body to end and joins it then;
    // after a time-out the thread is still running and joinable. Fails when
    // there is no thread to join, or when called from the body itself.
    WaitResult join_for(uint32_t timeout_ms);
    // Whether the calling thread is this thread.
    bool is_current() const { return thread_.joinable() && thread_.get_id() == std::this_thread::get_id(); }
    // Whether the body has ended (the thread may not be joined yet).
    bool finished() const { return done_ != nullptr && done_->is_set(); }
    // Waits at most `timeout_ms` for the body to end, leaving the thread to
    // whoever joins it (an owner that joins later, under its own lock).
    // Fails when no thread was started, or when called from the body itself.
    WaitResult wait_finished(uint32_t timeout_ms) const;

private:
    std::shared_ptr<Event> done_;
    std::thread thread_;
};

}  // namespace plat
