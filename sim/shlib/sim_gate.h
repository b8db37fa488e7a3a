// A gate an export waits at, outside the simulator's lock, while a test
// holds it: keeps a vendor call in flight for as long as the test needs
// (an open that takes long, a read waiting for frames).
#pragma once

#include <condition_variable>
#include <mutex>

namespace kelm_sim {

class SimGate {
public:
    // Callers of pass() wait from now on, until release().
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        opened_.notify_all();
    }
    // Waits while the gate is held. Call it without the simulator's lock.
    void pass() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return !held_; });
    }
    bool held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool held_ = false;
};

}  // namespace kelm_sim
