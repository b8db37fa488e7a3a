// The Deneb switch-on, switch-off and supply check.
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "instrument/deneb.h"
#include "instrument/inst_serial_common.h"
#include "seriallink/uz_ops.h"

namespace {

constexpr uint8_t kLockPosition = 3;
// The pifocMode value 2, the same number that can_inst_on's pifoc step gives a drive other than a
// PIFOC.
constexpr int32_t kOtherDrive = 2;

int32_t switch_on(SystemInfo* info) {
    if (const int32_t err = inst_serial_start(info); err != NO_ERROR) return err;
    // The lock is a request the board may ignore; the switch-on does not
    // depend on it.
    (void)uz_lock_pos(info, kLockPosition);
    if (const int32_t err = uz_shutter_state(info, 1); err != NO_ERROR) return err;
    info->instr.pifocMode = kOtherDrive;
    info->instr.largeApAvailable = 0;
    info->light.channel[0].llcMode = 0;
    // The supply check runs after the gate is on and the light is set to manual, and before the
    // ramp set is loaded. A supply fault ends the switch-on with the board closed.
    if (const int32_t err = deneb_power_check(info); err != NO_ERROR) return err;
    return inst_load_ramp_set(info);
}

}  // namespace

int32_t deneb_inst_on(SystemInfo* info) {
    if (const int32_t err = switch_on(info); err != NO_ERROR) {
        gl_msg_print("deneb_inst_on: %s\n", err_name(err));
        // Any failing step, including the common start, closes the board port before the error is
        // returned.
        inst_close_board(info);
        return err;
    }
    inst_print_time_line("Instrument on");
    return NO_ERROR;
}

int32_t deneb_inst_off(SystemInfo* info) {
    gl_msg_print("Disabling shutter gate\n");
    if (const int32_t err = uz_shutter_state(info, 0); err != NO_ERROR) return err;
    inst_close_board(info);
    inst_print_time_line("Instrument off");
    return NO_ERROR;
}

// The same common supply check that the FTP family uses.
int32_t deneb_power_check(SystemInfo* info) { return inst_supply_check(info); }
