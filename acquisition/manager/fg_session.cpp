// The front operations that start, restart, close and stop the acquisition
// and choose the camera mode and trigger.
#include "acquisition/acq_dll.h"
#include "acquisition/acq_library.h"
#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/frame_grabber.h"
#include "calibration/system_traits.h"
#include "can/can_node_ops.h"
#include "seriallink/uz_ops.h"
#include "util/upcalls.h"

using namespace kelm::acquisition;

namespace {

constexpr int8_t kCalDigit = 1;

// Stops a running acquisition; true when the library reported success or is not loaded.
bool stop_acquisition() {
    const AcqDllUse dll;
    return !dll || dll->AcquireStop() != 0;
}

// The light control copies frames; it must not while the mode changes on
// CAN instruments whose ND wheel it drives.
bool light_control_in_the_way(const SystemInfo* si) {
    return si->instrBdType == CAL_BOARD_CAN && system_has(si->systemType, kNdWheel) && si->can.hasFocusNdw != 0;
}

int32_t mode_id(const AcqState& a, uint8_t index) { return index < kAcqMaxModes ? a.primaryModeIds[index] : 0; }

int32_t primary_mode(SystemInfo* si, bool live) {
    update_fields(si, [](AcqState& f) { f.livePrimary = 1; });
    const AcqState a = fields_of(si);
    const int32_t mode = mode_id(a, live ? a.liveMode : a.grabMode);
    if (const int32_t rc = pl_device_setup(si, a.primaryCameraId, mode, true); rc != NO_ERROR) return rc;
    if (const int32_t rc = pl_mode_setup(si, live); rc != NO_ERROR) return rc;
    pl_update_sysinfo(si, live);  // the figures are refreshed on the next set-up when it fails
    return NO_ERROR;
}

}  // namespace

int32_t fg_init(const char* cal_file) { return acq_mgrinit(kCalDigit, cal_file); }

void fg_close(SystemInfo* si) {
    upcall_agc_stop();
    px_ld_free();
    acq_mgrclose(si);
}

int32_t fg_restart(SystemInfo* si) {
    fg_close(si);
    const int32_t rc = acq_mgrinit(kCalDigit, nullptr);
    // Live viewing belongs to the instrument's own slot, whichever was given.
    if (rc == NO_ERROR) pl_set_live(&gl_sys_info[0], true);
    return rc;
}

int32_t fg_select_mode(SystemInfo* si, bool live) {
    const bool suspend = light_control_in_the_way(si);
    if (suspend) {
        if (const int32_t rc = upcall_agc_suspend(true); rc != NO_ERROR) return rc;
    }
    if (fields_of(si).grabbing != 0) stop_acquisition();
    const int32_t rc = primary_mode(si, live);
    if (suspend) upcall_agc_suspend(false);
    return rc;
}

int32_t fg_set_trigger(SystemInfo* si, int32_t mode) {
    const bool can = si->instrBdType == CAL_BOARD_CAN;
    if (mode == 1) {
        if (can) can_write_fg_trigger(si, 0);
        return pl_set_trig(si, 2);
    }
    // PIFOC types 1 and 2 drive the bridge's trigger themselves. Off CAN the
    // write is refused (ERR_WRONG_INSTR_BOARD), which is harmless.
    const bool pifocTriggers = can && si->pifocInfo != nullptr && (si->pifocInfo->type == 1 || si->pifocInfo->type == 2);
    if (!pifocTriggers) can_write_fg_trigger(si, 1);
    return pl_set_trig(si, 1);
}

void fg_stop(SystemInfo* si) {
    upcall_agc_stop();
    stop_acquisition();
    if (si->instrBdType == CAL_BOARD_DENEB) uz_shutter_state(si, 0);
}

int32_t fg_acquire_stop(SystemInfo* /*si*/) {
    if (const int32_t rc = upcall_agc_stop(); rc != NO_ERROR) return rc;
    if (stop_acquisition()) return NO_ERROR;
    // A failed stop is a failure even when the library names no error.
    const int32_t code = acq_error();
    return code != NO_ERROR ? code : ERR_ACQ_CMD;
}
