// The four CAN event queues and their three locks (internal to can/).
#pragma once

#include <deque>

#include "can/can_event_records.h"
#include "platform/event.h"

namespace kelm::can_detail {

struct Queues {
    std::deque<PdoRecord> pdo;
    std::deque<EmcyRecord> emcy;
    std::deque<CanEventRecord> canEvents;          // guarded by the CAN event lock
    std::deque<InstrumentEventRecord> instrEvents; // guarded by the CAN event lock
};

// The queues: built before first use, never destroyed, so a library thread
// that calls a handler late in the process's exit still finds them.
Queues& queues();

enum class Lock { canEvent, pdoQueue, emcyQueue };

// The lock's event, or null when it could not be created.
plat::Event* lock_event(Lock which);
// Creates the locks that do not exist yet, in order, stopping at one that
// cannot be created (with a message when `report`). NO_ERROR or ERR_UNKNOWN.
int32_t create_locks(bool report);

// Holds a lock for a scope: taking waits without limit, releasing sets the
// event. Without the lock's event nothing is held and held() is false.
class LockHold {
public:
    explicit LockHold(Lock which);
    ~LockHold();
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;
    bool held() const { return event_ != nullptr; }
    void release();
    void take();

private:
    plat::Event* lockEvent_;
    plat::Event* event_;
};

}  // namespace kelm::can_detail
