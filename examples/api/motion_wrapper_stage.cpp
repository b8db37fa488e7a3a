// motion_wrapper_stage: sets a stage up through the motion wrapper library,
// here its simulator, homes the X axis, moves it and reads it back.
//
//   KELM_LIB_PATH=<folder of libMotionWrapperInterface.so> motion_wrapper_stage
//
// Shows the calls of an application whose calibration file names the
// wrapper library ("MotionCtrl <config> PhasorixX"): mc_setup binds the
// library, opens the controller and reads the axis table from it (no
// configuration file of ours is read; the library gets the name); the
// backend's operations (gl_mc_ops) home, move and report; mc_get_pos reads
// the position in user units; sb_release closes the controller.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "kelm/calibration/sb_release.h"
#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"
#include "kelm/motion/mc_info.h"
#include "kelm/motion/mc_model.h"
#include "kelm/motion/mc_ops.h"
#include "kelm/util/dev_table.h"

namespace {

int fail(const char* what, int32_t err) {
    std::fprintf(stderr, "motion_wrapper_stage: %s: %s\n", what, err_name(err));
    return 2;
}

// Starts a move of `axis` and polls its status until it has stopped.
int32_t move_and_wait(McInfo* mc, int32_t axis, float to) {
    int32_t err = mc_move_bracket_begin(mc, true);
    if (err == 0) err = gl_mc_ops.set_mode(mc, axis, MC_MODE_ABSOLUTE);
    if (err == 0) err = gl_mc_ops.move(mc, axis, to);
    int32_t status = 1;  // moving
    while (err == 0 && status == 1) err = gl_mc_ops.get_status(mc, axis, &status);
    const int32_t end = mc_move_bracket_end(mc, true);
    return err != 0 ? err : end;
}

int run(SystemInfo* si) {
    if (const int32_t err = mc_setup(si, 0); err != 0) return fail("set-up", err);
    McInfo* mc = si->motionCtrlInfo;
    std::printf("axes:");
    for (const McAxis& axis : mc->axes) {
        if (axis.active != 0) std::printf(" %c", axis.label);
    }
    std::printf("\n");
    const int32_t x = mc->x_axis;
    if (const int32_t err = gl_mc_ops.find_home(mc, x); err != 0) return fail("home X", err);
    std::printf("X homed\n");
    if (const int32_t err = move_and_wait(mc, x, 0.25f); err != 0) return fail("move X", err);
    float pos = 0;
    if (const int32_t err = mc_get_pos(mc, x, &pos); err != 0) return fail("read X", err);
    std::printf("X at %.3f\n", pos);
    return 0;
}

}  // namespace

int main() {
    // The wrapper library reads its own configuration: the file need only exist.
    // A name of its own, so that runs side by side do not share it.
    const std::string name = "motion_wrapper_stage_" + std::to_string(std::random_device{}()) + ".xml";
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
