// The CAN switch-on: a table of steps run in order; the first that fails
// ends the sequence with its own code.
#include <mutex>

#include "calibration/bad_pixel_file.h"
#include "calibration/slot_lock.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_bridge.h"
#include "can/can_dll.h"
#include "can/can_events.h"
#include "can/can_family.h"
#include "can/can_node_ops.h"
#include "can/can_nodes.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "instrument/can_inst.h"
#include "instrument/can_inst_slot.h"
#include "instrument/inst_monitor_port.h"
#include "instrument/inst_ramp_set.h"
#include "instrument/upcall_install.h"
#include "light/can_agc.h"
#include "light/llc.h"
#include "light/sleep_mode.h"
#include "seriallink/wm_comm.h"
#include "seriallink/wm_status.h"
#include "util/dev_table.h"
#include "util/pause.h"
#include "util/vendor_binding.h"

namespace {

constexpr const char* kWho = "can_inst_on";
// The node number and bit rate that the configure step requires. Any other pair read back from the
// bridge is overwritten with these two, and the bridge is then reconnected.
constexpr uint8_t kBridgeNode = 127;
constexpr uint32_t kBridgeBitRate = 1000;
constexpr int32_t kReconnectPauseMs = 2000;
// Upper limit on bridge resets in clear_errors. The failure message there prints the count 10 as
// literal text, so the two must change together.
constexpr int32_t kMaxResets = 10;
// The bit in the wave monitor's laser status that shows the laser on. When it is clear, the laser
// is switched on and waited for.
constexpr uint32_t kLaserOnBit = 0x8000;
constexpr uint16_t kPiTriggering = 0x800;
// These bits are OR-ed into the configuration word at every switch-on with newer firmware;
// can_inst_off clears 0x100 again.
constexpr uint16_t kConfigSetBits = 0x100 | 0x2000;
// The light level set once the turret and zoom are read. It is then kept as the channel's previous
// level.
constexpr float kTurretLightPercent = 25.0f;

// What the steps share.
struct OnRun {
    SystemInfo* si;
    // Set from si->canInfo by check_records, the first step; every later step reads and writes
    // this record.
    CanInfo* info;
    // Null until find_and_connect loads the library; every later step that calls the bridge
    // depends on it.
    const CanDll* dll;
    // True only between a successful suspend in step 3 and the resume in sleep_and_light.
    bool agcSuspended;
};

using Step = int32_t (*)(OnRun& run);

// The automatic light control is used only on systems with an ND wheel and a nonzero focusNdw;
// everywhere else the suspend and the resume are skipped.
bool agc_applies(const SystemInfo* si) { return system_has(si->systemType, kNdWheel) && si->focusNdw != 0; }

// Steps 1 and 2: the records, and no event device left from a switch-on
// that failed or was not switched off.
int32_t check_records(OnRun& run) {
    if (run.si->instrBdType != CAL_BOARD_CAN) return ERR_WRONG_INSTR_BOARD;
    if (run.si->canInfo == nullptr) return ERR_HW_FAIL;
    run.info = run.si->canInfo;
    // The release hook is registered here, only once per process. A slot released after a partial
    // switch-on therefore still has its wave monitor port closed.
    can_inst_register_release();
    // An event device left from an earlier run is removed, so that step 17 adds the device afresh.
    if (dev_is_registered(CAN_EVENT_DEVICE_HANDLE)) (void)dev_remove_device(CAN_EVENT_DEVICE_HANDLE);
    return NO_ERROR;
}

// Step 3: the automatic light control waits until the instrument is on.
int32_t suspend_agc(OnRun& run) {
    if (!agc_applies(run.si)) return NO_ERROR;
    // The control is initialised, then suspended. If either call fails, the sequence ends and
    // agcSuspended stays false.
    if (const int32_t err = can_agc_init(); err != NO_ERROR) return err;
    if (const int32_t err = can_agc_suspend(run.si, true); err != NO_ERROR) return err;
    run.agcSuspended = true;
    return NO_ERROR;
}

// A bridge library status as the step's code: `failure` after
// "can_inst_on: <call> canErr = <status>".
int32_t checked(int32_t status, const char* call, int32_t failure) {
    // Any status other than CAN_STATUS_OK is printed with the call's name and then mapped to the
    // caller's failure code. The library's raw status is only printed, never returned.
    if (status == CAN_STATUS_OK) return NO_ERROR;
    msg_stamped("%s: %s canErr = %d\n", kWho, call, status);
    return failure;
}

int32_t connect(OnRun& run) {
    // The bridge is reached at the CAN record's IP address, packed into a word. A failed connect
    // counts as not finding the bridge.
    return checked(kelm::vendor_blocking_call(run.dll->CAN_Connect, can_ip_to_word(run.info->ipAddress)),
                   "CAN_Connect", ERR_CAN_FINDING_BRIDGE);
}

int32_t reconnect(OnRun& run) {
    // A fixed pause of 2000 ms before connecting again, used after a configuration change and
    // after each bridge reset.
    u_pause_ms(kReconnectPauseMs);
    return connect(run);
}

// Steps 4 to 6.
int32_t find_and_connect(OnRun& run) {
    // A first MAC byte of 0xFF counts as no MAC address, and the bridge search is not attempted.
    if (run.info->macAddress[0] == 0xFF) return ERR_CAN_MACADDRESS_ERROR;
    if (const int32_t err = find_bridge(run.info); err != NO_ERROR) return err;
    int32_t loadErr = NO_ERROR;
    // can_dll reports its load error through loadErr. When the library cannot be loaded, that
    // code, not a CAN code, ends the sequence.
    run.dll = can_dll(&loadErr);
    if (run.dll == nullptr) return loadErr;
    return connect(run);
}

// Steps 7 and 8.
int32_t versions(OnRun& run) {
    uint8_t major = 0;
    uint8_t minor = 0;
    if (const int32_t err = checked(kelm::vendor_blocking_call(run.dll->CAN_GetFirmwareVersion, &major, &minor),
                                    "CAN_GetFirmwareVersion", ERR_CAN_BRIDGE_ERROR);
        err != NO_ERROR) {
        return err;
    }
    // The bridge firmware version is stored in the CAN record. The library's own version is only
    // printed, and the result of reading it is ignored.
    run.info->firmwareMajor = major;
    run.info->firmwareMinor = minor;
    gl_msg_print("Bridge firmware version: major = %hu, minor = %hu\n", static_cast<unsigned short>(major),
                 static_cast<unsigned short>(minor));
    int32_t dllMajor = 0;
    int32_t dllMinor = 0;
    (void)can_get_dll_version(&dllMajor, &dllMinor);
    gl_msg_print("DLL version: major = %d, minor = %d\n", dllMajor, dllMinor);
    return NO_ERROR;
}

// Step 9: the fixed configuration, which takes effect at the next connect.
int32_t configure(OnRun& run) {
    uint8_t node = 0;
    uint32_t rate = 0;
    if (const int32_t err = checked(kelm::vendor_blocking_call(run.dll->CAN_GetBridgeConfiguration, &node, &rate),
                                    "CAN_GetBridgeConfiguration", ERR_CAN_BRIDGE_ERROR);
        err != NO_ERROR) {
        return err;
    }
    // When the bridge already has node 127 at rate 1000, nothing is written. Otherwise the new
    // pair takes effect only through the reconnect below.
    if (node == kBridgeNode && rate == kBridgeBitRate) return NO_ERROR;
    if (const int32_t err =
            checked(kelm::vendor_blocking_call(run.dll->CAN_SetBridgeConfiguration, kBridgeNode, kBridgeBitRate),
                    "CAN_SetBridgeConfiguration", ERR_CAN_BRIDGE_ERROR);
        err != NO_ERROR) {
        return err;
    }
    return reconnect(run);
}

// Step 10: reset until the bridge reports no error, at most ten times.
int32_t clear_errors(OnRun& run) {
    uint32_t error = 0;
    // Each round reads the last bridge error; zero ends the step, and otherwise the bridge is
    // reset, reconnected and read again. For example, errors on the first two reads and 0 on the
    // third take two resets and two reconnects. Ten nonzero reads end with ERR_CAN_BRIDGE_ERROR
    // and print the last error value.
    for (int32_t resets = 0; resets < kMaxResets; ++resets) {
        if (const int32_t err = checked(kelm::vendor_blocking_call(run.dll->CAN_GetLastBridgeError, &error),
                                        "CAN_GetLastBridgeError", ERR_CAN_BRIDGE_ERROR);
            err != NO_ERROR) {
            return err;
        }
        if (error == 0) return NO_ERROR;
        if (const int32_t err = can_reset_bridge(run.si); err != NO_ERROR) return err;
        if (const int32_t err = reconnect(run); err != NO_ERROR) return err;
    }
    msg_stamped("%s: Unable to reset bridge with no errors after 10 tries: ", kWho);
    gl_msg_print("CAN_GetLastBridgeError = %d\n", static_cast<int32_t>(error));
    return ERR_CAN_BRIDGE_ERROR;
}

// Step 11. The install gives the family its light-mode and PI-verification
// upcalls.
int32_t start_family(OnRun& run) {
    SystemInfo* si = run.si;
    // The upcalls are installed before any family starts, because the family's start-up is given
    // these upcalls.
    install_instrument_upcalls();
    switch (system_traits(si->systemType).canFamily) {
        case CanFamily::castor_mimosa: return can_castor_mimosa_on(si, run.info);
        case CanFamily::acrux_shaula: return can_acrux_or_shaula_on(si, run.info);
        case CanFamily::vega:
            si->can.largeApInUse = 0;
            if (system_has(si->systemType, kClearsPztRequirements)) si->pzt = si->laps = 0;
            si->pztPwr = -1;
            return can_vega_on(si, run.info);
        // A system type with no CAN family leaves the switch and gets ERR_WRONG_SYSTEM_TYPE.
        case CanFamily::none: break;
    }
    return ERR_WRONG_SYSTEM_TYPE;
}

// Step 12.
int32_t ramps(OnRun& run) { return inst_load_ramp_set(run.si); }

// The monitor's laser on, then its configured OPD or system gain.
int32_t monitor_laser_and_value(SystemInfo* si) {
    InstMonitorPort port(si);
    uint32_t status = 0;
    if (const int32_t err = wm_laser_status(port.get(), &status); err != NO_ERROR) return err;
    // For example, a status of 0x8001 has the on bit, so the laser is not switched; a status of
    // 0x0001 switches the laser on and waits.
    if ((status & kLaserOnBit) == 0) {
        if (const int32_t err = wm_set_laser_with_wait(port.get(), 1); err != NO_ERROR) return err;
    }
    // Systems with kWaveMonitorOpd are given the configured OPD; all others are given the system
    // gain.
    return system_has(si->systemType, kWaveMonitorOpd) ? wm_cl_set(port.get(), si->wmMonOPD)
                                                       : wm_ss_set(port.get(), si->wmSysGain);
}

// Step 13: the wave monitor's link, laser and configured value, then the
// camera's bad-pixel table.
int32_t wave_monitor(SystemInfo* si) {
    if (const int32_t err = inst_open_monitor(si); err != NO_ERROR) return err;
    if (const int32_t err = monitor_laser_and_value(si); err != NO_ERROR) return err;
    // Only OPD monitors go on to read the status, print the calibration and set up the ramp
    // information, and each failure ends the step.
    if (!system_has(si->systemType, kWaveMonitorOpd)) return NO_ERROR;
    if (const int32_t err = wm_read_status(si); err != NO_ERROR) return err;
    if (const int32_t err = wm_print_calibration(si); err != NO_ERROR) return err;
    return wm_init_ramp_info(si);
}

int32_t monitor_and_bad_pixels(OnRun& run) {
    SystemInfo* si = run.si;
    if (system_has(si->systemType, kWaveMonitor)) {
        if (const int32_t err = wave_monitor(si); err != NO_ERROR) return err;
    }
    // Systems flagged kNoSwitchOnBadPixels skip the bad-pixel table. Every other system builds it,
    // whether it has a wave monitor or not.
    if (system_has(si->systemType, kNoSwitchOnBadPixels)) return NO_ERROR;
    return gen_cam_ped_filename(si);
}

// Step 14: the focus drive follows the ramps' node: the bridge's ramps drive
// a PIFOC (1), a PZT ramp node another drive (2), none nothing (0).
int32_t pifoc(OnRun& run) {
    SystemInfo* si = run.si;
    switch (system_traits(si->systemType).canRamps) {
        case CanRampNode::bridge: {
            si->instr.pifocMode = 1;
            // With no PIFOC record, or no ramps loaded in step 12, the mode is still 1 but no
            // offset is written.
            if (si->pifocInfo == nullptr || si->ramps.count == 0) return NO_ERROR;  // no ramp information
            const int32_t offset = si->pifocInfo->run.bOffset;
            // A negative bOffset is written as 0: for example, -5 gives 0 and 40 gives 40.
            return can_write_pifoc_offset(si, static_cast<uint32_t>(offset < 0 ? 0 : offset), true);
        }
        case CanRampNode::pzt: si->instr.pifocMode = 2; return NO_ERROR;
        case CanRampNode::none: si->instr.pifocMode = 0; return NO_ERROR;
    }
    return NO_ERROR;
}

// Step 15: the sync generator, then the status with each PZT node present
// selected in turn (the last selection stays).
int32_t sync_and_status(OnRun& run) {
    SystemInfo* si = run.si;
    // The sync generator is set to the acquisition grab rate before any status check.
    if (const int32_t err = can_write_syncgen(si, si->acq.grabRate); err != NO_ERROR) return err;
    const struct {
        uint8_t CanRunState::*present;
        int32_t mux;
    } nodes[] = {{&CanRunState::hasTriplePzt, 0}, {&CanRunState::hasLargeAp, 1}};
    for (const auto& n : nodes) {
        if (si->can.*n.present == 0) continue;
        si->can.rampMux = n.mux;
        if (const int32_t err = can_check_bridge_status(si); err != NO_ERROR) return err;
    }
    return NO_ERROR;
}

bool has_brush_motor(const SystemInfo* si) {
    // Only systems with a brush motor get the turret and zoom step. For the optional kind,
    // can_dual_brush_motor_required decides.
    switch (system_traits(si->systemType).dualBrushMotor) {
        case DualBrushMotor::always: return true;
        case DualBrushMotor::optional: return can_dual_brush_motor_required(si);
        case DualBrushMotor::none: break;
    }
    return false;
}

int32_t turret(SystemInfo* si, uint8_t positions) {
    // The turret kinds are numbered the other way round from the zoom's.
    if (si->turret != 1 && si->turret != 2) {
        // Turret kinds other than 1 and 2 get only the count of positions printed, and turretPos
        // keeps its old value.
        gl_msg_print("Num objective turret positions = %d\n", positions);
        return NO_ERROR;
    }
    gl_msg_print(si->turret == 2 ? "Encoded objective turret\n" : "Motorized objective turret\n");
    uint8_t status = 0;
    if (const int32_t err = can_read_turret_status(si, &status); err != NO_ERROR) return err;
    uint8_t position = 0;
    // Bit 0x80 of the turret status decides whether the position is read. With it clear, the
    // position stays 0, and 0 is recorded and printed as UNKNOWN.
    if ((status & 0x80) != 0) {
        if (const int32_t err = can_read_turret(si, &position); err != NO_ERROR) return err;
    }
    si->instr.turretPos = position;
    gl_msg_print("Num objective turret positions = %d\n", positions);
    if (position == 0) gl_msg_print("Current objective turret position = UNKNOWN\n");
    else gl_msg_print("Current objective turret position = %d\n", position);
    return NO_ERROR;
}

// Step 16.
int32_t turret_and_zoom(OnRun& run) {
    SystemInfo* si = run.si;
    if (!has_brush_motor(si)) return NO_ERROR;
    uint8_t zoomPositions = 0;
    uint8_t turretPositions = 0;
    if (const int32_t err = can_get_brmtr_config(si, &zoomPositions, &turretPositions); err != NO_ERROR) return err;
    if (const int32_t err = turret(si, turretPositions); err != NO_ERROR) return err;
    // Zoom kinds 1 and 2 are named, and only systems with kZoomCodesAtSwitchOn read the zoom codes
    // now. Other zoom kinds go straight to the count.
    if (si->zoom == 1 || si->zoom == 2) {
        gl_msg_print(si->zoom == 1 ? "Encoded zoom changer\n" : "Motorized zoom changer\n");
        if (system_has(si->systemType, kZoomCodesAtSwitchOn)) {
            if (const int32_t err = can_read_all_zoom(si); err != NO_ERROR) return err;
        }
    }
    gl_msg_print("Num zoom changer positions = %d\n", zoomPositions);
    if (const int32_t err = ac_llc_set_percent(si, kTurretLightPercent, 1); err != NO_ERROR) return err;
    // The previous level is copied under the slot lock because the channel is shared.
    // llcCurChannel & 1 picks channel 0 or 1, so a value of 3 picks channel 1.
    std::lock_guard guard(sb_slot_lock(*si));
    LightChannelState& channel = si->light.channel[si->light.llcCurChannel & 1];
    channel.llcPrevLevel = channel.llcLevel;
    return NO_ERROR;
}

// Step 17: from here the record serves the device table and the handlers.
int32_t events(OnRun& run) {
    // The device is added first, then the slot is noted as on, then the handlers are registered.
    // From can_inst_note_on onwards, releasing the slot detaches it.
    if (const int32_t err = dev_add_device(DEV_TYPE_CAN, CAN_EVENT_DEVICE_HANDLE, run.si); err != NO_ERROR) return err;
    can_inst_note_on(run.si);
    return can_register_events(run.si, 1);
}

// Step 18: the triggering mode of newer bridge firmware.
int32_t config_word(OnRun& run) {
    SystemInfo* si = run.si;
    // Older firmware skips the configuration word entirely.
    if (!can_bridge_firmware_newer(si)) return NO_ERROR;
    uint16_t config = 0;
    if (const int32_t err = can_bridge_read_config(si, &config); err != NO_ERROR) return err;
    // With a PI scanner the triggering bit is set. Without one, a set bit is cleared and a clear
    // bit left alone. For example, a read of 0x0800 with no scanner becomes 0x0000, then 0x2100 is
    // OR-ed in and 0x2100 is written.
    if (can_pi_scanner_kind(si) != 0) {
        config |= kPiTriggering;
        gl_msg_print("Enabling PI digital scanner triggering mode\n");
    } else if ((config & kPiTriggering) != 0) {
        config &= static_cast<uint16_t>(~kPiTriggering);
        gl_msg_print("Disabling PI digital scanner triggering mode\n");
    }
    config |= kConfigSetBits;
    return can_bridge_write_config(si, config);
}

// Steps 19 and 20.
int32_t sleep_and_light(OnRun& run) {
    // Sleep mode starts only where sleep_mode_applicable allows it, and its start gives no result
    // to check.
    if (sleep_mode_applicable(run.si)) sleep_mode_start(run.si);
    if (run.agcSuspended) {
        // The flag is cleared before the resume, so a failed resume is not resumed a second time.
        run.agcSuspended = false;
        if (const int32_t err = can_agc_suspend(run.si, false); err != NO_ERROR) return err;
    }
    gl_msg_print("Instrument ON\n");
    return NO_ERROR;
}

// The order of this table is the switch-on sequence, and later steps depend on earlier ones. For
// example, run.info is set in check_records and run.dll in find_and_connect before any bridge
// call.
constexpr Step kSteps[] = {
    check_records, suspend_agc, find_and_connect, versions, configure,        clear_errors, start_family, ramps,
    monitor_and_bad_pixels,     pifoc,            sync_and_status, turret_and_zoom, events, config_word,
    sleep_and_light,
};

}  // namespace

int32_t can_inst_on(SystemInfo* si) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // info and dll start as null; the first steps fill them in.
    OnRun run{si, nullptr, nullptr, false};
    for (const Step step : kSteps) {
        const int32_t err = step(run);
        if (err == NO_ERROR) continue;
        (void)can_agc_stop(si);
        msg_stamped("%s: %s\n", kWho, err_name(err));
        return err;
    }
    return NO_ERROR;
}
