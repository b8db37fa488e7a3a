// The live or grab mode: its sub-sampling, frame skip and area of interest,
// and the figures read back into the slot.
#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/acq_manager.h"
#include "calibration/cal_names.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"

using namespace kelm::acquisition;

namespace {

// Camera type 9 gets area-of-interest origin writes and takes its grab rate from the mode table
// instead of the grabber.
constexpr int32_t kAoiCamera = 9;
constexpr int32_t kOwnDisplay = 2;  // bit of "DISPLAY TYPE": the grabber has its own display

// A sub-sampling factor of 0 counts as 1, so scales are never multiplied by 0 and sizes never
// divided by 0.
uint8_t factor(uint8_t under) { return under == 0 ? 1 : under; }

// The grab mode's periods, clock, pixel size and rate (`rate` is absent
// when the camera's rate comes from the mode table).
struct GrabFigures {
    int32_t horzPeriod = 0;
    int32_t vertPeriod = 0;
    // The delivered clock is scaled by 1e-6: 40000000 is kept as 40.
    double pixelClock = 0;
    double pixelSize = 0;
    double rate = 0;
    uint8_t interlaced = 0;
};

// Only the periods can fail this read; an absent clock, pixel size or rate becomes 0. For camera
// type 9 the rate and interlace are not read and stay 0.
int32_t read_grab_figures(const AcqDllUse& dll, int32_t cameraType, GrabFigures* g) {
    if (const int32_t rc = mode_periods(mode_query(dll, "HORZ. PERIOD"), mode_query(dll, "VERT. PERIOD"),
                                        &g->horzPeriod, &g->vertPeriod);
        rc != NO_ERROR)
        return rc;
    g->pixelClock = mode_query(dll, "PIXEL CLOCK").value_or(0) * 1e-6;
    g->pixelSize = input_query(dll, "PIXEL SIZE").value_or(0);
    if (cameraType != kAoiCamera) {
        g->rate = mode_query(dll, "DATA RATE").value_or(0);
        g->interlaced = static_cast<uint8_t>(pl_interlaced());
    }
    return NO_ERROR;
}

}  // namespace

// `si` is not used; the trigger mode goes to whatever device the library has current.
int32_t pl_set_trig(SystemInfo* /*si*/, double mode) {
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    if (!device_set(dll, "TRIGGER MODE", mode)) {
        msg_stamped("%s: error setting trigger mode = %g\n", "pl_set_trig", mode);
        return failure_code();
    }
    return NO_ERROR;
}

int32_t pl_interlaced() {
    const AcqDllUse dll;
    // A library that is not usable and an absent figure both give 0 with a log. Any positive
    // figure counts as interlaced.
    const Figure interlace = dll ? mode_query(dll, "DATA INTERLACE") : std::nullopt;
    if (!interlace) {
        msg_stamped("%s: error querying interlaced, default to non-interlaced\n", "pl_interlaced");
        return 0;
    }
    return *interlace > 0 ? 1 : 0;
}

int32_t pl_mode_setup(SystemInfo* si, bool live) {
    constexpr const char* op = "pl_mode_setup";
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    const AcqState a = fields_of(si);
    const uint8_t under = factor(live ? a.liveUnder : a.grabUnder);
    // The scale the device reports now, times the factor: a reported 1 with grabUnder 2 writes 2.
    const double xs = data_scale(mode_query(dll, "X DATA SCALE")) * under;
    const double ys = data_scale(mode_query(dll, "Y DATA SCALE")) * under;
    if (!device_set(dll, "X DATA SCALE", xs) || !device_set(dll, "Y DATA SCALE", ys)) {
        msg_stamped("%s: error setting subsampling = (%g,%g)\n", op, xs, ys);
        return failure_code();
    }
    // Live viewing skips no frames. A grab skip of 0 writes 1, and a skip of 2 writes 3.
    const int32_t skip = live ? 1 : a.grabSkip + 1;
    if (!device_set(dll, "DATA SKIP", skip)) {
        msg_stamped("%s: error setting frame skip = %d\n", op, skip);
        return failure_code();
    }
    if (si->cameraType == kAoiCamera) {
        if (!device_set(dll, "AOI ORIGIN X", a.aoiX)) {
            msg_stamped("%s: error setting AOI origin X = %d\n", op, a.aoiX);
            return failure_code();
        }
        if (!device_set(dll, "AOI ORIGIN Y", a.aoiY)) {
            msg_stamped("%s: error setting AOI origin Y = %d\n", op, a.aoiY);
            return failure_code();
        }
    }
    return NO_ERROR;
}

int32_t pl_update_sysinfo(SystemInfo* si, bool live) {
    constexpr const char* op = "pl_update_sysinfo";
    // The size is the maximum user size divided by the device's current X and Y data scales. Grab
    // figures are read only for a grab, under the same library use.
    int16_t width = 0;
    int16_t height = 0;
    GrabFigures g;
    {
        const AcqDllUse dll;
        if (!dll) return ERR_ACQ_DEVICE_CLOSE;
        int32_t rc = image_size(mode_query(dll, "MAX USER WIDTH"), mode_query(dll, "MAX USER HEIGHT"),
                                mode_query(dll, "X DATA SCALE"), mode_query(dll, "Y DATA SCALE"), &width, &height);
        if (rc == NO_ERROR && !live) rc = read_grab_figures(dll, si->cameraType, &g);
        if (rc != NO_ERROR) return report_failure(op, rc);
    }
    const AcqState a = fields_of(si);
    // On a CAN instrument that is on, a changed grab rate is written to the sync generator.
    // ERR_CAN_NOT_CONNECTED is tolerated, so the fields are still updated.
    if (!live && si->cameraType != kAoiCamera && g.rate != a.grabRate && si->instrBdType == CAL_BOARD_CAN &&
        si->instr.instrOn != 0) {
        const int32_t rc = can_write_syncgen(si, g.rate);
        if (rc != NO_ERROR && rc != ERR_CAN_NOT_CONNECTED) {
            msg_stamped("%s: error writing sync gen rate: %s\n", op, err_name(rc));
            return rc;
        }
    }
    update_fields(si, [&](AcqState& f) {
        (live ? f.liveWidth : f.grabWidth) = width;
        (live ? f.liveHeight : f.grabHeight) = height;
        if (!live) {
            f.horzPeriod = g.horzPeriod;
            f.vertPeriod = g.vertPeriod;
            f.pixelClock = g.pixelClock;
            f.pixelSize = g.pixelSize;
            // A grab mode beyond the table gives a grab rate (for camera type 9) and an
            // integration of 0.
            const bool inTable = f.grabMode < kAcqMaxModes;
            if (si->cameraType == kAoiCamera) {
                f.grabRate = inTable ? f.modeRate[f.grabMode] : 0;
            } else {
                f.grabRate = g.rate;
                f.interlaced = g.interlaced;
            }
            f.grabIntegration = inTable ? f.modeIntegration[f.grabMode] : 0;
        }
        // With its own display, the image is centred: display width 640, width 1280 and factor 2
        // give (640 - 640) / 2 = 0. Width 512 and factor 1 give 64.
        if ((f.displayType & kOwnDisplay) != 0) {
            const uint8_t under = factor(live ? f.liveUnder : f.grabUnder);
            f.displayOffsetX = static_cast<int16_t>((f.displayWidth - width / under) / 2);
            f.displayOffsetY = static_cast<int16_t>((f.displayHeight - height / under) / 2);
        }
    });
    return NO_ERROR;
}
