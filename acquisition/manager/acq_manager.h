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

struct SystemInfo;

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
 * Sends the exposure code of `seconds` to an instrument board of type 6
 * (DENEB_SHUTTER_OUTPUT_CMD), then switches its integration control on;
 * other boards: nothing.
 */
int32_t pl_send_exposure(SystemInfo* slot, double seconds);
