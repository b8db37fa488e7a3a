// The process-wide side of the acquisition manager: the lock "KELMPXCAL"
// that makes one process the owner of the acquisition hardware, the
// upcalls the manager installs, and the figures it keeps for the process.
#pragma once

#include <cstdint>

struct SystemInfo;

namespace kelm::acquisition {

// Installs, once per process, the acquisition lock's release (run by
// acq_mgrclose) and the exposure entry of the board-5 layer.
void install_acquisition_upcalls();

// Takes "KELMPXCAL", waiting up to 500 ms: NO_ERROR, or ERR_ACQ_INIT_DEV
// after its message ("Cannot create system resource", "Acquisition system
// in use by another process"). Taking it while this process holds it
// changes nothing.
int32_t take_acquisition_lock();
// Whether this process holds it.
bool acquisition_lock_held();

// The grabber's onboard processing capability ("ONBOARD PROC").
void set_onboard_capability(int32_t value);
int32_t onboard_capability();

// Whether `velocity` differs from the zoom diffuser velocity the manager
// wrote last (none yet: it differs); remember_ keeps one written.
bool zoom_velocity_differs(double velocity);
void remember_zoom_velocity(double velocity);
// Forgets it, so the next one is written (a new start-up).
void forget_zoom_velocity();

}  // namespace kelm::acquisition
