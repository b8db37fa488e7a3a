/*
 * Implements the shared helpers of the stage commands: axis checks by index field, the cached-mode
 * switch, the poll pause, backlash conversion and the held-move guard, whose held_ flag tracks
 * whether a delay_motion hold is open.
 */
#include "motion/commands/mc_cmd_support.h"

#include "errors/err_codes.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_ops.h"
#include "util/pause.h"

namespace kelm::mc_cmd {

int32_t check_present_active(McInfo* info, uint16_t index) {
    const McAxis* a = axis_at(info, index);
    if (a == nullptr) return ERR_MC_INVALID_AXIS;
    return a->active == 0 ? ERR_MC_AXIS_INACTIVE : NO_ERROR;
}

int32_t ensure_mode(McInfo* info, int32_t axis, int16_t mode) {
    // Compares the cached mode, so no call is made when it already matches; axis must index
    // info->axes.
    if (info->axes[axis].mode == mode) return NO_ERROR;
    return gl_mc_ops.set_mode(info, axis, mode);
}

void pause_poll(const McInfo* info) { u_pause_ms(info->pollMs); }

float backlash_units(const McAxis& a) { return a.backlash / MC_BACKLASH_PER_UNIT; }

int32_t HeldMoves::hold() {
    const int32_t err = gl_mc_ops.delay_motion(info_, 1);
    held_ = err == NO_ERROR;
    return err;
}

int32_t HeldMoves::release() {
    const int32_t err = gl_mc_ops.delay_motion(info_, 0);
    if (err == NO_ERROR) held_ = false;
    return err;
}

int32_t HeldMoves::finish(int32_t err) {
    if (err != NO_ERROR && held_) gl_mc_ops.cancel_delayed_motion(info_);
    held_ = false;
    return err;
}

}  // namespace kelm::mc_cmd
