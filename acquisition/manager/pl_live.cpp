// Switching between live viewing and grabbing, and starting a grab.
#include <algorithm>

#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/acq_manager.h"
#include "acquisition/manager/command_blocks.h"
#include "calibration/cal_names.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "util/upcalls.h"

using namespace kelm::acquisition;

namespace {

constexpr double kLiveAverage = 0.032;      // seconds: longer live exposures are averaged with it
constexpr double kLiveIntegrationMs = 32;   // the live exposure handed to the grabber at most
constexpr int32_t kShowGrab = 2;            // display command 10's argument after live viewing

// An index beyond the mode table yields mode id 0 instead of reading past the table.
int32_t mode_id(const AcqState& a, uint8_t index) { return index < kAcqMaxModes ? a.primaryModeIds[index] : 0; }

// Board 1 programs its rate from version 4 on.
bool rate_board_one(const SystemInfo* si) { return si->instrBdType == CAL_BOARD_WEZEN && si->instrBdVersion >= 4; }

// AcquireStart signals success with a nonzero result. A grab block for continuous acquisition is
// built fresh on each start.
int32_t start_continuous() {
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    PxAcqGrabBlock block = continuous_grab_block();
    return dll->AcquireStart(&block) != 0 ? NO_ERROR : failure_code();
}

// The live exposure on board 6: read-out time from the mode's clocks,
// averaged with 32 ms when longer.
int32_t live_exposure(SystemInfo* si) {
    // Only board 6 gets a live exposure. A missing figure or a pixel clock of 0 leaves the
    // exposure as it was and still succeeds.
    if (si->instrBdType != CAL_BOARD_DENEB) return NO_ERROR;
    Figure clocks;
    Figure pixelClock;
    {
        const AcqDllUse dll;
        if (!dll) return ERR_ACQ_DEVICE_CLOSE;
        clocks = mode_query(dll, "READOUT CLOCKS");
        pixelClock = mode_query(dll, "PIXEL CLOCK");
    }
    if (!clocks || !pixelClock || *pixelClock == 0) return NO_ERROR;
    double t = *clocks / *pixelClock;
    // With 40000 read-out clocks at a pixel clock of 1000000, t = 0.04 s. That exceeds 0.032, so t
    // becomes (0.04 + 0.032) / 2 = 0.036 s. The exposure code gets 0.036 s, while the integration
    // period is min(36, 32) = 32 ms.
    if (t > kLiveAverage) t = (t + kLiveAverage) / 2;
    if (const int32_t rc = pl_send_exposure(si, t); rc != NO_ERROR) return rc;
    // A fresh library use is taken here, because the first one was released before
    // pl_send_exposure ran.
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    return device_set(dll, "INTEGRATION PERIOD", std::min(1000 * t, kLiveIntegrationMs)) ? NO_ERROR
                                                                                          : failure_code();
}

// Opens the device in the selected mode, or sets trigger mode 1 on the open one.
int32_t open_or_trigger(SystemInfo* si) {
    return fields_of(si).openModeId != 0 ? pl_set_trig(si, 1) : pl_device_open(si);
}

int32_t live_on(SystemInfo* si) {
    const AcqState a = fields_of(si);
    // A running grab is stopped before the camera or mode can change under it.
    if (a.grabbing != 0) {
        const AcqDllUse dll;
        if (!dll) return ERR_ACQ_DEVICE_CLOSE;
        dll->AcquireStop();
    }
    // With the primary camera live, the primary camera and its live mode from the mode table are
    // used; otherwise the secondary camera's recorded mode is used.
    const int32_t camera = a.livePrimary != 0 ? a.primaryCameraId : a.secondaryCameraId;
    const int32_t mode = a.livePrimary != 0 ? mode_id(a, a.liveMode) : a.secondaryModeId;
    // Set up without opening. The device is opened, or its trigger set, after the board setup by
    // open_or_trigger.
    if (const int32_t rc = pl_device_setup(si, camera, mode, false); rc != NO_ERROR) return rc;
    if (const int32_t rc = pl_update_sysinfo(si, true); rc != NO_ERROR) return rc;
    int32_t rc = NO_ERROR;
    // Board VEGA is set up only while the primary camera is live, and board 1 only from version 4.
    // CAN boards get their own setup, and other boards get none.
    if ((si->instrBdType == CAL_BOARD_VEGA && a.livePrimary != 0) || rate_board_one(si))
        rc = pl_uz_setup(si, true, false);
    else if (si->instrBdType == CAL_BOARD_CAN)
        rc = pl_can_setup(si);
    if (rc != NO_ERROR) return rc;
    if (rc = open_or_trigger(si); rc != NO_ERROR) return rc;
    if (rc = pl_mode_setup(si, true); rc != NO_ERROR) return rc;
    if (rc = live_exposure(si); rc != NO_ERROR) return rc;
    // grabbing is recorded only after AcquireStart succeeded, so any earlier failure leaves it 0.
    if (rc = start_continuous(); rc != NO_ERROR) return rc;
    update_fields(si, [](AcqState& f) { f.grabbing = 1; });
    return NO_ERROR;
}

int32_t live_off(SystemInfo* si) {
    {
        const AcqDllUse dll;
        if (!dll) return ERR_ACQ_DEVICE_CLOSE;
        // Stopped unconditionally, and grabbing is cleared before the setup, so a failing setup
        // still leaves grabbing 0.
        dll->AcquireStop();
    }
    update_fields(si, [](AcqState& f) { f.grabbing = 0; });
    const AcqState a = fields_of(si);
    // Live viewing always returns to the primary camera in its grab mode from the mode table.
    if (const int32_t rc = pl_device_setup(si, a.primaryCameraId, mode_id(a, a.grabMode), false); rc != NO_ERROR)
        return rc;
    if (const int32_t rc = pl_update_sysinfo(si, false); rc != NO_ERROR) return rc;
    int32_t rc = NO_ERROR;
    // Unlike live_on, board VEGA is set up whichever camera was live, and board 6 is set up too.
    if (si->instrBdType == CAL_BOARD_VEGA || si->instrBdType == CAL_BOARD_DENEB || rate_board_one(si))
        rc = pl_uz_setup(si, false, false);
    else if (si->instrBdType == CAL_BOARD_CAN)
        rc = pl_can_setup(si);
    if (rc != NO_ERROR) return rc;
    // The device is opened only when it is not already open; an open device keeps its trigger mode
    // here.
    if (fields_of(si).openModeId == 0) {
        if (rc = pl_device_open(si); rc != NO_ERROR) return rc;
    }
    if (rc = pl_mode_setup(si, false); rc != NO_ERROR) return rc;
    // Display command 10 with argument 2 ends every successful switch back to grabbing.
    send_display_block(display_command_block(kShowGrab));
    return NO_ERROR;
}

}  // namespace

