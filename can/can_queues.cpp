#include "can/can_queues.h"

#include <array>
#include <atomic>
#include <mutex>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/named_objects.h"
#include "platform/sync.h"

namespace kelm::can_detail {

namespace {

struct LockSpec {
    const char* name;     // the named object
    const char* message;  // printed when it cannot be created
};
// In creation order.
constexpr std::array<LockSpec, 3> kLocks{{
    {"KelmCanEventMutex", "CanCreateSyncObjects: Cannot create CanEventMutex\n"},
    {"KelmPdoQueueMutex", "CanCreateSyncObjects: Cannot create PdoQueueMutex\n"},
    {"KelmEmcyQueueMutex", "CanCreateSyncObjects: Cannot create EmcyQueueMutex\n"},
}};

struct LockSet {
    std::mutex creating;
    std::array<plat::EventHandle, 3> handles;       // kept for the process's life
    std::array<std::atomic<plat::Event*>, 3> events{};
};

LockSet& lock_set() {
    static LockSet& set = *new LockSet;
    return set;
}

}  // namespace

Queues& queues() {
    static Queues& q = *new Queues;
    return q;
}

int32_t create_locks(bool report) {
    LockSet& set = lock_set();
    std::lock_guard guard(set.creating);
    for (size_t i = 0; i < kLocks.size(); ++i) {
        if (set.handles[i]) continue;
        set.handles[i] = plat::create_named_event(kLocks[i].name, plat::Event::Reset::automatic, true);
        if (!set.handles[i]) {
            if (report) gl_msg_print("%s", kLocks[i].message);
            return ERR_UNKNOWN;
        }
        set.events[i].store(set.handles[i].get());
    }
    return NO_ERROR;
}

plat::Event* lock_event(Lock which) {
    LockSet& set = lock_set();
    const auto i = static_cast<size_t>(which);
    if (plat::Event* e = set.events[i].load()) return e;
    // First use before the instrument was switched on (a poll, a pass-
    // through): create them now; a failure is reported by the next
    // CanCreateSyncObjects.
    create_locks(false);
    return set.events[i].load();
}

LockHold::LockHold(Lock which) : lockEvent_(lock_event(which)), event_(nullptr) { take(); }

LockHold::~LockHold() { release(); }

void LockHold::take() {
    if (event_ != nullptr || lockEvent_ == nullptr) return;
    lockEvent_->wait(plat::WAIT_FOREVER);
    event_ = lockEvent_;
}

void LockHold::release() {
    if (event_ == nullptr) return;
    event_->set();
    event_ = nullptr;
}

}  // namespace kelm::can_detail
