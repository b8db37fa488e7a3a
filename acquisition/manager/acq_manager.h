// The acquisition manager: the start-up of the camera side of an instrument
// (slot 0), the enumeration of the grabber's devices, cameras and modes, the
// set-up of a camera mode, the frame-rate programming of the instrument and
// the camera's gain, shutter and exposure.
//
// Every operation returns NO_ERROR or an ERR_ code and reports a failure
// through the message printer first. The slot's acquisition fields are read
// and written under sb_slot_lock, so grabbing threads may share them; the
// operations themselves run on the application's thread, one at a time.
#pragma once

#include <cstdint>

#include "kelm/datafile/matrix_holder.h"
#include "kelm/util/app_thread.h"

struct SystemInfo;
struct frame_buffer;

/**
 * An onboard-processing result request, laid out as the grabber's 72-byte
 * read block: `kind` 5, 6 or 7, the caller's `value`, the result window's
 * `width` and `height`, and the `destination` the grabber writes to. The
 * other fields are handed over as they are.
 */
struct AcqResultBlock {
    int32_t kind;         ///< result kind: 5, 6 or 7
    int32_t zero;         ///< not used by the library
    int32_t frame;        ///< not used by the library
    int32_t value;        ///< the caller's value for the grabber
    int32_t x;            ///< not used by the library
    int32_t y;            ///< not used by the library
    int32_t width;        ///< width of the result window
    int32_t height;       ///< height of the result window
    uint8_t reserved[24]; ///< not used by the library
    int32_t one;          ///< not used by the library
    int32_t zero2;        ///< not used by the library
    uint64_t destination; ///< address the grabber writes the result to
};

/**
 * Starts the acquisition of slot 0: reads the calibration file `cal_file`
 * (null: the default file of `digit`), takes the acquisition lock
 * "KELMPXCAL" (waiting up to 500 ms for another process), loads the
 * grabber library with "PxAcq.ini", enumerates devices, cameras and the
 * primary camera's modes, chooses the default live and grab modes, and sets
 * up and opens the grab and the live mode. A second start-up while one is
 * open closes that one first. Any failure after the lock was taken closes
 * the library and releases the lock (acq_mgrclose).
 */
int32_t acq_mgrinit(int8_t digit, const char* cal_file);

/// Finds the acquisition devices (at most 3); ERR_ACQ_INIT_DEV on failure.
int32_t acq_getdevices(SystemInfo* slot);
/**
 * Finds the cameras of every device (at most 3 per device; a nameless input
 * keeps identifier 0); the primary and secondary camera are the first two
 * found input by input across the devices. ERR_ACQ_INIT_DEV without
 * devices, ERR_ACQ_INVALID_DEVICE on a failure.
 */
int32_t acq_getinputdev(SystemInfo* slot);
/**
 * Records the primary camera's named modes (1 to 7) with their figures and
 * the secondary camera's first mode. ERR_ACQ_INIT_DEV without a camera,
 * ERR_ACQ_INVALID_MODE for figures that do not fit their fields,
 * ERR_ACQ_INVALID_DEVICE on any other failure.
 */
int32_t acq_getinputmodes(SystemInfo* slot);

/**
 * Selects `camera` in `mode`, closing the device first when either changes
 * (the automatic light control stopped) and opening it again when `open` is
 * set; nothing changes when both are current. After a change on a CAN
 * instrument that is on, the zoom diffuser's velocity is written when it
 * changed; instruments with an illumination diode switch it on while the
 * secondary camera is live, off otherwise.
 */
int32_t pl_device_setup(SystemInfo* slot, int32_t camera, int32_t mode, bool open);
/// Opens the device in the selected camera and mode and sets trigger mode 1.
int32_t pl_device_open(SystemInfo* slot);
/// Sets sub-sampling, frame skip and (camera type 9) the area of interest
/// of the live (`live`) or grab mode.
int32_t pl_mode_setup(SystemInfo* slot, bool live);
/**
 * Reads back the live or grab mode's image size and, for grabbing, the
 * periods, clocks, pixel size, rate and exposure; writes a changed rate to
 * the sync generator of a CAN instrument that is on; centres the image on
 * the grabber's own display.
 */
int32_t pl_update_sysinfo(SystemInfo* slot, bool live);
/// 1 when the current mode is interlaced; 0 otherwise or when not known.
int32_t pl_interlaced();