int32_t pl_set_live(SystemInfo* si, bool on) {
    // The automatic light control copies frames: it must not run while the
    // modes change under it.
    const bool suspend = si->instrBdType == CAL_BOARD_CAN;
    // The light control is resumed even when the switch failed. The switch's error takes
    // precedence over the resume's.
    if (suspend) {
        if (const int32_t rc = upcall_agc_suspend(true); rc != NO_ERROR) return rc;
    }
    const int32_t rc = on ? live_on(si) : live_off(si);
    const int32_t resumed = suspend ? upcall_agc_suspend(false) : NO_ERROR;
    return rc != NO_ERROR ? rc : resumed;
}

int32_t pl_grab_frames(SystemInfo* si, int32_t count, int32_t argument) {
    constexpr const char* op = "pl_grab_frames";
    // A grab needs an open device; nothing is opened here.
    if (fields_of(si).openModeId == 0) {
        msg_stamped("%s: acquisition device not open for grabbing\n", op);
        return ERR_ACQ_DEVICE_CLOSE;
    }
    // The grab mode's sub-sampling, skip and area of interest are written again before every grab.
    if (const int32_t rc = pl_mode_setup(si, false); rc != NO_ERROR) return rc;
    if (si->instrBdType == CAL_BOARD_DENEB) {
        Figure period;
        {
            const AcqDllUse dll;
            if (!dll) return ERR_ACQ_DEVICE_CLOSE;
            // The measured period (milliseconds) is written back as the integration period, then
            // sent as seconds: 40 gives 0.04. A zero or absent period is only logged, and the grab
            // still starts.
            period = mode_query(dll, "MEAS INTEGRATION PERIOD");
            if (period && *period != 0 && !device_set(dll, "INTEGRATION PERIOD", *period)) return failure_code();
        }
        if (period && *period != 0) {
            if (const int32_t rc = pl_send_exposure(si, *period / 1000); rc != NO_ERROR) return rc;
        } else {
            msg_stamped("%s: integration period cannot be set\n", op);
        }
    }
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    PxAcqGrabBlock block = frames_grab_block(count, argument);
    return dll->AcquireStart(&block) != 0 ? NO_ERROR : failure_code();
}
