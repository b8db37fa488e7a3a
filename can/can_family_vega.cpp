// Start-up of the Vega families (types 23, 25, 26, 30, 32, 33): PZT and
// large-aperture nodes, wands, diffuser disks, ring/spot optic, focus and
// ND wheel, auxiliary motor.
#include <array>
#include <mutex>

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_dll.h"
#include "can/can_family.h"
#include "can/can_ndw_status.h"
#include "can/can_node_ids.h"
#include "can/can_node_ops.h"
#include "can/can_nodes.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/named_objects.h"
#include "util/pause.h"
#include "util/timing.h"
#include "util/upcalls.h"
#include "util/vendor_binding.h"

namespace {

constexpr const char* kWho = "can_vega_on";
constexpr int32_t kHomeLimitMs = 10000;
constexpr int16_t kAuxRestCurrent = -500;  // written as 65036
// The loop pauses after each busy poll, so the motor has about 21 × 250 ms = 5.25 s to reach rest
// before ERR_AV_TIMEOUT.
constexpr int32_t kAuxPolls = 21;
constexpr int32_t kAuxPollMs = 250;
constexpr int32_t kDigitalOutPauseMs = 100;
// When the system lacks the auxiliary motor, this camera type selects digital output 1 in
// bring_up_nodes.
constexpr int32_t kCameraType29 = 29;

const char* yes_no(uint8_t b) { return b != 0 ? "Yes" : "No"; }

// Brings a present node up; a node that does not come up loses its
// presence (unless `keepPresence`) and fails with `err` (NO_ERROR: it does
// not fail the start-up).
int32_t bring_up(SystemInfo* si, uint8_t node, const char* name, uint8_t CanRunState::*presence, int32_t err,
                 bool keepPresence = false) {
    // The member pointer lets one helper clear any presence flag of CanRunState. With err set to
    // NO_ERROR, as the wands use it, a node that does not come up loses its presence but the
    // start-up continues.
    if (get_operational_node(si, node, name, nullptr)) return NO_ERROR;
    if (!keepPresence) si->can.*presence = 0;
    return err;
}

// Runs the disk of a diffuser-disk node (bit 0 of its motor-1 control).
int32_t start_disk(int32_t (*read)(const SystemInfo*, uint8_t*), int32_t (*write)(const SystemInfo*, uint8_t),
                   const SystemInfo* si) {
    // This is a read-modify-write, so the other bits of the control byte keep their values. When
    // bit 0 is already set, nothing is written. A read error is returned without any write.
    uint8_t control = 0;
    if (const int32_t err = read(si, &control); err != NO_ERROR) return err;
    if ((control & 1) == 0) return write(si, static_cast<uint8_t>(control | 1));
    return NO_ERROR;
}

void stop_disk(int32_t (*read)(const SystemInfo*, uint8_t*), int32_t (*write)(const SystemInfo*, uint8_t),
               const SystemInfo* si) {
    // The stop is best effort: errors are ignored, nothing is written when the read fails, and
    // only bit 0 is cleared.
    uint8_t control = 0;
    if (read(si, &control) == NO_ERROR) write(si, static_cast<uint8_t>(control & ~1u));
}

// Reads a keypress mode into `saved`, sets `bit` and writes it back.
int32_t set_keypress(int32_t (*read)(const SystemInfo*, uint8_t*), int32_t (*write)(const SystemInfo*, uint8_t),
                     const SystemInfo* si, uint8_t& saved, uint8_t bit) {
    // `saved` holds the mode as it was before the bit is set, even when the write then fails.
    // Callers pass a CanInfo field, so the original mode is kept there.
    if (const int32_t err = read(si, &saved); err != NO_ERROR) return err;
    return write(si, static_cast<uint8_t>(saved | bit));
}

// The named event the ND-wheel decoding sets; created once, kept.
bool create_ndw_stopped_event() {
    // Both objects are allocated with new and never deleted, so they are not destroyed with the
    // other statics. The mutex serialises the first creation. Later calls only report whether a
    // handle exists.
    static plat::EventHandle& event = *new plat::EventHandle;
    static std::mutex& lock = *new std::mutex;
    std::lock_guard guard(lock);
    if (!event) event = plat::create_named_event(kCanNdwStoppedEventName, plat::Event::Reset::manual, true);
    return event != nullptr;
}

int32_t focus_and_nd_wheel(SystemInfo* si, CanInfo* info) {
    // keepPresence is true, so a focus/ND-wheel node that does not come up still keeps hasFocusNdw
    // while the start-up fails with ERR_CAN_FOCUS_NDW_ERROR.
    if (const int32_t err = bring_up(si, CAN_NODE_ID_FOCUS_NDW, "CAN_NODE_ID_FOCUS_NDW", &CanRunState::hasFocusNdw,
                                     ERR_CAN_FOCUS_NDW_ERROR, true);
        err != NO_ERROR) {
        return err;
    }
    // The event is created before the ND wheel is homed, because the ND-wheel decoding sets it.
    if (!create_ndw_stopped_event()) {
        gl_msg_print("%s: Error creating event to signal ND wheel is stopped\n", kWho);
        return ERR_INTERNAL_TQ;
    }
    if (const int32_t err = can_home_ndw(si, true, kHomeLimitMs); err != NO_ERROR) {
        gl_msg_print("%s: Error homing the ND wheel\n", kWho);
        return err;
    }
    if (const int32_t err = upcall_light_mode(si, 1); err != NO_ERROR) return err;
    // The focus node's keypress bit is 0x01, while the zoom and ring/spot nodes use 0x02.
    return set_keypress(can_read_focus_keypress_mode, can_write_focus_keypress_mode, si, info->focusKeypressMode,
                        0x01);
}

// Drives the auxiliary motor of type 26 to its rest end.
int32_t aux_motor_to_rest(SystemInfo* si) {
    // Completion is read from bit 0x02 of motor 2's status: the wait ends when that bit is clear.
    // A failed status read gives ERR_CAN_SDO_AUX_MOTOR_ERROR rather than the node error.
    if (can_write_dmd_motor2_current(si, CAN_NODE_ID_AUX_MOTOR, kAuxRestCurrent) != NO_ERROR) {
        return ERR_CAN_AUX_MOTOR_ERROR;
    }
    for (int32_t poll = 0; poll < kAuxPolls; ++poll) {
        uint8_t status = 0;
        if (can_read_dmd_motor2_status(si, CAN_NODE_ID_AUX_MOTOR, &status) != NO_ERROR) {
            return ERR_CAN_SDO_AUX_MOTOR_ERROR;
        }
        if ((status & 0x02) == 0) return NO_ERROR;
        u_pause_ms(kAuxPollMs);
    }
    return ERR_AV_TIMEOUT;
}

// Steps 5 to 10 of the start-up, after the presence checks.
int32_t bring_up_nodes(SystemInfo* si, CanInfo* info) {
    // The triple-PZT and large-aperture nodes abort the start-up when they do not come up. The
    // wands only lose their presence flag, and their results are ignored. Each diffuser node is
    // brought up, its disk started, and its keypress bit set, in that order.
    CanRunState& can = si->can;
    if (can.hasTriplePzt != 0) {
        if (const int32_t err = bring_up(si, CAN_NODE_ID_TRIPLEPZT, "CAN_NODE_ID_TRIPLEPZT", &CanRunState::hasTriplePzt,
                                         ERR_CAN_TRIPLEPZT_ERROR);
            err != NO_ERROR) {
            return err;
        }
        // pztPwr is set to -1 only after the triple-PZT node is operational.
        si->pztPwr = -1;
    }
    if (can.hasLargeAp != 0) {
        if (const int32_t err = bring_up(si, CAN_NODE_ID_LARGEAP, "CAN_NODE_ID_LARGEAP", &CanRunState::hasLargeAp,
                                         ERR_CAN_LARGEAP_ERROR);
            err != NO_ERROR) {
            return err;
        }
        can.largeApInUse = 1;
    }
    if (can.hasWand != 0) bring_up(si, CAN_NODE_ID_WAND, "CAN_NODE_ID_WAND", &CanRunState::hasWand, NO_ERROR);
    if (can.hasWand2 != 0) bring_up(si, CAN_NODE_ID_WAND2, "CAN_NODE_ID_WAND2", &CanRunState::hasWand2, NO_ERROR);
    if (can.hasZoomDiffuser != 0) {
        int32_t err = bring_up(si, CAN_NODE_ID_DD_ZOOM, "CAN_NODE_ID_DD_ZOOM", &CanRunState::hasZoomDiffuser,
                               ERR_CAN_DD_ZOOM_ERROR);
        if (err == NO_ERROR) err = start_disk(can_read_zoom_dd_control, can_write_zoom_dd_control, si);
        if (err == NO_ERROR) {
            err = set_keypress(can_read_zoom_keypress_mode, can_write_zoom_keypress_mode, si, info->zoomKeypressMode,
                               0x02);
        }
        if (err != NO_ERROR) return err;
    }
    if (can.hasRingSpotDiffuser != 0) {
        int32_t err = bring_up(si, CAN_NODE_ID_DD_RS, "CAN_NODE_ID_DD_RS", &CanRunState::hasRingSpotDiffuser,
                               ERR_CAN_DD_RS_ERROR);
        if (err == NO_ERROR) {
            // ringSpotInUse is set before the disk starts, so a failure from here on lets
            // can_vega_on stop this disk.
            can.ringSpotInUse = 1;
            err = start_disk(can_read_rs_dd_control, can_write_rs_dd_control, si);
        }
        if (err == NO_ERROR) err = can_set_ring_spot(si, 0, true);
        if (err == NO_ERROR) {
            err = set_keypress(can_read_rs_keypress_mode, can_write_rs_keypress_mode, si, info->ringSpotKeypressMode,
                               0x02);
        }
        if (err != NO_ERROR) return err;
    }
    // The focus and ND-wheel step runs only when the node is both configured (focusNdw) and
    // present. A present but unconfigured node is left untouched.
    if (si->focusNdw != 0 && can.hasFocusNdw != 0) {
        if (const int32_t err = focus_and_nd_wheel(si, info); err != NO_ERROR) return err;
    }
    // The zoom disk's mode and target velocity are written after the focus step. The velocity
    // comes from can_diffuser_disk_velocity.
    if (can.hasZoomDiffuser != 0) {
        int32_t err = can_write_zoom_dd_mode(si, 0);
        if (err == NO_ERROR) err = can_write_zoom_dd_targetVel(si, can_diffuser_disk_velocity(si));
        if (err != NO_ERROR) return err;
    }
    if (can.ringSpotInUse != 0 && can.hasRingSpotDiffuser != 0) {
        if (const int32_t err = can_write_rs_dd_mode(si, 1); err != NO_ERROR) return err;
    }
    // The auxiliary node is brought up whenever it is present. It is driven to rest only when the
    // system type has the kAuxMotor trait.
    if (can.hasAuxMotor != 0) {
        if (const int32_t err = bring_up(si, CAN_NODE_ID_AUX_MOTOR, "CAN_NODE_ID_AUX_MOTOR", &CanRunState::hasAuxMotor,
                                         ERR_CAN_AUX_MOTOR_ERROR);
            err != NO_ERROR) {
            return err;
        }
        if (system_has(si->systemType, kAuxMotor)) {
            if (const int32_t err = aux_motor_to_rest(si); err != NO_ERROR) return err;
        }
    }
    // A system with the auxiliary motor writes 4. Otherwise camera type 29 writes 1, and any other
    // camera writes nothing. After a write there is a 100 ms sleep.
    const int32_t out = system_has(si->systemType, kAuxMotor) ? 4 : si->cameraType == kCameraType29 ? 1 : 0;
    if (out != 0) {
        if (const int32_t err = can_bridge_write_digitalout(si, static_cast<uint8_t>(out)); err != NO_ERROR) return err;
        u_sleep_ms(kDigitalOutPauseMs);
    }
    // Backlash is set only when bit 0 of encZoom's config is set, and its result becomes the
    // start-up's result.
    if (si->encZoom != nullptr && (si->encZoom->config & 1) != 0) return vega_enc_zoom_set_backlash(si);
    return NO_ERROR;
}

}  // namespace

