// The Wezen switch-on, switch-off and supply check.
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "instrument/inst_serial_common.h"
#include "instrument/wezen.h"
#include "light/llc.h"
#include "ramps/set/pifoc.h"
#include "seriallink/uz_board_error.h"
#include "seriallink/uz_ops.h"
#include "util/pause.h"

namespace {

// pifocMode: the PIFOC with its ageing model, or another focus drive.
constexpr int32_t kPifoc = 1;
// With pifocMode 0 the switch-on powers no PZT, reads no expansion board, and skips both the +200
// V check and the ramp set.
constexpr int32_t kOtherDrive = 2;

// Board software versions from which the board has each function.
constexpr uint8_t kPztTypeVersion = 4;
// Each is compared with instrBdVersion by >=; for example, a version-4 board gets the PZT type but
// not the expansion-board read, and position reports need version 14.
constexpr uint8_t kExpansionVersion = 5;
constexpr uint8_t kReportsVersion = 14;

constexpr int32_t kPztPowerSettleMs = 1000;
// These are inclusive bounds on the +200 V ADC byte; unlike Vega's table, they do not depend on
// pztPwr.
constexpr int32_t kHighVoltageLow = 159;
constexpr int32_t kHighVoltageHigh = 228;
// The light is set to this level at the end of a successful switch-on, and it is then recorded as
// the previous level.
constexpr float kStartLightPercent = 25.0f;

// The turret kinds: one that is read, and one that also reports moves.
constexpr int32_t kTurretRead = 1;
constexpr int32_t kTurretReporting = 2;
constexpr int32_t kZoomReporting = 1;

bool reports(const SystemInfo& info) { return info.instrBdVersion >= kReportsVersion; }

// The light mode is zeroed and pifocMode is taken from the system type's traits before anything is
// sent. A PIFOC starts with the light at 0 % and its level at 0, and the PZT type is sent only to
// boards from version 4.
int32_t focus_drive(SystemInfo* info) {
    info->light.channel[0].llcMode = 0;
    info->instr.pifocMode = system_traits(info->systemType).pifocMode;
    const bool typed = info->instrBdVersion >= kPztTypeVersion;
    if (info->instr.pifocMode == kPifoc) {
        if (typed) {
            if (const int32_t err = uz_pzt_type(info, kPifoc); err != NO_ERROR) return err;
        }
        if (const int32_t err = ac_llc_set_percent(info, 0.0f, 1); err != NO_ERROR) return err;
        if (const int32_t err = qv_set_pifoc_level(info, 0, 1); err != NO_ERROR) return err;
    } else if (info->instr.pifocMode == kOtherDrive && typed) {
        if (const int32_t err = uz_pzt_type(info, kOtherDrive); err != NO_ERROR) return err;
    }
    // Cleared so that an older board, or pifocMode 0, leaves 0 rather than a previous value.
    info->instr.expansionBd = 0;
    if (info->instr.pifocMode != 0 && info->instrBdVersion >= kExpansionVersion) {
        if (const int32_t err = uz_expansion_bd(info, &info->instr.expansionBd); err != NO_ERROR) return err;
    }
    if (info->instr.pifocMode == 0) return NO_ERROR;
    if (const int32_t err = uz_pzt_power(info, 1); err != NO_ERROR) return err;
    u_pause_ms(kPztPowerSettleMs);
    return NO_ERROR;
}

// Zoom reports need a reporting zoom and version 14. The turret position is read for both turret
// kinds, but reports are switched on only for the reporting kind.
int32_t zoom_and_turret(SystemInfo* info) {
    if (info->zoom == kZoomReporting && reports(*info)) {
        if (const int32_t err = uz_zoompos_report(info, 1); err != NO_ERROR) return err;
    }
    if (info->turret != kTurretRead && info->turret != kTurretReporting) return NO_ERROR;
    if (const int32_t err = uz_motor_read(info, kWezenTurretMotor, &info->instr.turretPos); err != NO_ERROR) return err;
    if (info->turret == kTurretReporting && reports(*info)) return uz_turretpos_report(info, 1);
    return NO_ERROR;
}

// An out-of-range reading comes back quiet, so wezen_inst_on returns ERR_INST_POWER without its
// failure line.
InstStep high_voltage_and_ramps(SystemInfo* info) {
    if (info->instr.pifocMode == 0) return {};
    uint8_t value = 0;
    if (const int32_t err = uz_adc_p200_read(info, &value); err != NO_ERROR) return {err};
    if (value < kHighVoltageLow || value > kHighVoltageHigh) {
        gl_msg_print("+200 PS test value %d out of range [%d,%d]\n", value, kHighVoltageLow, kHighVoltageHigh);
        return {ERR_INST_POWER, true};
    }
    return {inst_load_ramp_set(info)};
}

InstStep switch_on(SystemInfo* info) {
    const SystemTraits& traits = system_traits(info->systemType);
    // Checked before the board type, so a PIFOC system without pifoc info fails with
    // ERR_WRONG_SYSTEM_TYPE even on a wrong board.
    if (traits.pifocMode == kPifoc && info->pifocInfo == nullptr) {
        gl_msg_print("No pifoc info\n");
        return {ERR_WRONG_SYSTEM_TYPE};
    }
    if (info->instrBdType != CAL_BOARD_WEZEN) return {ERR_WRONG_INSTR_BOARD};
    info->instr.largeApAvailable = 0;
    if (const int32_t err = inst_serial_start(info); err != NO_ERROR) return {err};
    if (const int32_t err = focus_drive(info); err != NO_ERROR) return {err};
    // Recovery is on, so a PZT fault found here restarts the PZT power, but the fault is still
    // returned and the switch-on stops.
    if (const int32_t err = wezen_power_check(info, true); err != NO_ERROR) return {err};
    if (const int32_t err = zoom_and_turret(info); err != NO_ERROR) return {err};
    if (const InstStep supply = high_voltage_and_ramps(info); supply.err != NO_ERROR) return supply;
    if (info->instr.pifocMode == kPifoc) {
        if (const int32_t err = qv_init_pifoc(info); err != NO_ERROR) return {err};
    }
    if (const int32_t err = ac_llc_set_percent(info, kStartLightPercent, 1); err != NO_ERROR) return {err};
    LightChannelState& light = info->light.channel[0];
    light.llcPrevLevel = light.llcLevel;
    return {};
}

// The PIFOC's ageing up to now, saved, and the drive at rest.
int32_t rest_pifoc(SystemInfo* info) {
    PifocRunState& run = info->pifocInfo->run;
    // The state is 1 when the PIFOC was powered and its level is at least bOffset, otherwise -1;
    // it is set before the effective time and leakage are updated and saved.
    run.state = info->link.pifocPowered != 0 && run.level >= run.bOffset ? 1 : -1;
    if (const int32_t err = qv_update_eff_time(info, 0); err != NO_ERROR) return err;
    if (const int32_t err = qv_update_pifoc_leakage(info, 0); err != NO_ERROR) return err;
    if (const int32_t err = qv_save_pifoc_info(info); err != NO_ERROR) return err;
    if (const int32_t err = qv_report_eff_time(info); err != NO_ERROR) return err;
    return qv_set_pifoc_level(info, 0, 1);
}

// The PZT power on again, a PIFOC held at level 0 meanwhile and then put
// back to its level. The fault stands whatever these do.
void recover_pzt(SystemInfo* info) {
    // The current level is kept, the drive is held at 0 while the power comes back, and then it is
    // restored to the kept level.
    const bool pifoc = info->instr.pifocMode == kPifoc && info->pifocInfo != nullptr;
    const int32_t level = pifoc ? info->pifocInfo->run.level : 0;
    if (pifoc) (void)qv_set_pifoc_level(info, 0, 1);
    (void)uz_pzt_power(info, 1);
    if (pifoc) (void)qv_set_pifoc_level(info, level, 0);
}

}  // namespace

