#include "platform/thread.h"

#include <utility>

#include "platform/clock.h"

namespace plat {

Thread::Thread(std::function<void()> body) : done_(std::make_shared<Event>(Event::Reset::manual, false)) {
    // The thread takes part in shared virtual time from before it starts,
    // so the time cannot jump past it while it is being created.
    void* participant = clock_detail::reserve_participant();
    thread_ = std::thread([done = done_, body = std::move(body), participant] {
        clock_detail::adopt_participant(participant);
        body();
        // Ended before it leaves the clock: a thread joining it must not
        // look like a waiter the time could jump for.
        done->set();
        clock_detail::release_participant(participant);
    });
}

Thread::~Thread() { join(); }

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        join();
        done_ = std::move(other.done_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

void Thread::join() {
    if (!thread_.joinable()) return;
    // Waiting on the end event first lets a virtual clock see the wait.
    if (thread_.get_id() != std::this_thread::get_id()) done_->wait(WAIT_FOREVER);
    thread_.join();
}

WaitResult Thread::join_for(uint32_t timeout_ms) {
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return WaitResult::failed;
    const WaitResult r = done_->wait(timeout_ms);
    if (r == WaitResult::signalled) thread_.join();
    return r;
}

}  // namespace plat