// Worked cases with diffDiskRate -1 and diffDiskFraction 0.5: a mode rate of 20 gives 20 / 0.5 =
// 40; a rate of 50 gives 50 × 0.5 = 25; a rate of 100 gives the 64 fallback. A null si, or a grab
// mode past lastModeIndex or kAcqMaxModes, also gives 64.
double can_diffuser_disk_velocity(const SystemInfo* si) {
    constexpr double kFallback = 64;
    if (si == nullptr) return kFallback;
    if (si->diffDiskRate != -1) return si->diffDiskRate;
    const int32_t mode = si->acq.grabMode;
    if (mode > si->acq.lastModeIndex || mode >= kAcqMaxModes) return kFallback;
    const double v = si->acq.modeRate[mode];
    const double f = si->diffDiskFraction;
    if (v <= 30) return v / f;
    if (v <= 75) return v * f;
    return kFallback;
}

int32_t can_vega_on(SystemInfo* si, CanInfo* info) {
    if (si == nullptr || info == nullptr) return ERR_INVALID_PARAM;
    CanRunState& can = si->can;
    // The presence flags are cleared first, so an enumeration failure leaves the nodes cleared
    // here marked absent.
    can.hasTriplePzt = can.hasLargeAp = can.hasWand = can.hasWand2 = 0;
    can.hasZoomDiffuser = can.hasRingSpotDiffuser = can.hasFocusNdw = 0;
    int32_t loadErr = NO_ERROR;
    const CanDll* dll = can_dll(&loadErr);
    if (dll == nullptr) return loadErr;
    std::array<uint8_t, CAN_NODE_COUNT> states{};
    // The enumeration fills one state byte per node id. A node counts as present only when its
    // state equals CAN_NODE_STATE_OK.
    if (const int32_t err = kelm::vendor_blocking_call(dll->CAN_EnumerateNodes, states.data()); err != CAN_STATUS_OK) {
        gl_msg_print("%s: CAN_EnumerateNodes canErr = %d\n", kWho, err);
        return can_map_status(err);
    }
    auto present = [&](uint8_t node) -> uint8_t { return states[node] == CAN_NODE_STATE_OK ? 1 : 0; };
    can.hasTriplePzt = present(CAN_NODE_ID_TRIPLEPZT);
    can.hasLargeAp = present(CAN_NODE_ID_LARGEAP);
    can.hasWand = present(CAN_NODE_ID_WAND);
    can.hasWand2 = present(CAN_NODE_ID_WAND2);
    can.hasZoomDiffuser = present(CAN_NODE_ID_DD_ZOOM);
    can.hasRingSpotDiffuser = present(CAN_NODE_ID_DD_RS);
    can.hasFocusNdw = present(CAN_NODE_ID_FOCUS_NDW);
    can.hasAuxMotor = present(CAN_NODE_ID_AUX_MOTOR);
    gl_msg_print("Instrument CAN node status:\n");
    gl_msg_print("  Triple PZT          : %s\n", yes_no(can.hasTriplePzt));
    gl_msg_print("  Large Aperture      : %s\n", yes_no(can.hasLargeAp));
    gl_msg_print("  Primary Wand        : %s\n", yes_no(can.hasWand));
    gl_msg_print("  Secondary Wand      : %s\n", yes_no(can.hasWand2));
    gl_msg_print("  Zoom & Diffuser Disk: %s\n", yes_no(can.hasZoomDiffuser));
    gl_msg_print("  RoF & Diffuser Disk : %s\n", yes_no(can.hasRingSpotDiffuser));
    gl_msg_print("  Focus & ND Wheel    : %s\n", yes_no(can.hasFocusNdw));
    gl_msg_print("  Auxiliary Motor     : %s\n", yes_no(can.hasAuxMotor));

    // All nodes are printed before these checks run. The first configured but absent node, in
    // table order, fixes the message, and only one error is reported.
    const struct {
        bool missing;
        const char* message;
    } checks[] = {
        {si->pzt != 0 && can.hasTriplePzt == 0, "Missing the CAN Triple PZT node\n"},
        {si->laps != 0 && can.hasLargeAp == 0, "Missing the CAN Large Aperture node\n"},
        {si->zoomUsed != 0 && can.hasZoomDiffuser == 0, "Missing the CAN Zoom & Diffuser Disk node\n"},
        {si->ringSpot != 0 && can.hasRingSpotDiffuser == 0, "Missing the CAN Ring/Spot & Diffuser Disk node\n"},
        {si->focusNdw != 0 && can.hasFocusNdw == 0, "Missing the CAN Focus & ND Wheel node\n"},
        {system_has(si->systemType, kAuxMotor) && can.hasAuxMotor == 0, "Missing the CAN Auxiliary Motor node\n"},
    };
    for (const auto& c : checks) {
        if (c.missing) {
            gl_msg_print("%s", c.message);
            return ERR_CAN_NODE_MISSING;
        }
    }
    const int32_t err = bring_up_nodes(si, info);
    // On a failure, a present zoom disk is stopped. The ring/spot disk is stopped only when
    // ringSpotInUse is also set. The stops are best effort, and bring_up_nodes' error is still the
    // result.
    if (err != NO_ERROR && (can.hasZoomDiffuser != 0 || can.hasRingSpotDiffuser != 0)) {
        if (can.hasZoomDiffuser != 0) stop_disk(can_read_zoom_dd_control, can_write_zoom_dd_control, si);
        if (can.ringSpotInUse != 0 && can.hasRingSpotDiffuser != 0) {
            stop_disk(can_read_rs_dd_control, can_write_rs_dd_control, si);
        }
    }
    return err;
}
