// The automatic light control (AGC) of the CAN instruments whose light goes
// through a neutral-density wheel: a background thread that looks at camera
// frames and turns the wheel until the brightest part of the image matches
// the channel's target. One AGC per process; it serves the slot it was
// started with. On any other instrument every operation does nothing and
// returns 0.
#pragma once

#include <cstdint>

struct SystemInfo;

/// Makes the stop event if it does not exist yet and then clears the active
/// mode, the remembered mode and the suspend count; an existing event and
/// the state are left alone. Installs the upcalls of the acquisition
/// manager and the SDO layer and the slot's release hook (once).
/// Returns 0.
int32_t can_agc_init();

/// Stops a running thread (can_agc_stop_thread's error is returned) and
/// closes the stop event.
int32_t can_agc_free();

/// Resets the stop event and starts the thread for `si` (a thread that
/// ended on its own is joined first); ERR_INTERNAL_TQ when it cannot be
/// started, or when a thread still runs.
int32_t can_agc_start_thread(SystemInfo* si);

/// Signals the stop event and waits up to 5000 ms for the thread; on
/// time-out prints "can_agc_stop_thread: failed to stop thread within 5
/// sec" and returns ERR_INTERNAL_TQ, keeping the thread. 0 without a thread.
int32_t can_agc_stop_thread();

/// Starts the AGC for automatic mode `mode` (1 or 2): not applicable prints
/// "can_agc_start: CAN AGC is not applicable" and returns 0; mode 0 gives
/// ERR_INVALID_PARAM; in alignment view returns 0 without remembering the
/// mode; otherwise remembers it and starts the thread when nothing is
/// suspended and live viewing is on. Callers stop a running AGC first.
int32_t can_agc_start(SystemInfo* si, int32_t mode);

/// Stops the AGC: clears the active mode, the remembered mode and the
/// suspend count; when a thread was stopped, reads the wheel's level into
/// the channel's llcLevel and returns the read's result. A stop that times
/// out returns ERR_INTERNAL_TQ and changes nothing.
int32_t can_agc_stop(SystemInfo* si);

/// Suspends (`suspend` true: counts up, stops a thread and remembers its
/// mode) or resumes (counts down) the AGC; when the count is 0 afterwards, a
/// remembered mode restarts it while live viewing is on.
int32_t can_agc_suspend(SystemInfo* si, bool suspend);

/// The active mode: 0 when no AGC runs, else 1 or 2.
int32_t can_agc_mode();

/// Whether a thread exists (started and not yet joined by a stop), even
/// when it has ended on its own.
bool can_agc_running();

/// The alignment-view state into `state`: on the systems with an alignment
/// view 1 when live viewing uses the secondary camera, else 0; on a system
/// with an auxiliary motor (present) 1 at its position 1 and 0 otherwise;
/// else 255. Returns 0 or the motor read's error.
int32_t can_get_av_mode(SystemInfo* si, uint8_t* state);

/// The thread's body (called by can_agc_start_thread's thread): runs the
/// control until the stop event or ten consecutive failures; returns 0 or
/// the error that ended it, in which case the active mode becomes 0.
int32_t can_agc_thread_func(SystemInfo* si);
