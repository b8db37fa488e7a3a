// The sleep-mode timer of the CAN instruments of system types 23, 25, 30
// and 32. A thread times the calibration's sleepTimeout; every SDO transfer
// marked as activity restarts the timing. When the time runs out the
// thread pushes instrument event 10 ("go to sleep") once a second until the
// application confirms with sleep_mode_confirm_sleep, then waits for
// sleep_mode_wake_up before it times again.
#pragma once

#include <cstdint>

struct SystemInfo;

// The instrument event the thread pushes.
inline constexpr int32_t SLEEP_MODE_EVENT_CODE = 10;

// CAN board, system type 23, 25, 30 or 32, and a sleep time-out above 0.
bool sleep_mode_applicable(const SystemInfo* si);

// Starts the thread for `si` unless one runs (a thread that ended on its
// own after a stop gave up on it is joined first). The record must outlive
// the thread (stop it first).
void sleep_mode_start(SystemInfo* si);

// Ends the thread: false when none runs, or when it did not end within
// 5000 ms (it is then kept, and a later stop may try again).
bool sleep_mode_stop();

// Whether a thread runs (started and not ended).
bool sleep_mode_running();

// For the application: the instrument went to sleep (ends the notices).
void sleep_mode_confirm_sleep();
// For the application: the instrument is to wake up (timing starts again).
void sleep_mode_wake_up();
