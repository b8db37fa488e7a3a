/*
 * Switches the Antares instrument board on and off and checks its power rails. antares_inst_on
 * checks the info and board type, then switch_on reopens the hardware, checks the EEPROM, powers
 * the PZT, runs a non-recovering power check, sets light mode 0, opens the shutter, settles the
 * zoom and loads the ramp set, stopping at the first error. Any failure is printed and followed by
 * shut_down, so the board-open mark never outlives a failed start. antares_power_check tests the
 * supply first, then the PZT faults, then the zoom overcurrent, and with recover set it tries to
 * repower or reset instead of failing.
 */
#include "instrument/antares_family.h"

#include "board5/antares.h"
#include "board5/antares_gate.h"
#include "calibration/cal_names.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "instrument/inst_serial_common.h"
#include "instrument/sb_inst.h"
#include "light/llc.h"

namespace {

constexpr int32_t k_other_focus_drive = 2;  // pifocMode: the board's PZT, no PIFOC

// Runs on a failed start, on switch-off and before reinitialising a board still marked open, so
// the hardware is released and the mark cleared on every such path.
void shut_down(SystemInfo& info) {
    antares_hw_done(&info);
    antares_mark_board_open(false);
}

// A shutter or zoom failure: forgiven with the option byte, printed then.
bool forgiven(int32_t err, uint8_t option, const char* step) {
    // With no error the result is true; with an error and option 0 it is false; with an error and
    // any non-zero option the failure is printed and still counts as success.
    if (err == NO_ERROR || option == 0) return err == NO_ERROR;
    gl_msg_print("antares_inst_on: %s failed: %s\n", step, err_name(err));
    return true;
}

// The shutter open and the zoom at a known position.
int32_t start_optics(SystemInfo& info, uint8_t option) {
    int32_t err = antares_shutter(&info, 1);
    if (!forgiven(err, option, "antares_change_shutter")) return err;
    int32_t position = -1;
    // A failure to read the zoom position is returned even when the option byte forgives the
    // shutter and zoom steps.
    if (err = antares_zoom_position(&info, &position); err != NO_ERROR) return err;
    // Any position other than -1 is left alone; only -1 drives the zoom to position 0.
    if (position != -1) return NO_ERROR;
    err = antares_change_zoom(&info, 0);
    return forgiven(err, option, "antares_change_zoom") ? NO_ERROR : err;
}

int32_t switch_on(SystemInfo& info, uint8_t option) {
    // A board still marked open from an earlier start is shut down first, so antares_hw_init never
    // runs on an open board.
    if (antares_board_marked_open()) shut_down(info);
    if (const int32_t err = antares_hw_init(&info); err != NO_ERROR) return err;
    antares_mark_board_open(true);
    if (const int32_t err = sb_inst_check_eeprom(&info, true); err != NO_ERROR) return err;
    if (const int32_t err = antares_pzt_power(&info, 1); err != NO_ERROR) return err;
    info.instr.pifocMode = k_other_focus_drive;
    // recover is false here, so a PZT or zoom fault at switch-on fails the start instead of being
    // repowered or reset.
    if (const int32_t err = antares_power_check(&info, false); err != NO_ERROR) return err;
    if (const int32_t err = ac_llc_mode(&info, 0); err != NO_ERROR) return err;
    if (const int32_t err = start_optics(info, option); err != NO_ERROR) return err;
    if (const int32_t err = inst_load_ramp_set(&info); err != NO_ERROR) return err;
    inst_print_time_line("Instrument on");
    return NO_ERROR;
}

int32_t check_pzt(SystemInfo& info, bool recover) {
    int32_t faults = 0;
    if (const int32_t err = antares_pzt_faults(&faults); err != NO_ERROR) return err;
    if (faults == 0) return NO_ERROR;
    // Recovery returns the result of repowering without reading the faults again.
    if (recover) return antares_pzt_power(&info, 1);
    // Bit 0 picks the code: faults 3 gives ERR_PZT_STACK_FAULT, faults 2 gives
    // ERR_PZT_GROUND_FAULT.
    return (faults & 1) != 0 ? ERR_PZT_STACK_FAULT : ERR_PZT_GROUND_FAULT;
}

int32_t check_zoom(SystemInfo& info, bool recover) {
    int32_t tripped = 0;
    // Any error reading the overcurrent state is reported as ERR_HW_FAIL, not as its own code.
    if (antares_zoom_overcurrent(&info, &tripped) != NO_ERROR) return ERR_HW_FAIL;
    if (tripped == 0) return NO_ERROR;
    if (!recover) return ERR_HW_FAIL;
    return antares_zoom_reset_overcurrent(&info) == NO_ERROR ? NO_ERROR : ERR_HW_FAIL;
}

}  // namespace

int32_t antares_inst_on(SystemInfo* info, uint8_t option) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->instrBdType != CAL_BOARD_ANTARES) return ERR_WRONG_INSTR_BOARD;
    const int32_t err = switch_on(*info, option);
    if (err != NO_ERROR) {
        gl_msg_print("antares_inst_on: %s\n", err_name(err));
        shut_down(*info);
    }
    return err;
}

int32_t antares_inst_off(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->instrBdType != CAL_BOARD_ANTARES) return ERR_WRONG_INSTR_BOARD;
    if (const int32_t err = antares_pzt_power(info, 0); err != NO_ERROR) return err;
    // The camera exposure is no light to switch off: it refuses level 0.
    if (!system_has(info->systemType, kLightByExposure)) {
        // With a light instrument the level set is llcRange[1]; without one it is 0.
        const int32_t level = antares_has_light_instrument(*info) ? info->llcRange[1] : 0;
        if (const int32_t err = antares_set_light(info, level); err != NO_ERROR) return err;
    }
    if (const int32_t err = antares_shutter(info, 0); err != NO_ERROR) return err;
    shut_down(*info);
    inst_print_time_line("Instrument off");
    return NO_ERROR;
}

int32_t antares_power_check(SystemInfo* info, bool recover) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->instrBdType != CAL_BOARD_ANTARES) return ERR_WRONG_INSTR_BOARD;
    int32_t fault = 0;
    if (const int32_t err = antares_supply_check(&fault); err != NO_ERROR) return err;
    if (fault != 0) return ERR_INST_POWER;
    if (const int32_t err = check_pzt(*info, recover); err != NO_ERROR) return err;
    return check_zoom(*info, recover);
}