/// Programs the frame rate of the current mode into a CAN instrument's
/// bridge (board type 8 only, else ERR_WRONG_INSTR_BOARD).
int32_t pl_can_setup(SystemInfo* slot);
/**
 * Programs the frame rate of the current mode into a serial instrument
 * board (board types 1, 3, 6, 7, else ERR_WRONG_INSTR_BOARD); an unchanged
 * selection of camera type 6 is written again only when `force` is set.
 */
int32_t pl_uz_setup(SystemInfo* slot, bool live, bool force);
/// Sets the grabber's trigger mode.
int32_t pl_set_trig(SystemInfo* slot, double mode);

/// Sets the camera gain ("CHAB_GAIN") while the instrument is on.
int32_t pl_set_gain(double gain);
/// Sets the manual shutter while the instrument is on and the primary camera is live.
int32_t pl_set_shutter(double value);
/// The manual shutter of the current mode; 0 while the instrument is off.
int32_t pl_get_shutter(double* value);
/**
 * The exposure of system type 21 (others: ERR_WRONG_SYSTEM_TYPE) through
 * the shutter: 2 <= `exposure` <= L (800 for camera type 18, else 532;
 * else ERR_PARAM_OUT_OF_RANGE) sets the shutter to max(L - exposure, 2).
 * A shutter failure gives ERR_HW_FAIL.
 */
int32_t pl_set_exposure(int32_t exposure);
/// The exposure of system type 21: L minus the shutter, rounded.
int32_t pl_get_exposure(int32_t* exposure);

/**
 * Starts (`on`) or stops live viewing, with the automatic light control of
 * a CAN instrument suspended meanwhile. On: a running grab stopped, the live
 * camera and mode set up, the frame rate programmed, the device opened or
 * its trigger mode set, the live mode set up, on board 6 the exposure from
 * the mode's clocks, continuous acquisition started and `grabbing` set.
 * Off: acquisition stopped, the grab mode set up and its rate programmed,
 * the device opened when closed, and display command 10 with 2 sent.
 */
int32_t pl_set_live(SystemInfo* slot, bool on);

/**
 * Starts a grab of `count` frames with the grab's second `argument` in the
 * grab mode (on board 6 with the mode's measured exposure).
 * ERR_ACQ_DEVICE_CLOSE without an open device.
 */
int32_t pl_grab_frames(SystemInfo* slot, int32_t count, int32_t argument);

/**
 * Copies the grabbed frames into `store` (fewer than 2 buckets, else
 * ERR_PARAM_OUT_OF_RANGE), one copy at a time in the process, waiting up to
 * 1000 ms for the grabber. ERR_INVALID_PARAM for a store without data, with
 * an empty stored window or with elements smaller than the open mode's
 * pixels. A failed read gives the grabber's error code or ERR_ACQ_READ.
 */
int32_t pl_copy_fb(SystemInfo* slot, frame_buffer* store);

/**
 * Copies frame `frame` (-1: every grabbed frame) into `store`, waiting up to
 * `seconds` for the grabber (0: not at all). Does not wait for other copies.
 * ERR_PARAM_OUT_OF_RANGE for a frame below -1; refusals and failures as
 * pl_copy_fb.
 */
int32_t pl_copy_frame(SystemInfo* slot, frame_buffer* store, int32_t frame, int32_t seconds);

/**
 * Reads an onboard-processing result described by `block` (kind 5, 6 or 7,
 * else ERR_INVALID_PARAM). A failed read gives the grabber's error code or
 * ERR_ACQ_READ.
 */
int32_t pl_read_onboard_result(AcqResultBlock* block);

/**
 * Starts onboard processing of `window` with `argument`: on a new thread
 * whose handle is put in `*thread` (wait for it with pl_onboard_wait), or on
 * the caller's thread when `thread` is null. ERR_INVALID_PARAM without
 * onboard capability, without a window, or when no thread can be started;
 * a failed start gives the grabber's error code. A close of the
 * acquisition waits for a start in progress.
 */
int32_t pl_onboard_start(int32_t argument, const matrix_window* window, app_thread_t* thread);

/**
 * Waits for the onboard start on `*thread`, closes its handle and puts the
 * start's result in `*result`. ERR_INVALID_PARAM for a handle that is not
 * an onboard start's or a null argument.
 */
int32_t pl_onboard_wait(app_thread_t* thread, int32_t* result);

/**
 * Sends the exposure code of `seconds` to an instrument board of type 6
 * (DENEB_SHUTTER_OUTPUT_CMD), then switches its integration control on;
 * other boards: nothing.
 */
int32_t pl_send_exposure(SystemInfo* slot, double seconds);
