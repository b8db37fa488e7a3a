// What an instrument program does around its measurements under
// kelm-virtual: starts the frame grabber with the instrument's calibration
// file, read by name from the configuration folder (the FTP switch-on sizes
// its windows from the camera's image), switches the instrument on and off
// again and closes the grabber. Prints
// each step's result as name=value lines; exits 1 on the first failure.
#include <cstdio>
#include <cstdlib>

#include "acquisition/acq_library.h"
#include "acquisition/manager/acq_manager.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "errors/err_name.h"
#include "instrument/sb_inst.h"
#include "util/dev_table.h"

namespace {

// Prints "`what`=<error name>"; true when it succeeded.
bool step(const char* what, int32_t err) {
    std::printf("%s=%s\n", what, err_name(err));
    std::fflush(stdout);
    return err == 0;
}

}  // namespace

int main() {
    const char* dir = std::getenv("KELM_VIRTUAL_DIR");
    std::printf("dir=%s\n", dir != nullptr ? dir : "");
    SystemInfo* si = &gl_sys_info[0];
    if (!step("grabber", acq_mgrinit(0, "instrument.cal"))) return 1;
    if (!step("device_table", dev_init_cntrl(false))) return 1;
    const bool on = step("inst_on", sb_inst_on(si, 0));
    const bool off = on && step("inst_off", sb_inst_off(si));
    acq_mgrclose(si);
    sb_release(si);
    dev_close_cntrl();
    return on && off ? 0 : 1;
}
