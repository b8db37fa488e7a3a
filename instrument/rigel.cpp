// The Rigel and Lyra switch-on, Rigel's switch-off and supply check.
#include "calibration/bad_pixel_file.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "instrument/inst_monitor_port.h"
#include "instrument/inst_serial_common.h"
#include "instrument/rigel.h"
#include "instrument/vega.h"
#include "light/llc.h"
#include "seriallink/wm_comm.h"
#include "seriallink/wm_status.h"

namespace {

// Rigel's monitor works to the configured OPD, Lyra's with the configured
// system gain.
int32_t configure_monitor(SystemInfo* info) {
    // The OPD trait is tested first, so a system type with both traits sends only the OPD, and one
    // with neither sends nothing and succeeds.
    InstMonitorPort port(info);
    if (system_has(info->systemType, kWaveMonitorOpd)) return wm_cl_set(port.get(), info->wmMonOPD);
    if (system_has(info->systemType, kSystemGain)) return wm_ss_set(port.get(), info->wmSysGain);
    return NO_ERROR;
}

// Each step runs only if the one before returned NO_ERROR, and the first error is returned
// unchanged. The supply check runs non-strict, so drive-voltage answer 20 is forgiven, and it runs
// after the monitor port opens but before the monitor is configured.
int32_t switch_on(SystemInfo* info) {
    if (const int32_t err = inst_serial_start(info); err != NO_ERROR) return err;
    if (const int32_t err = inst_open_monitor(info); err != NO_ERROR) return err;
    if (const int32_t err = rigel_power_check(info, false); err != NO_ERROR) return err;
    if (const int32_t err = configure_monitor(info); err != NO_ERROR) return err;
    if (const int32_t err = wm_read_status(info); err != NO_ERROR) return err;
    if (const int32_t err = wm_print_calibration(info); err != NO_ERROR) return err;
    if (const int32_t err = vega_light_automatic(info); err != NO_ERROR) return err;
    if (const int32_t err = inst_load_ramp_set(info); err != NO_ERROR) return err;
    if (const int32_t err = wm_init_ramp_info(info); err != NO_ERROR) return err;
    // The bad-pixel table belongs to Rigel's camera, the one with the OPD.
    if (system_has(info->systemType, kWaveMonitorOpd)) {
        if (const int32_t err = gen_cam_ped_filename(info); err != NO_ERROR) return err;
    }
    return vega_alignment_view_camera(info);
}

}  // namespace

// On failure vega_switch_on_failed closes the board port and this function closes the monitor
// port, so a failed switch-on leaves neither open. The failure line names rigel_inst_on.
int32_t rigel_inst_on(SystemInfo* info) {
    if (const int32_t err = switch_on(info); err != NO_ERROR) {
        (void)vega_switch_on_failed(info, "rigel_inst_on", err);
        inst_close_monitor(info);
        return err;
    }
    inst_print_time_line("Instrument on");
    return NO_ERROR;
}

// Always returns NO_ERROR: the light-mode error is discarded and the ports are closed regardless.
int32_t rigel_inst_off(SystemInfo* info) {
    (void)ac_llc_mode(info, 1);
    inst_close_board(info);
    inst_close_monitor(info);
    inst_print_time_line("Instrument off");
    return NO_ERROR;
}

// No PZT or large-aperture step follows, unlike vega_power_check.
int32_t rigel_power_check(SystemInfo* info, bool strict) { return vega_check_supplies(info, strict); }
