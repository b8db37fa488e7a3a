// sleep_timer: starts and stops the sleep-mode timer of a CAN instrument.
//
//   sleep_timer
//
// Shows the order of the sleep-mode calls: sleep_mode_applicable says
// whether the instrument has the timer (CAN board, system type 23, 25, 30
// or 32, a sleep time-out above 0); sleep_mode_start starts its thread,
// which pushes instrument event 10 ("go to sleep") when the time-out passes
// without CAN activity; the application answers with
// sleep_mode_confirm_sleep and later sleep_mode_wake_up; sleep_mode_stop
// ends the thread before the record goes. No call returns an error code.
#include <cstdio>
#include <memory>

#include "kelm/calibration/system_info.h"
#include "kelm/light/sleep_mode.h"

int main() {
    auto si = std::make_unique<SystemInfo>();
    si->instrBdType = 8;    // the CAN board
    si->systemType = 23;
    si->sleepTimeout = 60;  // seconds without activity
    if (!sleep_mode_applicable(si.get())) {
        std::fprintf(stderr, "sleep_timer: this instrument has no sleep mode\n");
        return 2;
    }
    sleep_mode_start(si.get());
    std::printf("sleep timer running: %s\n", sleep_mode_running() ? "yes" : "no");
    if (!sleep_mode_stop()) {
        std::fprintf(stderr, "sleep_timer: the timer did not stop\n");
        return 3;
    }
    std::printf("sleep timer stopped: %s\n", sleep_mode_running() ? "no" : "yes");
    return 0;
}
