// The start-up of the acquisition in slot 0.
#include "acquisition/acq_library.h"
#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/acq_manager.h"
#include "acquisition/manager/acq_ownership.h"
#include "acquisition/manager/camera_choices.h"
#include "calibration/cal_names.h"
#include "calibration/sb_read_cal.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/descriptor.h"
#include "util/dirs.h"

using namespace kelm::acquisition;

namespace {

constexpr const char* kInit = "acq_mgrinit";
// Only when this bit is set are the maximum display width and height queried. Otherwise both stay
// 0.
constexpr int32_t kOwnDisplay = 2;  // bit of "DISPLAY TYPE"
constexpr int32_t kLastNamedCamera = 32;

// Step 1: a fresh start of the slot's acquisition.
void clear_startup(SystemInfo* si, int8_t digit) {
    // acqOpen is cleared through the slot lock before anything else runs. If the calibration read
    // or any later step fails, the slot then reads as not open.
    update_fields(si, [](AcqState& a) { a.acqOpen = 0; });
    si->acqByte = 0;
    si->startupByte = 0;
    si->calFileDigit = digit;
    // Descriptor 0 and negative values count as not open. Setting -1 afterwards keeps a later
    // start-up from closing the same descriptor again.
    if (si->calFd > 0) {
        plat::close_descriptor(si->calFd);
        si->calFd = -1;
    }
}

void reset_fields(SystemInfo* si) {
    update_fields(si, [](AcqState& a) {
        a.curAcqDevId = a.openCameraId = a.openModeId = 0;
        a.grabbing = 0;
        a.grabSkip = 0;
        a.grabUnder = a.liveUnder = 1;
        a.rateCode = 0;
        a.displayOffsetX = a.displayOffsetY = 0;
        a.aoiX = a.aoiY = 0;
        a.liveWidth = a.liveHeight = 0;
        a.lastRateSelect = -1;
    });
    // The next device set-up on a CAN instrument that is on writes the diffuser velocity again,
    // even if it equals the velocity written before this start-up.
    forget_zoom_velocity();
}

void report_counts(const SystemInfo* si) {
    const AcqState a = fields_of(si);
    gl_msg_print("Num acquisition devices    = %d\n", a.acqDevCount);
    gl_msg_print("Num cameras                = %d\n", a.cameraCount);
    gl_msg_print("Num primary camera modes   = %d\n", a.primaryModeCount);
    gl_msg_print("Num secondary camera modes = %d\n", a.secondaryModeCount);
    // Types above 32 are printed with the name at index 0. For example, type 40 prints the same
    // name as type 0.
    const int32_t type = si->cameraType > kLastNamedCamera ? 0 : si->cameraType;
    gl_msg_print("Primary camera type        = %s\n", cal_name(kCalCameraTypes, type));
}

// Step 9: the device that holds the primary camera (it becomes the current
// one) and the camera, with the configuration folder.
int32_t select_primary(SystemInfo* si) {
    const AcqState a = fields_of(si);
    const int32_t device = device_holding(a, a.primaryCameraId);
    // curAcqDevId is stored before the library use is checked, so it changes even when the step
    // fails with ERR_ACQ_DEVICE_CLOSE.
    update_fields(si, [&](AcqState& f) { f.curAcqDevId = device; });
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    if (dll->SetCurrentAcqDevice(device) == 0) {
        msg_stamped("%s: Cannot select the current acquisition device\n", kInit);
        return ERR_ACQ_INVALID_DEVICE;
    }
    // The folder is passed only when u_config_dir gives one, and the result of AcqDeviceSet is not
    // checked.
    if (const char* config = u_config_dir()) dll->AcqDeviceSet("CFG FILE PATH", config);
    if (dll->SetCurrentInputDevice(a.primaryCameraId) == 0) {
        msg_stamped("%s: Cannot set selected input device\n", kInit);
        return ERR_ACQ_INVALID_DEVICE;
    }
    return NO_ERROR;
}

// The grabber's own display and its onboard processing.
void read_display(SystemInfo* si) {
    const AcqDllUse dll;
    if (!dll) return;
    const int32_t type = count_field(device_query(dll, "DISPLAY TYPE"), 32);
    int16_t width = 0;
    int16_t height = 0;
    if ((type & kOwnDisplay) != 0) {
        const Figure w = device_query(dll, "MAX DISPLAY WIDTH");
        const Figure h = device_query(dll, "MAX DISPLAY HEIGHT");
        // Both figures must be present. If only the width can be read, width and height both stay
        // 0.
        if (w && h) {
            width = static_cast<int16_t>(count_field(w, 16));
            height = static_cast<int16_t>(count_field(h, 16));
        }
    }
    // The type, width and height are written in one update, so grabbing threads never see a type
    // with the previous display's size.
    update_fields(si, [&](AcqState& a) {
        a.displayType = type;
        a.displayWidth = width;
        a.displayHeight = height;
    });
}

// Step 10: the grab mode, then the live mode, set up and opened.
int32_t open_modes(SystemInfo* si) {
    // Both set-ups use the snapshot taken after livePrimary is set. The grab mode is set up and
    // read back first, and the live mode goes last, so the device is left open in the live mode.
    update_fields(si, [](AcqState& a) { a.livePrimary = 1; });
    const AcqState a = fields_of(si);
    if (const int32_t rc = pl_device_setup(si, a.primaryCameraId, a.primaryModeIds[a.grabMode], true); rc != NO_ERROR)
        return rc;
    if (const int32_t rc = pl_update_sysinfo(si, false); rc != NO_ERROR) return rc;
    if (const int32_t rc = pl_device_setup(si, a.primaryCameraId, a.primaryModeIds[a.liveMode], true); rc != NO_ERROR)
        return rc;
    // pl_update_sysinfo(true) centres the image on the grabber's display, so the display figures
    // are read just before it.
    read_display(si);
    if (const int32_t rc = pl_update_sysinfo(si, true); rc != NO_ERROR) return rc;
    {
        const AcqDllUse dll;
        // Without a library use the capability is 0, and pl_onboard_start then refuses.
        set_onboard_capability(dll ? count_field(device_query(dll, "ONBOARD PROC"), 32) : 0);
    }
    // acqOpen is set only after every step has succeeded. On any earlier return it stays 0, and
    // acq_mgrinit closes the acquisition.
    update_fields(si, [](AcqState& f) { f.acqOpen = 1; });
    return NO_ERROR;
}

// Steps 5 to 10, with the library open and the lock held.
int32_t start_acquisition(SystemInfo* si) {
    reset_fields(si);
    if (const int32_t rc = acq_getdevices(si); rc != NO_ERROR) return rc;
    if (const int32_t rc = acq_getinputdev(si); rc != NO_ERROR) return rc;
    if (const int32_t rc = acq_getinputmodes(si); rc != NO_ERROR) return rc;
    report_counts(si);
    // A primary camera with one mode or none gets live mode 0, grab mode 0 and flag 0.
    const DefaultModes modes = default_modes(si->cameraType, si->systemType, fields_of(si).primaryModeCount);
    update_fields(si, [&](AcqState& a) {
        a.liveMode = modes.liveMode;
        a.grabMode = modes.grabMode;
        a.cameraFlag = modes.cameraFlag;
    });
    if (const int32_t rc = select_primary(si); rc != NO_ERROR) return rc;
    return open_modes(si);
}

}  // namespace

int32_t acq_mgrinit(int8_t digit, const char* cal_file) {
    SystemInfo* si = &gl_sys_info[0];
    // A second start-up: the first one's library and lock go first.
    if (fields_of(si).acqOpen != 0 || acquisition_lock_held()) acq_mgrclose(si);
    clear_startup(si, digit);
    // A calibration failure returns before the lock is taken, so there is nothing to close.
    if (const int32_t rc = sb_readCal(0, cal_file); rc != NO_ERROR) return rc;

    // The release upcall is installed before the lock is taken, so every acq_mgrclose below can
    // give the lock back.
    install_acquisition_upcalls();
    if (const int32_t rc = take_acquisition_lock(); rc != NO_ERROR) return rc;
    // Any failure code from acq_mgropen becomes ERR_ACQ_INIT_DEV.
    if (acq_mgropen("PxAcq.ini") != NO_ERROR) {
        acq_mgrclose(si);
        return ERR_ACQ_INIT_DEV;
    }
    const int32_t rc = start_acquisition(si);
    if (rc != NO_ERROR) acq_mgrclose(si);
    return rc;
}
