/*
 * Gates the bus-activity event behind an atomic flag, so SDO transfers set it only after the
 * sleep-mode timer switches signalling on.
 */
#include "can/can_activity.h"

#include <atomic>

#include "platform/event.h"

namespace {

std::atomic<bool> g_enabled{false};

}  // namespace

plat::Event& can_activity_event() {
    static plat::Event& e = *new plat::Event(plat::Event::Reset::manual, false);
    return e;
}

void can_activity_enable(bool on) { g_enabled.store(on); }

bool can_activity_enabled() { return g_enabled.load(); }

void can_signal_activity() {
    if (g_enabled.load()) can_activity_event().set();
}
