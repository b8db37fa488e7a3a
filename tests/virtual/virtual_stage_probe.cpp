// What an application does with the stage under kelm-virtual: reads the
// instrument's calibration file by name from the configuration folder, sets
// the motion controller up from its MotionCtrl line, homes X and Y, moves
// them and reads them back (the position the library keeps and the count
// the controller reports), then reads the position instrument of its
// PosInstr line. Prints what it found as name=value lines; exits 1 on the
// first failure.
#include <cstdio>
#include <cstdlib>

#include "calibration/sb_read_cal.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "errors/err_name.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/pi_units.h"
#include "util/dev_table.h"

namespace {

int fail(const char* what, int32_t err) {
    std::fprintf(stderr, "virtual_stage_probe: %s: %s\n", what, err_name(err));
    return 1;
}

int stage(SystemInfo* si) {
    if (const int32_t err = mc_setup(si, 0); err != 0) return fail("motion set-up", err);
    McInfo* mc = si->motionCtrlInfo;
    const int32_t axes[] = {mc->x_axis, mc->y_axis};
    if (const int32_t err = gl_mc_ops.home_multiple_axes(mc, axes, 2, 0); err != 0) return fail("home X and Y", err);
    if (const int32_t err = mc_move_xy_abs(mc, 0.5f, -0.25f, true); err != 0) return fail("move X and Y", err);
    float x = 0;
    float y = 0;
    if (const int32_t err = mc_get_x_pos(mc, &x); err != 0) return fail("read X", err);
    if (const int32_t err = mc_get_y_pos(mc, &y); err != 0) return fail("read Y", err);
    int32_t counts = 0;
    if (const int32_t err = gl_mc_ops.get_ipos(mc, mc->x_axis, &counts); err != 0) return fail("X's count", err);
    std::printf("x=%.3f\ny=%.3f\nx_counts=%d\n", x, y, counts);
    return 0;
}

// The position instrument: the first read initialises it, the second reads it.
int position_instrument(SystemInfo* si) {
    for (const char* name : {"posinstr_start", "posinstr"}) {
        double micrometres = 0;
        if (const int32_t err = pi_dmiCtrl_readPos(si, PI_UNIT_MICROMETRE, &micrometres); err != 0)
            return fail("read the position instrument", err);
        std::printf("%s=%.3f\n", name, micrometres);
    }
    return 0;
}

}  // namespace

int main() {
    for (const char* name : {"KELM_VIRTUAL_DIR", "KELM_VIRTUAL_MOTION_PORT", "KELM_VIRTUAL_POSINSTR_PORT"}) {
        const char* value = std::getenv(name);
        std::printf("%s=%s\n", name, value != nullptr ? value : "");
    }
    std::fflush(stdout);
    if (const int32_t err = sb_readCal(0, "instrument.cal"); err != 0) return fail("calibration file", err);
    SystemInfo* si = &gl_sys_info[0];
    std::printf("motion_device=%s\nposinstr_kind=%d\nposinstr_port=%s\n", si->motionCtrl[1].c_str(), si->posInstrType,
                si->posInstrArg[0].c_str());
    if (const int32_t err = dev_init_cntrl(false); err != 0) return fail("device table", err);
    int status = stage(si);
    if (status == 0 && si->posInstrType != 0) status = position_instrument(si);
    sb_release(si);
    dev_close_cntrl();
    if (status == 0) std::printf("closed=yes\n");
    return status;
}
