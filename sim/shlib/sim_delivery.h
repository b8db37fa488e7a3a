// A simulator's calls into the library (handlers, callbacks), made in the
// order they were queued and never under the simulator's lock: a handler
// may call the simulator's exports, which take it.
//
// Items are queued with the lock held. By default a thread of the
// simulator's own delivers them, as the vendor library's thread would.
// Inline, the thread that queued them delivers them itself once it has let
// go of the lock (deliver_inline), so that callbacks run on the test's
// thread: what a test on the shared virtual clock needs, whose time a
// thread of the simulator would not take part in.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "sim/shlib/sim_core.h"

namespace kelm_sim {

template <class Item>
class SimDelivery {
public:
    // `prepare(item)`, called with the lock held, returns the call to make
    // without it (empty: nothing to call, say no handler is registered).
    using Prepare = std::function<std::function<void()>(const Item&)>;

    explicit SimDelivery(Prepare prepare) : prepare_(std::move(prepare)) {}
    SimDelivery(const SimDelivery&) = delete;
    SimDelivery& operator=(const SimDelivery&) = delete;

    // Stops the thread at exit; the core outlives it (make_leaked_core).
    ~SimDelivery() {
        {
            auto lock = core().lock();
            quit_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // With the lock held.
    void queue(const Item& item) {
        items_.push_back(item);
        if (inline_) return;
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }
    // Drops what is queued (a reset); a call in progress ends on its own.
    void clear() { items_.clear(); }
    void set_inline(bool on) {
        inline_ = on;
        if (!on && !items_.empty()) queue_wake();
    }

    // Without the lock: inline, delivers what is queued on this thread;
    // otherwise nothing.
    void deliver_inline() {
        auto lock = core().lock();
        if (inline_) drain(lock);
    }

    // Without the lock: returns once everything queued is delivered and no
    // call is in progress (inline, delivering it on this thread first).
    void wait_idle() {
        auto lock = core().lock();
        if (inline_) drain(lock);
        idle_.wait(lock, [this] { return items_.empty() && !delivering_; });
    }

private:
    void queue_wake() {
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    // Delivers queued items one at a time, one caller at a time.
    void drain(std::unique_lock<std::mutex>& lock) {
        while (!items_.empty() && !delivering_) deliver_one(lock);
    }

    void deliver_one(std::unique_lock<std::mutex>& lock) {
        const Item item = items_.front();
        items_.pop_front();
        const std::function<void()> call = prepare_(item);
        delivering_ = true;
        lock.unlock();
        if (call) call();
        lock.lock();
        delivering_ = false;
        idle_.notify_all();
    }

    void run() {
        auto lock = core().lock();
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || (!inline_ && !items_.empty() && !delivering_); });
            if (quit_) return;
            deliver_one(lock);
        }
    }

    const Prepare prepare_;
    std::deque<Item> items_;
    bool delivering_ = false;
    bool inline_ = false;
    bool quit_ = false;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::thread thread_;
};

}  // namespace kelm_sim
