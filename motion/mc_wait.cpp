#include "motion/mc_wait.h"

#include "errors/err_codes.h"
#include "motion/mc_ops.h"
#include "util/app_hooks.h"
#include "util/pause.h"

int32_t mc_wait_step(McInfo* info, int32_t pause_ms, int32_t stop_axis) {
    if (u_app_abort_requested()) {
        // The abort is the answer; a failing stop changes nothing about it.
        gl_mc_ops.stop(info, stop_axis);
        u_pause_ms(MC_ABORT_STOP_MS);
        return ERR_PELLAGOR_ABORTED;
    }
    u_pause_ms(pause_ms);
    return NO_ERROR;
}
