/*
 * Runs the stage step of the instrument program. When both motion controller names are set, it
 * sets up the controller, homes X and Y, moves them and reads them back; when the position
 * instrument type is nonzero, it reads that instrument. Each helper prints the first failing call
 * with its error name and returns false.
 */
#include "stage.h"

#include <cstdio>

#include "kelm/errors/err_name.h"
#include "kelm/motion/commands/mc_commands.h"
#include "kelm/motion/mc_model.h"
#include "kelm/motion/mc_ops.h"
#include "kelm/posinstr/pi_dmi_ctrl.h"
#include "kelm/posinstr/pi_units.h"

namespace {

// Where the stage goes, in the axes' units.
constexpr float kX = 0.5f;
constexpr float kY = -0.25f;

bool stage_failed(const char* what, int32_t err) {
    if (err == 0) return false;
    std::printf("measure: %s failed: %s\n", what, err_name(err));
    return true;
}

bool move_xy(SystemInfo* si) {
    // Set-up comes first, because the controller info read on the next line is passed to every
    // later motion call.
    if (stage_failed("motion set-up", mc_setup(si, 0))) return false;
    McInfo* mc = si->motionCtrlInfo;
    // An absolute move needs a home.
    const int32_t axes[] = {mc->x_axis, mc->y_axis};
    if (stage_failed("stage home", gl_mc_ops.home_multiple_axes(mc, axes, 2, 0))) return false;
    if (stage_failed("stage move", mc_move_xy_abs(mc, kX, kY, true))) return false;
    float x = 0.0f;
    float y = 0.0f;
    // If X cannot be read, Y is not tried.
    if (stage_failed("stage X", mc_get_x_pos(mc, &x)) || stage_failed("stage Y", mc_get_y_pos(mc, &y))) return false;
    std::printf("stage: moved to X %.3f, Y %.3f; at X %.3f, Y %.3f\n", kX, kY, x, y);
    return true;
}

bool read_position_instrument(SystemInfo* si) {
    // The first read initialises the instrument, the second reads it.
    double start = 0.0;
    double now = 0.0;
    if (stage_failed("position instrument", pi_dmiCtrl_readPos(si, PI_UNIT_MICROMETRE, &start)) ||
        stage_failed("position instrument", pi_dmiCtrl_readPos(si, PI_UNIT_MICROMETRE, &now)))
        return false;
    // Only the difference is printed; the first reading serves as zero.
    std::printf("position instrument: %.3f um from where it started\n", now - start);
    return true;
}

}  // namespace

bool move_stage(SystemInfo* si) {
    const bool has_motion = !si->motionCtrl[0].empty() && !si->motionCtrl[1].empty();
    if (!has_motion && si->posInstrType == 0) {
        std::printf("stage: none\n");
        return true;
    }
    // A failed move stops here; the position instrument is read only after a successful move or
    // when there is no motion controller.
    if (has_motion && !move_xy(si)) return false;
    return si->posInstrType == 0 || read_position_instrument(si);
}
