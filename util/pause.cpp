/*
 * Sleeps for one wait's pause, then gives the application idle time.
 */
#include "util/pause.h"

#include "util/app_hooks.h"
#include "util/timing.h"

void u_pause_ms(int32_t n) {
    u_sleep_ms(n);
    u_app_idle();
}
