// The FTP family's sequences. The light channel is shared with background
// threads, so its fields are written under the slot lock.
#include "instrument/ftp_family.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "calibration/cal_names.h"
#include "calibration/ftp_materials.h"
#include "calibration/slot_lock.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "instrument/ftp_log.h"
#include "instrument/ftp_windows.h"
#include "instrument/inst_serial_common.h"
#include "light/llc.h"
#include "platform/clock.h"
#include "ramps/set/pifoc.h"
#include "seriallink/temp_comm.h"
#include "seriallink/uz_link.h"
#include "seriallink/uz_ops.h"

namespace {

// Set by every successful switch-on; later ones are resets.
std::atomic<bool> g_switched_on{false};

constexpr int32_t k_pifoc_with_ageing = 1;

void start_light_manual(SystemInfo& info) {
    std::lock_guard guard(sb_slot_lock(info));
    info.light.channel[0].llcMode = 0;
}

void keep_light_as_previous(SystemInfo& info) {
    std::lock_guard guard(sb_slot_lock(info));
    info.light.channel[0].llcPrevLevel = info.light.channel[0].llcLevel;
}

// The drives at rest, the supplies checked, the ramp set and the PIFOC set
// up, then the light fully on.
int32_t start_drives(SystemInfo& info) {
    int32_t err = ac_llc_set_percent(&info, 0.0f, 1);
    if (err == NO_ERROR) err = qv_set_pifoc_level(&info, 0, 1);
    if (err == NO_ERROR) err = ftp_power_check(&info);
    if (err == NO_ERROR) err = inst_load_ramp_set(&info);
    if (err == NO_ERROR) err = qv_init_pifoc(&info);
    if (err == NO_ERROR) err = ac_llc_set_percent(&info, 100.0f, 1);
    if (err == NO_ERROR) keep_light_as_previous(info);
    return err;
}

// The FTP measurement takes one camera mode, and windows of its size.
int32_t prepare_windows(SystemInfo& info) {
    FtpWindowSource src{};
    int32_t lastMode = 0;
    {
        std::lock_guard guard(sb_slot_lock(info));
        lastMode = info.acq.lastModeIndex;
        src.width = info.acq.modeWidth[0];
        src.height = info.acq.modeHeight[0];
    }
    if (lastMode != 0) {
        gl_msg_print("Invalid maxCameraSel = %d\n", lastMode);
        return ERR_INVALID_PARAM;
    }
    src.splitType = info.cameraSplitType;
    src.splitLoc = info.cameraSplitLoc;
    src.splitArg = info.cameraSplitArg;
    return ftp_make_windows(src, &info.ftp);
}

// Whether the displacement interferometer's laser still measures after the
// instrument was reset. Reported only: a bad laser does not stop the
// switch-on, nor does a query that fails.
void check_laser(SystemInfo& info) {
    uint8_t locked = 0;
    uint8_t measErr = 0;
    if (uz_read_vex_lockedp(&info, &locked) == NO_ERROR) {
        if (locked == 0) {
            gl_msg_print("VEX laser unstable\n");
        } else if (uz_read_vex_measerr(&info, &measErr) == NO_ERROR && measErr != 0) {
            gl_msg_print("VEX laser beam interrupted\n");
        }
    }
    std::memset(info.ftp.flags, 0, sizeof info.ftp.flags);
}

// Closes the temperature controller's port if open; the record counts it
// closed whatever the close gave.
int32_t close_temperature_port(SystemInfo& info) {
    if (!sb_handle_is_open(info.link.tempSensorPort)) return NO_ERROR;
    sio_handle_t port = static_cast<sio_handle_t>(info.link.tempSensorPort);
    info.link.tempSensorPort = kSysInfoClosedHandle;
    return temp_comm_close(&port);
}

int32_t start_temperature_controller(SystemInfo& info) {
    if (const int32_t err = close_temperature_port(info); err != NO_ERROR) return err;
    if (info.tempSensorType == 0) return NO_ERROR;
    sio_handle_t port = SIO_INVALID_HANDLE;
    int32_t err = temp_comm_open(&port, info.tempSensorArg.c_str());
    if (port != SIO_INVALID_HANDLE) info.link.tempSensorPort = port;
    if (err == NO_ERROR) err = temp_sensor_setup(port);
    if (err == NO_ERROR) return NO_ERROR;
    gl_msg_print("Error initializing temperature sensor: %s\n", err_name(err));
    return ERR_TEMP_SENSOR_INIT;
}

// The time line of the switch-on, and the same in the log.
int32_t announce(SystemInfo& info, bool reset) {
    char when[kInstCalendarTextSize];
    inst_calendar_text(static_cast<int64_t>(plat::clock().wall_time()), when);
    gl_msg_print(reset ? "FTP Instrument reset %s\n" : "FTP Instrument on %s\n", when);
    if (info.ftp.logPath.empty()) return NO_ERROR;
    gl_msg_print("FTP Log File: %s\n", info.ftp.logPath.c_str());
    return ftp_log_append(info, (std::string(when) + "\n").c_str());
}

int32_t switch_on(SystemInfo& info) {
    const bool reset = g_switched_on.load();
    if (const int32_t err = inst_serial_start(&info); err != NO_ERROR) return err;
    info.instr.pifocMode = k_pifoc_with_ageing;
    start_light_manual(info);
    info.instr.expansionBd = 0;
    info.instr.largeApAvailable = 0;
    if (const int32_t err = start_drives(info); err != NO_ERROR) return err;
    if (const int32_t err = prepare_windows(info); err != NO_ERROR) return err;
    info.ftp.measured = FtpMeasuredValues{};
    if (const int32_t err = ftp_load_materials(&info); err != NO_ERROR) return err;
    if (reset) {
        check_laser(info);
        if (const int32_t err = uz_reset_vex(&info); err != NO_ERROR) return err;
    }
    if (const int32_t err = start_temperature_controller(info); err != NO_ERROR) return err;
    if (const int32_t err = ftp_resolve_log_path(&info); err != NO_ERROR) return err;
    if (const int32_t err = announce(info, reset); err != NO_ERROR) return err;
    g_switched_on.store(true);
    return NO_ERROR;
}

}  // namespace

