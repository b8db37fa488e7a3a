// motion_stage_commands: the stage commands over a stage set up through the
// motion wrapper library (here its simulator): an XY move that waits, the
// positions read back, a focus adjustment and the focus zero, and the
// status dump.
//
//   KELM_LIB_PATH=<folder of libMotionWrapperInterface.so> motion_stage_commands
//
// The commands check the axes, hold the joysticks and position reports off
// around the move (and give them back), wait for the stop and log their own
// failure line; the application only reads the results.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "kelm/calibration/sb_release.h"
#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"
#include "kelm/motion/commands/mc_commands.h"
#include "kelm/motion/mc_model.h"
#include "kelm/motion/mc_ops.h"
#include "kelm/util/dev_table.h"

namespace {

int fail(const char* what, int32_t err) {
    std::fprintf(stderr, "motion_stage_commands: %s: %s\n", what, err_name(err));
    return 2;
}

// A position to three places; a rounding residue below zero shows as 0.000.
double shown(float pos) { return std::round(pos * 1000.0) / 1000.0 + 0.0; }

int run(SystemInfo* si) {
    if (const int32_t err = mc_setup(si, 0); err != 0) return fail("set-up", err);
    McInfo* mc = si->motionCtrlInfo;
    // Absolute moves need a home: X, Y and Z find theirs.
    const int32_t axes[] = {mc->x_axis, mc->y_axis, mc->z_axis};
    if (const int32_t err = gl_mc_ops.home_multiple_axes(mc, axes, 3, 0); err != 0) return fail("home", err);

    if (const int32_t err = mc_move_xy_abs(mc, 0.5f, -0.25f, true); err != 0) return fail("move XY", err);
    float x = 0;
    float y = 0;
    if (const int32_t err = mc_get_x_pos(mc, &x); err != 0) return fail("read X", err);
    if (const int32_t err = mc_get_y_pos(mc, &y); err != 0) return fail("read Y", err);
    std::printf("X at %.3f, Y at %.3f\n", x, y);

    // Focus: the delta goes to Z as delta x 1e-6 axis units (0.1 here);
    // then that position becomes Z's zero.
    if (const int32_t err = mc_adjust_focus(mc, 100000.0f); err != 0) return fail("adjust focus", err);
    float z = 0;
    if (const int32_t err = mc_get_z_pos(mc, &z); err != 0) return fail("read Z", err);
    std::printf("Z at %.3f\n", shown(z));
    if (const int32_t err = mc_set_focus_zero(mc); err != 0) return fail("focus zero", err);
    if (const int32_t err = mc_get_z_pos(mc, &z); err != 0) return fail("read Z", err);
    std::printf("Z at %.3f after the focus zero\n", shown(z));

    return mc_show_status(mc, stdout) != 0 ? 2 : 0;
}

}  // namespace

int main() {
    // The wrapper library reads its own configuration: the file need only
    // exist; a name of its own, so that runs side by side do not share it.
    const std::string name = "motion_stage_commands_" + std::to_string(std::random_device{}()) + ".xml";
    const std::filesystem::path config = std::filesystem::temp_directory_path() / name;
    std::ofstream(config) << "<stage/>\n";
    SystemInfo* si = &gl_sys_info[0];
    si->motionCtrl[0].set(config.string());
    si->motionCtrl[1].set("PhasorixX");
    const int status = run(si);
    sb_release(si);
    dev_close_cntrl();
    std::filesystem::remove(config);
    if (status == 0) std::printf("stage closed\n");
    return status;
}
