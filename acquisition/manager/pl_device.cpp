// Selecting a camera and mode, and opening the device in them.
#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/acq_manager.h"
#include "acquisition/manager/acq_ownership.h"
#include "calibration/system_traits.h"
#include "can/can_family.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "util/upcalls.h"

using namespace kelm::acquisition;

namespace {

// Every failure in these helpers is logged and reported under pl_device_setup's name, whichever
// helper hit it.
constexpr const char* kSetup = "pl_device_setup";

// Logs the text, then returns whatever report_failure makes of the code.
int32_t fail(const char* what, int32_t code) {
    msg_stamped("%s: %s\n", kSetup, what);
    return report_failure(kSetup, code);
}

// Stops what runs on the open device and closes it; the device counts as
// closed afterwards. The close's result, for the caller to judge.
int32_t close_device(SystemInfo* si, const AcqDllUse& dll, bool* closed) {
    // The AGC stop comes first. If it fails, the device and the recorded open camera and mode are
    // left as they were.
    if (const int32_t rc = upcall_agc_stop(); rc != NO_ERROR) return rc;
    dll->AcquireStop();
    *closed = dll->CloseDevice() == 0;
    // The open camera, open mode and grabbing flag are cleared whatever CloseDevice returned, so
    // the fields show a closed device even when the close failed.
    update_fields(si, [](AcqState& a) {
        a.openCameraId = a.openModeId = 0;
        a.grabbing = 0;
    });
    return NO_ERROR;
}

// Switching cameras goes on whatever the close reported, whereas change_mode stops when the close
// failed. The device is left closed; pl_device_setup opens it only when asked.
int32_t change_camera(SystemInfo* si, const AcqDllUse& dll, int32_t camera, int32_t mode) {
    bool closed = false;
    if (const int32_t rc = close_device(si, dll, &closed); rc != NO_ERROR) return report_failure(kSetup, rc);
    const AcqState a = fields_of(si);
    // A 0 result is taken as no device holding the camera.
    const int32_t device = device_holding(a, camera);
    if (device == 0) return fail("could not set the selected acquisition device", ERR_ACQ_INVALID_DEVICE);
    // The acquisition device is switched only when it differs, and curAcqDevId is recorded only
    // after the library accepted the switch.
    if (device != a.curAcqDevId) {
        if (dll->SetCurrentAcqDevice(device) == 0)
            return fail("could not set the selected acquisition device", failure_code());
        update_fields(si, [&](AcqState& f) { f.curAcqDevId = device; });
    }
    if (dll->SetCurrentInputDevice(camera) == 0) return fail("could not set the selected input device", failure_code());
    if (dll->SetCurrentInputMode(mode) == 0) return fail("could not set the selected input mode", failure_code());
    return NO_ERROR;
}

int32_t change_mode(SystemInfo* si, const AcqDllUse& dll, int32_t mode) {
    bool closed = false;
    if (const int32_t rc = close_device(si, dll, &closed); rc != NO_ERROR) return report_failure(kSetup, rc);
    // Here a close that CloseDevice did not confirm is a failure, so the mode is never changed on
    // a device still open.
    if (!closed) return fail("could not close the device", failure_code());
    if (dll->SetCurrentInputMode(mode) == 0) return fail("error setting selected input mode", failure_code());
    return NO_ERROR;
}

// What follows a change on the instrument: the zoom diffuser's velocity
// (it follows the grab rate) on a CAN instrument that is on.
int32_t after_change(SystemInfo* si) {
    // Work is done only for a CAN board that is on and has a zoom diffuser; every other case
    // returns NO_ERROR.
    if (si->instrBdType != CAL_BOARD_CAN || si->instr.instrOn == 0 || si->can.hasZoomDiffuser == 0) return NO_ERROR;
    double velocity = 0;
    {
        // The velocity is computed under the slot's lock, and the lock is released before the
        // write to the node.
        std::lock_guard held(sb_slot_lock(*si));
        velocity = can_diffuser_disk_velocity(si);
    }
    // The target is written only when it differs from the remembered one. It is remembered only
    // after the write succeeded, so a failed write is tried again on the next change.
    if (!zoom_velocity_differs(velocity)) return NO_ERROR;
    if (const int32_t rc = can_write_zoom_dd_targetVel(si, velocity); rc != NO_ERROR) return report_failure(kSetup, rc);
    remember_zoom_velocity(velocity);
    return NO_ERROR;
}

// The illumination diode is on while the secondary camera is live.
int32_t switch_diode(SystemInfo* si) {
    if (!system_has(si->systemType, kIlluminationDiode) || si->instr.instrOn == 0) return NO_ERROR;
    // livePrimary 0 means the secondary camera is live, which turns the diode on.
    const bool secondaryLive = fields_of(si).livePrimary == 0;
    if (const int32_t rc = can_set_align_illumination_diode(si, secondaryLive); rc != NO_ERROR)
        return report_failure(kSetup, rc);
    return NO_ERROR;
}

}  // namespace

// A camera change takes precedence: the mode is compared only when the camera is the same. The
// device is opened only after a change and only when `open` is set. The library use ends before
// the instrument steps that follow a change.
int32_t pl_device_setup(SystemInfo* si, int32_t camera, int32_t mode, bool open) {
    bool changed = false;
    {
        const AcqDllUse dll;
        if (!dll) return fail("DLL handle invalid", ERR_ACQ_DEVICE_CLOSE);
        const AcqState a = fields_of(si);
        int32_t rc = NO_ERROR;
        if (camera != a.openCameraId) {
            rc = change_camera(si, dll, camera, mode);
            changed = true;
        } else if (mode != a.openModeId) {
            rc = change_mode(si, dll, mode);
            changed = true;
        }
        if (rc != NO_ERROR) return rc;
        if (changed && open) {
            if (const int32_t opened = pl_device_open(si); opened != NO_ERROR) return report_failure(kSetup, opened);
        }
    }
    if (changed) {
        if (const int32_t rc = after_change(si); rc != NO_ERROR) return rc;
    }
    // The diode is switched on every call, whether or not anything changed.
    return switch_diode(si);
}

int32_t pl_device_open(SystemInfo* si) {
    constexpr const char* op = "pl_device_open";
    const AcqDllUse dll;
    if (!dll) {
        msg_stamped("%s: DLL handle invalid\n", op);
        return ERR_ACQ_DEVICE_CLOSE;
    }
    // The selection is read back from the library, not from the fields. A 0 for either value means
    // nothing is selected and the open is refused.
    const int32_t camera = dll->GetCurrentInputDevice();
    const int32_t mode = dll->GetCurrentInputMode();
    if (camera == 0 || mode == 0) {
        msg_stamped("%s: Error opening device\n", op);
        return ERR_ACQ_DEVICE_CLOSE;
    }
    // Unlike the other library calls here, OpenDevice succeeds with 0. A failed open clears the
    // recorded open camera and mode.
    if (dll->OpenDevice() != 0) {
        msg_stamped("%s: Could not open the device in the selected mode\n", op);
        update_fields(si, [](AcqState& a) { a.openCameraId = a.openModeId = 0; });
        return failure_code(ERR_ACQ_DEVICE_OPEN);
    }
    update_fields(si, [&](AcqState& a) {
        a.openCameraId = camera;
        a.openModeId = mode;
    });
    // A successful open always ends by setting trigger mode 1, and that result is the call's
    // result.
    return pl_set_trig(si, 1);
}
