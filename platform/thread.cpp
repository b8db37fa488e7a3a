#include "platform/thread.h"

#include <cerrno>
#include <utility>

#include "platform/clock.h"

namespace plat {

Thread::Thread(std::function<void()> body) : done_(std::make_shared<Event>(Event::Reset::manual, false)) {
    // The thread takes part in shared virtual time from before it starts,
    // so the time cannot jump past it while it is being created.
    void* participant = clock_detail::reserve_participant();
    try {
        thread_ = std::thread([done = done_, body = std::move(body), participant] {
            clock_detail::adopt_participant(participant);
            body();
            // Ended before it leaves the clock: a thread joining it must not
            // look like a waiter the time could jump for.
            done->set();
            clock_detail::release_participant(participant);
        });
    } catch (...) {
        // No thread will ever release it: shared virtual time would stand
        // still for good.
        clock_detail::release_participant(participant);
        throw;
    }
}

Thread::~Thread() {
    if (join() == EDEADLK) thread_.detach();
}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        if (join() == EDEADLK) thread_.detach();
        done_ = std::move(other.done_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

int Thread::join() {
    if (!thread_.joinable()) return 0;
    if (is_current()) return EDEADLK;
    // Waiting on the end event first lets a virtual clock see the wait.
    done_->wait(WAIT_FOREVER);
    thread_.join();
    return 0;
}

WaitResult Thread::join_for(uint32_t timeout_ms) {
    if (!thread_.joinable() || is_current()) return WaitResult::failed;
    const WaitResult r = done_->wait(timeout_ms);
    if (r == WaitResult::signalled) thread_.join();
    return r;
}

WaitResult Thread::wait_finished(uint32_t timeout_ms) const {
    if (done_ == nullptr || is_current()) return WaitResult::failed;
    return done_->wait(timeout_ms);
}

}  // namespace plat
