// A measurement's skeleton under kelm-virtual: starts the frame grabber,
// switches the instrument on, loads and starts the first ramp of its set
// and waits until it is idle (an instrument without ramps skips this),
// grabs a frame and copies it, and switches the instrument off whatever
// failed before. Prints each step's result as name=value lines; exits 1
// when a step failed.
//
//   virtual_ramp_probe [--hold]
//
// With --hold it prints "holding" once the frame is copied and keeps the
// grabber until a line comes on its standard input (two instruments' grabs
// at the same time).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acquisition/acq_library.h"
#include "acquisition/frame_buffer.h"
#include "acquisition/manager/acq_manager.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "errors/err_name.h"
#include "instrument/sb_inst.h"
#include "ramps/set/ramp_slots.h"
#include "util/dev_table.h"

namespace {

// Prints "`what`=<error name>"; true when it succeeded.
bool step(const char* what, int32_t err) {
    std::printf("%s=%s\n", what, err_name(err));
    std::fflush(stdout);
    return err == 0;
}

// The ramp, when the instrument has one: loaded, started, waited for.
bool run_ramp(SystemInfo* si) {
    if (si->ramps.count == 0) {
        std::printf("ramp=none\n");
        return true;
    }
    return step("ramp_load", rr_load_ramp(si, 0)) && step("ramp_start", rr_ramp_start_index(si, 0)) &&
           step("ramp_idle", rr_wait_ramp_idle(si, 5.0));
}

// One frame grabbed and copied into a store of one block.
bool grab_frame(SystemInfo* si) {
    if (!step("grab", pl_grab_frames(si, 1, 0))) return false;
    frame_buffer store;
    fb_init(&store);
    const matrix_window window{0, 0, 8, 8};
    const bool copied = step("store", fb_alloc(&store, &window, 1, 2, 16)) && step("copy", pl_copy_fb(si, &store));
    fb_free(&store);
    return copied;
}

}  // namespace

int main(int argc, char** argv) {
    const bool hold = argc > 1 && std::strcmp(argv[1], "--hold") == 0;
    const char* dir = std::getenv("KELM_VIRTUAL_DIR");
    std::printf("dir=%s\n", dir != nullptr ? dir : "");
    SystemInfo* si = &gl_sys_info[0];
    if (!step("grabber", acq_mgrinit(0, "instrument.cal"))) return 1;
    bool ok = step("device_table", dev_init_cntrl(false));
    if (ok && step("inst_on", sb_inst_on(si, 0))) {
        ok = run_ramp(si) && grab_frame(si);
        if (ok && hold) {
            std::printf("holding\n");
            std::fflush(stdout);
            char line[16];
            (void)std::fgets(line, sizeof line, stdin);
        }
        ok = step("inst_off", sb_inst_off(si)) && ok;
    } else {
        ok = false;
    }
    acq_mgrclose(si);
    sb_release(si);
    dev_close_cntrl();
    std::printf("end=%d\n", ok ? 0 : 1);
    return ok ? 0 : 1;
}
