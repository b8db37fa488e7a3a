// A gate an export waits at, outside the simulator's lock, while a test
// holds it: keeps a vendor call in flight for as long as the test needs
// (an open that takes long, a read waiting for frames). The arrivals count
// what a test is waiting for, so it never has to guess by time whether a
// caller has got there yet.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kelm_sim {

// A count that tests wait on: how many times something happened since it
// was last cleared.
class SimArrivals {
public:
    void clear() {
        std::lock_guard lock(mutex_);
        count_ = 0;
    }
    void arrive() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        arrived_.notify_all();
    }
    // How many times it happened so far: a test reads it before looking at
    // what it waits for, then waits for one more.
    int32_t count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // Waits until the count reaches `count`; returns the count. Call it
    // without the simulator's lock.
    int32_t wait_for(int32_t count) {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return count_ >= count; });
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    int32_t count_ = 0;
};

class SimGate {
public:
    // Callers of pass() wait from now on, until release(); the arrivals
    // count from here.
    void hold() {
        {
            std::lock_guard lock(mutex_);
            held_ = true;
        }
        arrivals_.clear();
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        opened_.notify_all();
    }
    // Counts the caller as arrived and waits while the gate is held. Call
    // it without the simulator's lock.
    void pass() {
        arrivals_.arrive();
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return !held_; });
    }
    bool held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // Waits until `count` callers have come to the gate since it was held.
    int32_t wait_arrivals(int32_t count) { return arrivals_.wait_for(count); }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool held_ = false;
    SimArrivals arrivals_;
};

}  // namespace kelm_sim
