// position_readout: reads the position instrument of an instrument, here an
// interferometer behind the board simulator of board type 3 on a
// pseudo-terminal, as an application reads the real one.
//
//   position_readout
//
// The slot names the kind (a calibration file's "PosInstr" line does the
// same); the board port is opened as at switch-on; pi_dmiCtrl_readPos then
// initialises the instrument on its first call (the position starts at 0)
// and reads it on every later one, converted into the unit asked for.
#include <cstdio>

#include "kelm/calibration/sb_release.h"
#include "kelm/calibration/sb_reset.h"
#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"
#include "kelm/posinstr/pi_dmi_ctrl.h"
#include "kelm/seriallink/uz_link.h"
#include "kelm/util/dev_table.h"
#include "sim/board/board_corvel.h"

namespace {

int fail(const char* what, int32_t err) {
    std::fprintf(stderr, "position_readout: %s: %s\n", what, err_name(err));
    return 2;
}

// Three readings: the start, then wherever the interferometer counted to.
int read_positions(SystemInfo* si) {
    for (int i = 0; i < 3; ++i) {
        double micrometres = 0.0;
        if (const int32_t err = pi_dmiCtrl_readPos(si, PI_UNIT_MICROMETRE, &micrometres); err != 0)
            return fail("read the position", err);
        std::printf("reading %d: %.4f um (%d counts)\n", i, micrometres, si->posInstr.piLastCount);
    }
    return 0;
}

}  // namespace

int main() {
    constexpr int32_t board = 3;
    kelm::sim::BoardSimulator sim(board);
    kelm::sim::CorvelScript interferometer(sim);
    interferometer.push({1000, {1, 0}});
    interferometer.push({4000, {1, 0}});

    if (const int32_t err = dev_init_cntrl(false); err != 0) return fail("device table", err);
    SystemInfo* si = &gl_sys_info[0];
    sb_resetCal(si);
    si->instrBdType = board;
    si->instrComm.set(sim.device_path());
    si->posInstrType = PI_KIND_CORVEL;
    si->posInstr.piWaveCode = 25;  // laser code 25: counts enter with their own sign
    int status = 0;
    if (const int32_t err = ur_initUZ(si); err != 0) {
        status = fail("open the board port", err);
    } else {
        status = read_positions(si);
        if (const int32_t err = ur_closeUZ(&si->link.boardPort); err != 0 && status == 0)
            status = fail("close the board port", err);
    }
    sb_release(si);
    dev_close_cntrl();
    std::printf("position instrument closed\n");
    return status;
}
