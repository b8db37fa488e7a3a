// board_session: talks to a serial instrument board, here the board
// simulator of board type 1 on a pseudo-terminal, as an application talks to
// the real board on its serial port.
//
//   board_session
//
// Shows the board calls an application makes: the instrument's board type
// and port name go into a SystemInfo slot (a calibration file's "InstrComm"
// line does the same), ur_initUZ opens the port, the board operations of
// uz_ops.h exchange command packets, and ur_closeUZ closes the port. The
// simulator stands where the board would be: it is started as the tests
// start it, preset with the values a board would hold, and asked afterwards
// what it received.
#include <cstdio>

#include "kelm/calibration/cal_names.h"
#include "kelm/calibration/sb_release.h"
#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"
#include "kelm/seriallink/uz_link.h"
#include "kelm/seriallink/uz_ops.h"
#include "kelm/util/dev_table.h"
#include "sim/board/board_simulator.h"

namespace {

int fail(const char* what, int32_t err) {
    std::fprintf(stderr, "board_session: %s: %s\n", what, err_name(err));
    return 2;
}

// The board's exchanges, once its port is open.
int talk(SystemInfo* si) {
    uint8_t version = 0;
    if (const int32_t err = uz_sw_version(si, &version); err != 0) return fail("software version", err);
    std::printf("board software version: %u\n", version);

    uint8_t p12 = 0;
    if (const int32_t err = uz_adc_p12_read(si, &p12); err != 0) return fail("+12 V supply", err);
    std::printf("+12 V supply reading: %u\n", p12);

    // Store a serial number in the board's EEPROM and read the identity back.
    if (const int32_t err = uz_ee_serial_set(si, 4711); err != 0) return fail("set serial number", err);
    uz_identity_t identity;
    if (const int32_t err = uz_ee_read_identity(si, &identity); err != 0) return fail("read identity", err);
    std::printf("EEPROM identity: serial number %u, board type %u, camera %s\n", identity.serialNumber,
                identity.instrBdType, cal_name(kCalCameraTypes, identity.cameraType));
    return 0;
}

}  // namespace

int main() {
    constexpr int32_t board = 1;
    kelm::sim::BoardSimulator sim(board);
    sim.with_state([](kelm::sim::BoardState& state) {
        state.set_value("SW_VERSION", {21});
        state.set_value("ADC_P12", {201});
        state.set_value("EE_INSTRBD", {board});
        state.set_value("EE_CAMERA", {1});
    });
    std::printf("board simulator of type %d on %s\n", board, sim.device_path().c_str());

    // The board port is registered with the device table, which must be up.
    if (const int32_t err = dev_init_cntrl(false); err != 0) return fail("device table", err);
    SystemInfo* si = &gl_sys_info[0];
    si->instrBdType = board;
    si->instrComm.set(sim.device_path());
    int status = 0;
    if (const int32_t err = ur_initUZ(si); err != 0) {
        status = fail("open the board port", err);
    } else {
        status = talk(si);
        if (const int32_t err = ur_closeUZ(&si->link.boardPort); err != 0 && status == 0)
            status = fail("close the board port", err);
    }
    sb_release(si);
    dev_close_cntrl();
    std::printf("the board received %zu requests\n", sim.requests().size());
    return status;
}
