// The grab settings and the camera of live viewing: reading and changing
// the grab mode, preparing a grab, choosing the live camera and showing the
// grab settings in live viewing.
#include "acquisition/manager/acq_calls.h"
#include "calibration/cal_names.h"
#include "acquisition/manager/command_blocks.h"
#include "acquisition/manager/frame_grabber.h"
#include "platform/clock.h"

using namespace kelm::acquisition;

namespace {

constexpr int32_t kByteMax = 255;                // the slot keeps the settings in eight bits
constexpr uint32_t kPreviewPauseMs = 200;        // lets the grabber settle before the display command
constexpr int32_t kShowGrab = 2;                 // display command 10 after showing the grab settings
constexpr int32_t kShowLive = 4;                 // display command 10 after returning to live settings

// An index at or beyond kAcqMaxModes yields mode id 0 instead of reading past the array.
int32_t mode_id(const AcqState& a, uint8_t index) { return index < kAcqMaxModes ? a.primaryModeIds[index] : 0; }

matrix_window grab_window(const AcqState& a) {
    // A zero sub-sampling counts as 1 to avoid dividing by zero; for example grabWidth 1280 with
    // grabUnder 2 gives a width of 640.
    const int32_t under = a.grabUnder != 0 ? a.grabUnder : 1;
    return {0, 0, static_cast<int16_t>(a.grabWidth / under), static_cast<int16_t>(a.grabHeight / under)};
}

matrix_window live_window(const AcqState& a) {
    const int32_t under = a.liveUnder != 0 ? a.liveUnder : 1;
    return {0, 0, static_cast<int16_t>(a.liveWidth / under), static_cast<int16_t>(a.liveHeight / under)};
}

// The stored bytes would wrap or divide by zero: refused before anything changes.
bool settings_fit(const AcqState& a, const GrabSettings& s) {
    // Checked before any field is written, because the fields are uint8_t: an under of 256 would
    // wrap to 0 and later divide by zero.
    return s.mode >= 0 && s.mode <= a.lastModeIndex && s.under >= 1 && s.under <= kByteMax && s.skip >= 0 &&
           s.skip <= kByteMax;
}

// Camera types whose grabber can show the grab mode in live viewing.
bool previews_grab_mode(int32_t cameraType) {
    switch (cameraType) {
    case 1: case 6: case 7: case 8: case 9: case 13: case 29: return true;
    default: return false;
    }
}

int32_t setup_rate(SystemInfo* si) {
    // VEGA always, WEZEN only from board version 4, then CAN; every other board needs no rate
    // set-up.
    if (si->instrBdType == CAL_BOARD_VEGA || (si->instrBdType == CAL_BOARD_WEZEN && si->instrBdVersion >= 4))
        return pl_uz_setup(si, false, false);
    if (si->instrBdType == CAL_BOARD_CAN) return pl_can_setup(si);
    return NO_ERROR;
}

}  // namespace

int32_t fg_grab_settings(SystemInfo* si, GrabSettings* current, GrabSettings* wanted, int32_t* scale,
                         uint8_t* changed) {
    // Outputs are cleared first, so every early return leaves them at 0.
    if (changed != nullptr) *changed = 0;
    if (scale != nullptr) *scale = 0;
    const AcqState a = fields_of(si);
    GrabSettings now{a.grabMode, a.grabSkip, a.grabUnder, grab_window(a)};
    if (current != nullptr) *current = now;
    // With no `wanted` the call only reads.
    if (wanted == nullptr) return NO_ERROR;
    int32_t rc = NO_ERROR;
    // The window of `wanted` takes no part in the comparison. Identical mode, skip and under skip
    // the change, but `wanted->window` is still refreshed below.
    if (wanted->mode != now.mode || wanted->skip != now.skip || wanted->under != now.under) {
        if (!settings_fit(a, *wanted)) return ERR_PARAM_OUT_OF_RANGE;
        update_fields(si, [wanted](AcqState& f) {
            f.grabMode = static_cast<uint8_t>(wanted->mode);
            f.grabSkip = static_cast<uint8_t>(wanted->skip);
            f.grabUnder = static_cast<uint8_t>(wanted->under);
        });
        // Live viewing goes off before the new grab mode is set up. The new values stay in the
        // fields even when either call fails.
        if (rc = pl_set_live(si, false); rc != NO_ERROR) return rc;
        if (rc = pl_mode_setup(si, false); rc != NO_ERROR) return rc;
        if (changed != nullptr) *changed = 1;
        if (scale != nullptr && current != nullptr) {
            const matrix_window after = grab_window(fields_of(si));
            int32_t sx = 0;
            // Maps the old grab window onto the new one. Growing from 640 to 1280 wide gives a
            // scale of 2, and shrinking from 1280 to 640 gives -2. The mapping's result code
            // becomes the call's result.
            rc = wn_map_window(&now.window, nullptr, &after, nullptr, &sx, nullptr);
            *scale = sx;
        }
    }
    // Read again after the set-up, so the window reflects the fields as they now stand.
    wanted->window = grab_window(fields_of(si));
    return rc;
}