int32_t ftp_inst_on(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->ftpInfo == nullptr) {
        gl_msg_print("ftp_inst_on: ftpInfo is NULL\n");
        return ERR_FTP_NO_FTP_INFO;
    }
    if (info->instrBdType != CAL_BOARD_FTP) {
        gl_msg_print("ftp_inst_on: Not an FTP instrument board\n");
        return ERR_WRONG_INSTR_BOARD;
    }
    const int32_t err = switch_on(*info);
    if (err != NO_ERROR) gl_msg_print("ftp_inst_on failed: %s\n", err_name(err));
    return err;
}

int32_t ftp_inst_off(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->instrBdType != CAL_BOARD_FTP) return ERR_WRONG_INSTR_BOARD;
    int32_t err = ac_llc_set(info, ac_llc_get(info));
    // The ports are closed whatever the light did: the dispatcher counts the
    // instrument off after this.
    if (const int32_t closed = close_temperature_port(*info); err == NO_ERROR) err = closed;
    if (sb_handle_is_open(info->link.boardPort)) {
        const int32_t closed = ur_closeUZ(&info->link.boardPort);
        if (err == NO_ERROR) err = closed;
    }
    if (err == NO_ERROR) inst_print_time_line("FTP Instrument off");
    return err;
}

int32_t ftp_power_check(SystemInfo* info) { return inst_supply_check(info); }

bool ftp_switched_on_before() { return g_switched_on.load(); }

void kelm::reset_ftp_switched_on_for_test() { g_switched_on.store(false); }
