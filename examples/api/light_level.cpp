// light_level: sets and reads the light of an instrument with a serial
// board of type 3, here the board simulator on a pseudo-terminal, as an
// application drives the real board on its serial port.
//
//   light_level
//
// Shows the light-level calls: the calibrated range of channel 0 (a
// calibration file's "LLC Range" line) bounds every level, a level is set
// in controller counts or in percent of the range (0 % is the high end),
// the wait lasts until the board says the light has settled, and the
// automatic modes hand the light to the board. The simulator's light
// controller reports settled two polls after each change.
#include <cstdio>

#include "kelm/calibration/sb_release.h"
#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"
#include "kelm/light/llc.h"
#include "kelm/seriallink/uz_link.h"
#include "kelm/util/dev_table.h"
#include "sim/board/board_llc.h"
#include "sim/board/board_simulator.h"

namespace {

int fail(const char* what, int32_t err) {
    std::fprintf(stderr, "light_level: %s: %s\n", what, err_name(err));
    return 2;
}

int drive_light(SystemInfo* si) {
    // A level beyond the range is clamped to it; the wait polls the board.
    if (const int32_t err = ac_llc_set_wait(si, 500); err != 0) return fail("set and wait", err);
    std::printf("level %u (asked for 500, range %u..%u)\n", ac_llc_get(si), si->llcRange[0], si->llcRange[1]);

    // 25 % of the range, counted from its high end.
    if (const int32_t err = ac_llc_set_percent(si, 25.0f, 1); err != 0) return fail("set percent", err);
    float percent = 0;
    if (const int32_t err = ac_llc_get_percent(si, &percent); err != 0) return fail("get percent", err);
    std::printf("level %u is %.1f %%\n", ac_llc_get(si), percent);

    // Automatic mode 2: the board regulates to the target grey level.
    if (const int32_t err = ac_llc_mode(si, 2); err != 0) return fail("automatic mode", err);
    uint16_t level = 0;
    int32_t mode = 0;
    if (const int32_t err = ac_llc_read_mode(si, &level, &mode); err != 0) return fail("read mode", err);
    std::printf("board mode %d, level read %u\n", mode, level);

    // Back to manual mode at the level before the last change.
    if (const int32_t err = ac_llc_restore(si); err != 0) return fail("restore", err);
    std::printf("restored level %u, mode %d\n", ac_llc_get(si), si->light.channel[0].llcMode);
    return 0;
}

}  // namespace

int main() {
    constexpr int32_t board = 3;
    kelm::sim::BoardSimulator sim(board);
    kelm::sim::LlcScript light(sim);
    light.set_settle_polls(2);

    // The board port is registered with the device table, which must be up.
    if (const int32_t err = dev_init_cntrl(false); err != 0) return fail("device table", err);
    SystemInfo* si = &gl_sys_info[0];
    si->instrBdType = board;
    si->instrComm.set(sim.device_path());
    si->llcRange[0] = 20;
    si->llcRange[1] = 140;
    si->llcTarget = 150;
    int status = 0;
    if (const int32_t err = ur_initUZ(si); err != 0) {
        status = fail("open the board port", err);
    } else {
        status = drive_light(si);
        if (const int32_t err = ur_closeUZ(&si->link.boardPort); err != 0 && status == 0)
            status = fail("close the board port", err);
    }
    sb_release(si);
    dev_close_cntrl();
    std::printf("settled-flag polls: %u\n", light.stable_polls());
    return status;
}