int32_t fg_live_matches_grab(const SystemInfo* si) {
    const AcqState a = fields_of(si);
    return a.liveWidth == a.grabWidth && a.liveHeight == a.grabHeight && a.liveUnder == a.grabUnder ? 1 : 0;
}

int32_t fg_setup_grab(SystemInfo* si) {
    AcqState a = fields_of(si);
    // A non-zero `grabbing` means live viewing is on. The order afterwards is fixed: device set-up
    // for the grab mode, mode set-up, rate, opening the device when no mode is open, then mode
    // set-up once more.
    if (a.grabbing != 0) return ERR_INVALID_PARAM;
    if (int32_t rc = pl_device_setup(si, a.primaryCameraId, mode_id(a, a.grabMode), false); rc != NO_ERROR) return rc;
    if (int32_t rc = pl_mode_setup(si, false); rc != NO_ERROR) return rc;
    if (int32_t rc = setup_rate(si); rc != NO_ERROR) return rc;
    // A failed open reports failure_code() rather than pl_device_open's own code.
    if (fields_of(si).openModeId == 0 && pl_device_open(si) != NO_ERROR) return failure_code();
    return pl_mode_setup(si, false);
}

int32_t fg_select_camera(SystemInfo* si, int32_t which) {
    if (which != 0 && which != 1) return ERR_PARAM_OUT_OF_RANGE;
    const AcqState a = fields_of(si);
    // Uses the primary camera's last mode, or 0 when it has none.
    const int32_t lastPrimary = a.primaryModeCount > 0 ? mode_id(a, static_cast<uint8_t>(a.primaryModeCount - 1)) : 0;
    int32_t camera = a.primaryCameraId;
    int32_t mode = lastPrimary;
    // Asking for camera 1 when there is no secondary mode falls back to the primary camera and
    // leaves livePrimary unchanged.
    if (which == 1 && a.secondaryModeCount >= 1) {
        camera = a.secondaryCameraId;
        mode = a.secondaryModeId;
        update_fields(si, [](AcqState& f) { f.livePrimary = 0; });
    } else if (which == 0) {
        update_fields(si, [](AcqState& f) { f.livePrimary = 1; });
    }
    if (int32_t rc = pl_device_setup(si, camera, mode, true); rc != NO_ERROR) return rc;
    if (int32_t rc = pl_set_live(si, true); rc != NO_ERROR) return rc;
    return pl_update_sysinfo(si, true);
}

int32_t fg_preview_grab(SystemInfo* si, bool on, int32_t* mode, int32_t* under) {
    if (mode == nullptr || under == nullptr) return ERR_INVALID_PARAM;
    const AcqState a = fields_of(si);
    const bool listed = previews_grab_mode(si->cameraType);
    int32_t rc = NO_ERROR;
    bool pause = true;
    if (on) {
        // Even when refused, display command 10 with kShowGrab is still sent.
        if (a.grabbing == 0) {
            send_display_block(display_command_block(kShowGrab));
            return ERR_INVALID_PARAM;
        }
        *mode = a.liveMode;
        *under = a.liveUnder;
        // Listed camera types switch the live mode to the grab settings. Other types instead
        // switch live viewing off when the sizes differ, and skip the pause if that fails.
        if (listed) {
            if (a.grabMode != a.liveMode || a.grabUnder != a.liveUnder) {
                update_fields(si, [](AcqState& f) {
                    f.liveMode = f.grabMode;
                    f.liveUnder = f.grabUnder;
                });
                rc = pl_set_live(si, true);
            }
        } else if (fg_live_matches_grab(si) == 0) {
            rc = pl_set_live(si, false);
            pause = rc == NO_ERROR;
        }
    } else if (listed) {
        // Restores the saved live mode and sub-sampling only when they differ from the current
        // ones.
        if (a.liveMode != *mode || a.liveUnder != *under) {
            update_fields(si, [mode, under](AcqState& f) {
                f.liveMode = static_cast<uint8_t>(*mode);
                f.liveUnder = static_cast<uint8_t>(*under);
            });
            rc = pl_set_live(si, true);
        }
    } else if (a.grabbing == 0) {
        rc = pl_set_live(si, true);
    }
    // The pause and the display command follow every path except the early returns, even when `rc`
    // reports an error.
    if (pause) plat::clock().sleep_ms(kPreviewPauseMs);
    send_display_block(display_command_block(on ? kShowGrab : kShowLive));
    return rc;
}

int32_t fg_view_window(SystemInfo* si, matrix_window* window, int32_t* zoom) {
    const AcqState a = fields_of(si);
    const bool live = a.grabbing != 0;
    if (window != nullptr) *window = live ? live_window(a) : grab_window(a);
    if (zoom != nullptr) {
        // For example, liveHeight 960 against grabHeight 480 gives 2880 > 1920, so the zoom is 2
        // while live.
        const bool enlarge = (a.grabUnder == 2 && a.liveUnder == 1) || 3 * a.liveHeight > 4 * a.grabHeight;
        *zoom = live && enlarge ? 2 : 1;
    }
    return NO_ERROR;
}
