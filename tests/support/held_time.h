// Holds shared virtual time still for as long as it lives: a participant
// thread that stays busy, blocked where the clock cannot see it. Needed when
// a test waits for another thread that is inside a wait outside the clock
// (a vendor call held at a simulator's gate): without it the clock would
// count that thread as waiting and could run a time-out to its end at once.
// Only waits that end by their condition can finish meanwhile, so a test
// must hold time only where nothing it waits for needs the time to move.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/thread.h"

namespace testing_support {

class HeldTime {
public:
    // The thread counts as a participant from here on (plat::Thread
    // registers it before the constructor returns).
    HeldTime()
        : holder_([this] {
              std::unique_lock lock(mutex_);
              released_cv_.wait(lock, [this] { return released_; });
          }) {}
    ~HeldTime() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        released_cv_.notify_all();
        holder_.join();
    }
    HeldTime(const HeldTime&) = delete;
    HeldTime& operator=(const HeldTime&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
    plat::Thread holder_;  // last: starts once the members it uses exist
};

}  // namespace testing_support
