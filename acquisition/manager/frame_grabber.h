// The frame grabber's entry points for the rest of the system (the
// automatic light control among them). These hand over to the acquisition
// manager's operations of the same meaning, with the same arguments and
// results.
#pragma once

#include <cstdint>

#include "kelm/acquisition/manager/acq_manager.h"

/// Starts or stops live viewing (pl_set_live).
int32_t fg_set_live(SystemInfo* slot, bool on);
/// Starts a grab of `count` frames with its second `argument` (pl_grab_frames).
int32_t fg_grab(SystemInfo* slot, int32_t count, int32_t argument);
/// Copies the grabbed frames into `store`, one copy at a time (pl_copy_fb).
int32_t fg_copy_fb(SystemInfo* slot, frame_buffer* store);
/// Copies frame `frame` (-1: all) into `store`, waiting up to `seconds` (pl_copy_frame).
int32_t fg_copy_frame(SystemInfo* slot, frame_buffer* store, int32_t frame, int32_t seconds);
/// Starts onboard processing of `window`, on a new thread when `thread` is given (pl_onboard_start).
int32_t fg_onboard_start(int32_t argument, const matrix_window* window, app_thread_t* thread);

/// The grab settings as the front operations show them.
struct GrabSettings {
    int32_t mode;          ///< index into the primary camera's modes (grabMode)
    int32_t skip;          ///< frames skipped between grabbed frames (grabSkip)
    int32_t under;         ///< sub-sampling factor (grabUnder)
    matrix_window window;  ///< the grab image after sub-sampling
};

/// Starts the acquisition with calibration digit 1 and `cal_file` (acq_mgrinit).
int32_t fg_init(const char* cal_file);
/**
 * Stops the automatic light control, releases the live display and the
 * acquisition, starts it again from the default calibration file and, when
 * that succeeds, starts live viewing on slot 0 (whatever `slot` is). The
 * result is that of the new start.
 */
int32_t fg_restart(SystemInfo* slot);
/// Stops the automatic light control and releases the live display and the acquisition.
void fg_close(SystemInfo* slot);
/**
 * Puts the primary camera in its live (`live`) or grab mode, with the light
 * control suspended on CAN instruments with an ND wheel; a running
 * acquisition is stopped, `grabbing` keeps its value.
 */
int32_t fg_select_mode(SystemInfo* slot, bool live);
/**
 * Selects the trigger: `mode` 1 sets the bridge's frame-grabber trigger to 0
 * (CAN) and the grabber's trigger mode 2; any other sets the bridge's
 * trigger to 1 (not on CAN with PIFOC types 1 and 2) and trigger mode 1.
 * The result is the grabber's.
 */
int32_t fg_set_trigger(SystemInfo* slot, int32_t mode);
/// Stops the light control and the acquisition and (board 6) the integration control; nothing reported.
void fg_stop(SystemInfo* slot);
/// Stops the light control and the acquisition; a failed stop gives acq_error()'s code, else ERR_ACQ_CMD.
int32_t fg_acquire_stop(SystemInfo* slot);

/**
 * Reads the grab settings into `current` and changes them to `wanted`
 * (either may be null). A change switches live viewing off, sets up the new
 * grab mode, sets `*changed` to 1 and, with `current` and `scale`, puts the
 * mapping factor of the old grab window onto the new one in `*scale`. The
 * window of `wanted` is filled with the resulting grab window.
 * ERR_PARAM_OUT_OF_RANGE, with nothing changed, for a mode outside
 * 0..lastModeIndex, a sub-sampling outside 1..255 or a skip outside 0..255.
 */
int32_t fg_grab_settings(SystemInfo* slot, GrabSettings* current, GrabSettings* wanted, int32_t* scale,
                         uint8_t* changed);
/// 1 when the live and grab images have the same size and sub-sampling, else 0.
int32_t fg_live_matches_grab(const SystemInfo* slot);
/// Prepares grabbing while live viewing is off (else ERR_INVALID_PARAM).
int32_t fg_setup_grab(SystemInfo* slot);
/// Live viewing on the primary (`which` 0) or secondary (1) camera; else ERR_PARAM_OUT_OF_RANGE.
int32_t fg_select_camera(SystemInfo* slot, int32_t which);
/**
 * Shows (`on`) the grab settings in live viewing, keeping the live mode and
 * sub-sampling in `*mode` and `*under`, or (off) returns to them; then
 * display command 10. ERR_INVALID_PARAM when `on` while live viewing is off,
 * or (nothing done) without `mode` or `under`.
 */
int32_t fg_preview_grab(SystemInfo* slot, bool on, int32_t* mode, int32_t* under);
/// The window and zoom factor (1 or 2) of the image being viewed.
int32_t fg_view_window(SystemInfo* slot, matrix_window* window, int32_t* zoom);

/// The display's (width, height), or the grab image's without a grabber display.
int32_t fg_display_size(SystemInfo* slot, int16_t size[2]);
/// Shows the whole display (display command 9).
void fg_display_full(SystemInfo* slot);
/// Shows `window` (display command 9).
void fg_display_window(SystemInfo* slot, const matrix_window* window);
/// 1 when the grabber's display is taller than wide, else 0.
int32_t fg_display_portrait(const SystemInfo* slot);
/// Hands an 80-byte display block to the grabber while its library is loaded.
void fg_graphics_command(const void* block);

/// 1 when the current camera reports its image axes exchanged ("INVERTXY" positive), else 0.
int32_t fg_invert_xy();

/// Programs the frame rate of the live (`live`) or grab mode into the instrument board.
int32_t fg_program_rate(SystemInfo* slot, bool live);
/// Programs the current frame rate into a serial board even when unchanged.
int32_t fg_force_rate(SystemInfo* slot);
/// Reads an onboard result of kind 5 for `window` into `destination`.
int32_t fg_read_onboard_5(const matrix_window* window, void* destination, int32_t value);
/// Reads an onboard result of kind 6 for `window` into `destination`.
int32_t fg_read_onboard_6(const matrix_window* window, void* destination, int32_t value);
/// Reads an onboard result of kind 7 for `window` into `destination`.
int32_t fg_read_onboard_7(const matrix_window* window, void* destination, int32_t value);

/// Sets the shutter in the camera's units (camera types 21, 22, 25: 20 to the grabber's unit).
int32_t fg_set_shutter(SystemInfo* slot, double value);
/// The shutter in the camera's units.
int32_t fg_get_shutter(SystemInfo* slot, double* value);
/// Sets the exposure (percent of the frame period, or the shutter value, by camera type), within the limits.
int32_t fg_set_exposure(SystemInfo* slot, double value);
/// The exposure in the units fg_set_exposure takes.
int32_t fg_get_exposure(SystemInfo* slot, double* value);
/// The lowest and highest shutter value of the slot's camera at its grab rate.
int32_t fg_shutter_limits(const SystemInfo* slot, double* lowest, double* highest);
/// 1 when two modes at `rate` have different non-zero pixel depths, else 0.
int32_t fg_rate_depths_differ(const SystemInfo* slot, double rate);

/**
 * Maps `win` from the geometry of `from` to that of `to` (only their sizes
 * count) into `out` (written when `win` and `out` are given); the scale
 * outputs get k when `to` is k times larger, -k when k times smaller.
 * ERR_INVALID_PARAM without `from` or `to`; ERR_IMPROPER_WINDOW for sizes
 * that give no factor (a message only when neither axis divides).
 */
int32_t wn_map_window(const matrix_window* from, const matrix_window* win, const matrix_window* to,
                      matrix_window* out, int32_t* scale_x, int32_t* scale_y);
