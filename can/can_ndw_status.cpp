/*
 * Holds the ND wheel's home status and moving flag in atomics shared by the event-poll thread and
 * the callers' threads, and sets the named stopped event when a stored status turns moving off.
 */
#include "can/can_ndw_status.h"

#include <atomic>

#include "platform/named_objects.h"

namespace {

std::atomic<int32_t> g_home_status{0};
std::atomic<int32_t> g_moving{0};

}  // namespace

int32_t can_ndw_home_status() { return g_home_status.load(); }
int32_t can_ndw_moving() { return g_moving.load(); }
void can_ndw_set_home_status(int32_t status) { g_home_status.store(status); }
void can_ndw_set_moving(int32_t moving) { g_moving.store(moving); }

void can_ndw_store_status(int32_t homeStatus, int32_t moving) {
    g_home_status.store(homeStatus);
    // exchange reads and replaces in one step, so of two concurrent stores of zero only one sees
    // the transition and sets the event.
    const int32_t was = g_moving.exchange(moving);
    if (was != 0 && moving == 0) {
        if (plat::EventHandle stopped = plat::open_named_event(kCanNdwStoppedEventName)) stopped->set();
    }
}
