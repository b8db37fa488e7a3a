/*
 * Keeps the process-wide acquisition state in one Ownership object that is never destroyed: the
 * held cross-process lock, the last zoom diffuser velocity written and the onboard capability. The
 * lock handle and the velocity are read and written under the object's mutex, while the capability
 * is atomic and is read without it. install_acquisition_upcalls registers release_lock once, so
 * acq_mgrclose can give back a lock that take_acquisition_lock took.
 */
#include "acquisition/manager/acq_ownership.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "acquisition/manager/acq_manager.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/cross_process_lock.h"
#include "util/upcalls.h"

namespace kelm::acquisition {

namespace {

constexpr const char* kLockName = "KELMPXCAL";
constexpr uint32_t kLockWaitMs = 500;

struct Ownership {
    std::mutex lock;  // guards the fields below
    std::unique_ptr<plat::CrossProcessLock> held;
    std::optional<double> zoomVelocity;
    // Atomic rather than guarded by the mutex, so setting and reading the capability never waits
    // on a lock operation.
    std::atomic<int32_t> onboard{0};
};

// Lives as long as the process: acq_mgrclose may run on any thread late.
Ownership& ownership() {
    // Allocated and never deleted, so the object stays valid even during static destruction.
    static Ownership& o = *new Ownership;
    return o;
}

// The lock release acq_mgrclose runs: only a held lock is released.
void release_lock(SystemInfo* /*record*/) {
    Ownership& o = ownership();
    std::lock_guard guard(o.lock);
    // A release without a held lock, or a second release, does nothing.
    if (o.held == nullptr) return;
    o.held->unlock();
    o.held.reset();
}

}  // namespace

void install_acquisition_upcalls() {
    static std::once_flag once;
    std::call_once(once, [] {
        upcall_install_acq_lock_release(release_lock);
        upcall_install_exposure(pl_set_exposure, pl_get_exposure);
    });
}

int32_t take_acquisition_lock() {
    Ownership& o = ownership();
    std::lock_guard guard(o.lock);
    // A second take in the same process keeps the existing handle and waits for nothing.
    if (o.held != nullptr) return NO_ERROR;
    auto lock = std::make_unique<plat::CrossProcessLock>(kLockName);
    // Only a signalled wait moves the handle into `held`. On a timeout or a failure the new lock
    // object is destroyed when the function returns. A failure falls through to the shared "Cannot
    // create" message.
    switch (lock->lock(kLockWaitMs)) {
    case plat::WaitResult::signalled: o.held = std::move(lock); return NO_ERROR;
    case plat::WaitResult::timed_out:
        msg_stamped("%s: Acquisition system in use by another process\n", "acq_mgrinit");
        return ERR_ACQ_INIT_DEV;
    case plat::WaitResult::failed: break;
    }
    msg_stamped("%s: Cannot create system resource\n", "acq_mgrinit");
    return ERR_ACQ_INIT_DEV;
}

bool acquisition_lock_held() {
    Ownership& o = ownership();
    std::lock_guard guard(o.lock);
    return o.held != nullptr;
}

void set_onboard_capability(int32_t value) { ownership().onboard = value; }
int32_t onboard_capability() { return ownership().onboard; }

bool zoom_velocity_differs(double velocity) {
    Ownership& o = ownership();
    std::lock_guard guard(o.lock);
    // An empty optional never equals a double, so the first check after a start-up or a forget
    // always reports a difference.
    return o.zoomVelocity != velocity;
}

void remember_zoom_velocity(double velocity) {
    Ownership& o = ownership();
    std::lock_guard guard(o.lock);
    o.zoomVelocity = velocity;
}

void forget_zoom_velocity() {
    Ownership& o = ownership();
    std::lock_guard guard(o.lock);
    o.zoomVelocity.reset();
}

}  // namespace kelm::acquisition
