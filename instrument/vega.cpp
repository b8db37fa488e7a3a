// The Vega switch-on and switch-off.
#include <cstdint>

#include "acquisition/manager/frame_grabber.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "instrument/inst_serial_common.h"
#include "instrument/vega.h"
#include "light/llc.h"
#include "seriallink/uz_ops.h"
#include "util/timing.h"

namespace {

// Board software from this version drives the ring/spot illuminator.
constexpr uint8_t kRingSpotVersion = 13;
// The PZT supply settles this long after power-on.
constexpr int32_t kPztPowerSettleMs = 1000;
// Written to instr.pifocMode on every Vega switch-on, before the supply check.
constexpr int32_t kPifocOtherDrive = 2;

// The +200 V ADC range by the PZT supply voltage.
struct HighVoltageRange {
    int32_t upToVolts;  // pztPwr up to this
    int32_t nominal;    // printed as the supply's name
    int32_t low;
    int32_t high;
};
// Rows are scanned in order and the first row whose upToVolts is not below pztPwr wins. The
// INT32_MAX bound makes the last row catch every larger value: pztPwr 200 gives [159,207] named
// +200, and 201 gives [162,211] named +250.
constexpr HighVoltageRange kHighVoltage[] = {
    {200, 200, 159, 207},
    {INT32_MAX, 250, 162, 211},
};

const HighVoltageRange& high_voltage_range(int32_t pztPwr) {
    for (const HighVoltageRange& r : kHighVoltage) {
        if (pztPwr <= r.upToVolts) return r;
    }
    return kHighVoltage[0];
}

// A failed read returns its error non-quiet. An out-of-range value prints the line and comes back
// quiet, so vega_inst_on returns ERR_INST_POWER without the failure line and without closing the
// port.
InstStep check_high_voltage(SystemInfo* info) {
    uint8_t value = 0;
    if (const int32_t err = uz_adc_p200_read(info, &value); err != NO_ERROR) return {err};
    const HighVoltageRange& r = high_voltage_range(info->pztPwr);
    if (value >= r.low && value <= r.high) return {};
    gl_msg_print("+%3d PS test value %d out of range [%d,%d]\n", r.nominal, value, r.low, r.high);
    return {ERR_INST_POWER, true};
}

// The flag is cleared first, so it stays 0 on any error or when nothing is connected. It is set
// only after a reset and a successful large-aperture power check (non-strict, no recovery).
int32_t large_aperture(SystemInfo* info) {
    info->instr.largeApAvailable = 0;
    uint8_t connected = 0;
    if (const int32_t err = uz_pzt3(info, &connected); err != NO_ERROR) return err;
    if (connected == 0) return NO_ERROR;
    if (const int32_t err = uz_pzt3_reset(info); err != NO_ERROR) return err;
    if (const int32_t err = vega_power_check(info, true, false, false); err != NO_ERROR) return err;
    info->instr.largeApAvailable = 1;
    return NO_ERROR;
}

// Up to the +200 V supply.
InstStep start_drives(SystemInfo* info) {
    if (const int32_t err = inst_serial_start(info); err != NO_ERROR) return {err};
    // Old board software loses the ring/spot setting: version 12 clears it, while 13 keeps it.
    if (info->instrBdVersion < kRingSpotVersion) info->ringSpot = 0;
    // With pztPwr negative the PZT power is not switched on and the +200 V reading is skipped.
    if (info->pztPwr >= 0) {
        if (const int32_t err = uz_pzt_power(info, 1); err != NO_ERROR) return {err};
        u_sleep_ms(kPztPowerSettleMs);
    }
    info->instr.pifocMode = kPifocOtherDrive;
    // The check runs with recovery, so a tripped PZT is switched on again but is still reported as
    // ERR_HW_FAIL, which stops the switch-on.
    if (const int32_t err = vega_power_check(info, false, false, true); err != NO_ERROR) return {err};
    return info->pztPwr >= 0 ? check_high_voltage(info) : InstStep{};
}

InstStep switch_on(SystemInfo* info) {
    if (const InstStep drives = start_drives(info); drives.err != NO_ERROR) return drives;
    if (const int32_t err = large_aperture(info); err != NO_ERROR) return {err};
    if (const int32_t err = vega_light_automatic(info); err != NO_ERROR) return {err};
    if (const int32_t err = inst_load_ramp_set(info); err != NO_ERROR) return {err};
    return {vega_alignment_view_camera(info)};
}

}  // namespace

int32_t vega_light_automatic(SystemInfo* info) {
    uint8_t mode = 0;
    if (const int32_t err = uz_read_llcMode(info, &mode); err != NO_ERROR) return err;
    info->light.channel[0].llcMode = mode;
    return ac_llc_mode(info, 1);
}

int32_t vega_alignment_view_camera(SystemInfo* info) {
    uint8_t view = 0;
    if (const int32_t err = uz_av_mode(info, &view); err != NO_ERROR) return err;
    return view == 1 ? fg_select_camera(info, 1) : NO_ERROR;
}

int32_t vega_switch_on_failed(SystemInfo* info, const char* sequence, int32_t err) {
    gl_msg_print("%s: %s\n", sequence, err_name(err));
    inst_close_board(info);
    return err;
}

int32_t vega_inst_on(SystemInfo* info) {
    const InstStep on = switch_on(info);
    if (on.quiet) return on.err;
    if (on.err != NO_ERROR) return vega_switch_on_failed(info, "vega_inst_on", on.err);
    inst_print_time_line("Instrument on");
    return NO_ERROR;
}

int32_t vega_inst_off(SystemInfo* info) {
    (void)ac_llc_mode(info, 1);
    if (info->pztPwr >= 0) {
        if (const int32_t err = uz_pzt_power(info, 0); err != NO_ERROR) return err;
    }
    inst_close_board(info);
    inst_print_time_line("Instrument off");
    return NO_ERROR;
}
