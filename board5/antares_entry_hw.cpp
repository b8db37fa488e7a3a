// Entry points: initialisation and shutdown, the board's identity and its
// supply monitors.
#include "board5/antares.h"
#include "board5/antares_gate.h"
#include "board5/antares_regs.h"
#include "board5/antares_state.h"
#include "board5/kochab_llc.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

// Gate first, then the register layer, then the light instrument only where one is fitted. If
// kochabInitLLC fails, the register layer is left initialised.
int32_t antares_hw_init(SystemInfo* info) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    if (antaresHwInit() != ANTARES_OK) return ERR_HW_FAIL;
    if (antares_has_light_instrument(*info) && kochabInitLLC(info) != NO_ERROR) return ERR_HW_FAIL;
    return NO_ERROR;
}

void antares_hw_done(SystemInfo* info) {
    if (antares_gate_board5(info) != NO_ERROR) return;
    // The light instrument goes dark while the layer still counts as
    // initialised; its port is closed once the board is done.
    const bool instrument = antares_has_light_instrument(*info);
    if (instrument) kochabSetLLC(info, 0);
    antaresHwDone();
    if (instrument) kochab_close_llc(info);
}

// Only a flag under the layer lock; the hardware is not touched.
bool antares_board_marked_open() {
    AntaresLock lock;
    return antares_state().boardMarkedOpen;
}

void antares_mark_board_open(bool open) {
    AntaresLock lock;
    antares_state().boardMarkedOpen = open;
}

// Any output pointer may be null and is then skipped. `*type` is written before the versions are
// read, so a versions failure still leaves the type in place.
int32_t antares_read_board_id(int32_t* type, int32_t* versionA, int32_t* versionB) {
    int32_t t = 0;
    int32_t a = 0;
    int32_t b = 0;
    if (antaresReadBoardType(&t) != ANTARES_OK) {
        gl_msg_print("Error reading instrument board type\n");
        return ERR_HW_FAIL;
    }
    if (type != nullptr) *type = t;
    if (antaresReadBoardVersions(&a, &b) != ANTARES_OK) {
        gl_msg_print("Error reading instrument board versions\n");
        return ERR_HW_FAIL;
    }
    if (versionA != nullptr) *versionA = a;
    if (versionB != nullptr) *versionB = b;
    return NO_ERROR;
}

// The controller supply is checked first. When it is faulty, the instrument supply is not read and
// `*fault` is 1. A reported fault still returns NO_ERROR; only failed reads return ERR_HW_FAIL.
int32_t antares_supply_check(int32_t* fault) {
    int32_t f = 0;
    const int32_t ctrlr = antaresReadCtrlrFault(&f);
    if (ctrlr != ANTARES_OK) {
        gl_msg_print("antaresReadCtrlrFault returned %d\n", ctrlr);
        return ERR_HW_FAIL;
    }
    if (f != 0) {
        gl_msg_print("Controller board power supply fault\n");
    } else {
        const int32_t inst = antaresReadInstFault(&f);
        if (inst != ANTARES_OK) {
            gl_msg_print("antaresReadInstFault returned %d\n", inst);
            return ERR_HW_FAIL;
        }
        if (f != 0) gl_msg_print("Instrument board power supply fault\n");
    }
    if (fault != nullptr) *fault = f;
    return NO_ERROR;
}
