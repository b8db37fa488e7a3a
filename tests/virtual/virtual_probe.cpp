// What an application does first under kelm-virtual: reads the instrument's
// calibration file by name from the configuration folder, opens the board
// port it names and asks the board for its software version, and loads a
// vendor library through KELM_LIB_PATH. An instrument without a serial
// board stops before the board. Prints what it found as name=value
// lines; exits 1 on the first failure.
#include <cstdio>
#include <cstdlib>

#include "calibration/sb_read_cal.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "can/can_bridges.h"
#include "errors/err_name.h"
#include "seriallink/uz_link.h"
#include "seriallink/uz_ops.h"
#include "util/dev_table.h"

namespace {

int fail(const char* what, int32_t err) {
    std::fprintf(stderr, "virtual_probe: %s: %s\n", what, err_name(err));
    return 1;
}

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

int main() {
    std::printf("dir=%s\nlib_path=%s\nboard_pid=%s\nenv_port=%s\n", env("KELM_VIRTUAL_DIR"), env("KELM_LIB_PATH"),
                env("KELM_VIRTUAL_BOARD_PID"), env("KELM_VIRTUAL_BOARD_PORT"));
    std::fflush(stdout);
    if (const int32_t err = sb_readCal(0, "instrument.cal"); err != 0) return fail("calibration file", err);
    SystemInfo* si = &gl_sys_info[0];
    std::printf("board_type=%d\nport=%s\n", si->instrBdType, si->instrComm.c_str());
    CanBridgeList bridges{};
    int32_t can_err = 0;
    if (can_enumerate_bridges(bridges, &can_err) < 0) return fail("CAN bridge library", can_err);
    std::printf("can_library=loaded\n");
    if (*env("KELM_VIRTUAL_BOARD_PORT") == '\0') {
        sb_release(si);
        return 0;  // an instrument without a serial board
    }
    if (const int32_t err = dev_init_cntrl(false); err != 0) return fail("device table", err);
    int status = 0;
    if (const int32_t err = ur_initUZ(si); err != 0) {
        status = fail("board port", err);
    } else {
        uint8_t version = 0;
        if (const int32_t err = uz_sw_version(si, &version); err != 0) {
            status = fail("software version", err);
        } else {
            std::printf("board_version=%u\n", version);
        }
        (void)ur_closeUZ(&si->link.boardPort);
    }
    sb_release(si);
    dev_close_cntrl();
    return status;
}
