// The bus-activity signal of the sleep-mode timer: SDO transfers set it so
// that activity restarts the sleep time-out. A process-lifetime event that
// the sleep-mode thread only waits on and resets; setting it is safe from
// any thread at any time. Until the sleep mode enables it, nothing is set.
#pragma once

namespace plat {
class Event;
}

// The event (manual reset: the sleep-mode thread resets it), created on
// first use, never destroyed.
plat::Event& can_activity_event();
// Whether transfers signal it: switched on by the sleep-mode timer.
void can_activity_enable(bool on);
// Whether transfers signal it.
bool can_activity_enabled();
// Sets the event when enabled.
void can_signal_activity();