int32_t wezen_inst_on(SystemInfo* info) {
    const InstStep on = switch_on(info);
    if (on.quiet) return on.err;
    if (on.err != NO_ERROR) {
        gl_msg_print("wezen_inst_on failed: %s\n", err_name(on.err));
        return on.err;
    }
    inst_print_time_line("Instrument on");
    if (info->instr.pifocMode == kPifoc) return qv_report_eff_time(info);
    return NO_ERROR;
}

// Each step returns its error at once; for example, a failed PZT power-off leaves the turret and
// zoom reports on and prints no time line.
int32_t wezen_inst_off(SystemInfo* info) {
    if (info->instrBdType != CAL_BOARD_WEZEN) return ERR_WRONG_INSTR_BOARD;
    if (const int32_t err = ac_llc_set_percent(info, 0.0f, 1); err != NO_ERROR) return err;
    if (info->instr.pifocMode == kPifoc && info->pifocInfo != nullptr && info->pifocInfo->run.ageingOff == 0) {
        if (const int32_t err = rest_pifoc(info); err != NO_ERROR) return err;
    }
    if (const int32_t err = uz_pzt_power(info, 0); err != NO_ERROR) return err;
    if (info->turret == kTurretReporting && reports(*info)) {
        if (const int32_t err = uz_turretpos_report(info, 0); err != NO_ERROR) return err;
    }
    if (info->zoom == kZoomReporting && reports(*info)) {
        if (const int32_t err = uz_zoompos_report(info, 0); err != NO_ERROR) return err;
    }
    inst_print_time_line("Instrument off");
    return NO_ERROR;
}

// The board supplies are checked only when the PZT status is 0. A nonzero status returns its
// decoded fault without reading the supplies.
int32_t wezen_power_check(SystemInfo* info, bool recover) {
    if (info->instrBdType != CAL_BOARD_WEZEN) return ERR_WRONG_INSTR_BOARD;
    uint8_t status = 0;
    if (const int32_t err = uz_pzt_chk(info, &status); err != NO_ERROR) return err;
    if (status != 0) {
        const int32_t fault = uz_board_error(status, CAL_BOARD_WEZEN, true);
        if (recover && inst_is_pzt_fault(fault)) recover_pzt(info);
        return fault;
    }
    return inst_supply_check(info);
}
