// The instrument board operations: one function per board function, each a
// row of the operation table (seriallink/uz_op_table.cpp), which says per
// board type which command carries it, what board 6 does, how the
// parameter and the answer are encoded and what is checked first.
//
// Every operation needs a serial board (1, 3, 6 or 7): any other board type
// gives ERR_WRONG_INSTR_BOARD before anything else. A board type the row
// refuses gives ERR_WRONG_INSTR_BOARD; one for which the row does nothing
// returns 0 without sending. Link and board errors of ur_writeUZ are
// returned unchanged. An out parameter is set to 0 first, so it holds 0
// whenever nothing was received.
#pragma once

#include <cstdint>

#include "kelm/calibration/system_info.h"
#include "kelm/seriallink/uz_pifoc_answer.h"

// --- EEPROM identity ---
// Stores the instrument's serial number in the board's EEPROM.
int32_t uz_ee_serial_set(SystemInfo* instrument, uint32_t serial);
// Reads the serial number from the board's EEPROM.
int32_t uz_ee_serial_read(SystemInfo* instrument, uint32_t* serial);
// Stores the camera type in the EEPROM. ERR_INVALID_PARAM for an instrument
// whose cameraType is 12 (CUSTOM).
int32_t uz_ee_camera_set(SystemInfo* instrument, uint8_t camera);
// Reads the camera type from the EEPROM.
int32_t uz_ee_camera_read(SystemInfo* instrument, uint8_t* camera);
// Stores the light type in the EEPROM.
int32_t uz_ee_light_set(SystemInfo* instrument, uint8_t light);
// Reads the light type from the EEPROM.
int32_t uz_ee_light_read(SystemInfo* instrument, uint8_t* light);
// Stores the system type in the EEPROM.
int32_t uz_ee_system_set(SystemInfo* instrument, uint8_t system);
// Reads the system type from the EEPROM.
int32_t uz_ee_system_read(SystemInfo* instrument, uint8_t* system);
// Stores the build date code in the EEPROM.
int32_t uz_ee_sysdate_set(SystemInfo* instrument, uint16_t sysdate);
// Reads the build date code from the EEPROM.
int32_t uz_ee_sysdate_read(SystemInfo* instrument, uint16_t* sysdate);
// Stores the instrument board type in the EEPROM.
int32_t uz_ee_instrbd_set(SystemInfo* instrument, uint8_t board);
// Reads the instrument board type from the EEPROM.
int32_t uz_ee_instrbd_read(SystemInfo* instrument, uint8_t* board);

// The identity values kept in the board's EEPROM.
struct uz_identity_t {
    uint8_t systemType = 0;     // system type
    uint8_t cameraType = 0;     // camera type
    uint8_t lightType = 0;      // light type
    uint8_t instrBdType = 0;    // instrument board type
    uint32_t serialNumber = 0;  // instrument serial number
    uint16_t buildCode = 0;     // build date code
};
// Reads system, camera, light, board, serial and build date, in this
// order, stopping at the first error (`identity` is cleared first).
int32_t uz_ee_read_identity(SystemInfo* instrument, uz_identity_t* identity);
// Writes systemType, cameraType, lightType, instrBdType, serialNumber and
// buildCode of the record, in this order, stopping at the first error.
int32_t uz_ee_write_identity(SystemInfo* instrument);

// --- supplies, errors and board services ---
// The raw reading of the +12 V supply.
int32_t uz_adc_p12_read(SystemInfo* instrument, uint8_t* raw);
// The raw reading of the -15 V supply.
int32_t uz_adc_n15_read(SystemInfo* instrument, uint8_t* raw);
// The raw reading of the +15 V supply.
int32_t uz_adc_p15_read(SystemInfo* instrument, uint8_t* raw);
// The raw reading of the +200 V supply. Boards 1 and 3 only.
int32_t uz_adc_p200_read(SystemInfo* instrument, uint8_t* raw);
// The board's error byte (uz_board_error decodes it).
int32_t uz_syserr(SystemInfo* instrument, uint8_t* error);
// The PZT check byte (uz_board_error decodes it). Boards 1 and 3 only.
int32_t uz_pzt_chk(SystemInfo* instrument, uint8_t* status);
// Switches the PZT power on (1) or off (0). Boards 1 and 3 only. On
// board 1 a sent command is recorded in link.pifocPowered.
int32_t uz_pzt_power(SystemInfo* instrument, uint8_t on);
// Resets the board's serial interface.
int32_t uz_reset_uart(SystemInfo* instrument);
// An I/O register, 4096 to 6143 (else ERR_PARAM_OUT_OF_RANGE).
int32_t uz_read_io(SystemInfo* instrument, int32_t address, uint8_t* value);
// The board software version (what instrBdVersion holds).
int32_t uz_sw_version(SystemInfo* instrument, uint8_t* version);
// Sets the ramp drive output to `value`.
int32_t uz_ramp_dac(SystemInfo* instrument, uint16_t value);
// Boards 1 and 3; ERR_INVALID_PARAM for cameraType 12.
int32_t uz_camera_res(SystemInfo* instrument, uint8_t value);
// The CUSTOM camera's settings (cameraType 12 only, else
// ERR_INVALID_PARAM): board 3 sends customCamera [0] and [1]; boards 1 and
// 7 send [2], [3], [4], [5], [6], [8], [7], [9]; board 6 is refused.
int32_t uz_custom_camera(SystemInfo* instrument);
// Asks RAMP_IDLE; when the board is idle starts the ramp in `slot`,
// otherwise ERR_RAMP_BUSY.
int32_t uz_ramp_start_if_idle(SystemInfo* instrument, uint8_t slot);
// Boards 1 and 7; nothing on boards 3 and 6.
int32_t uz_ramp_abort(SystemInfo* instrument);

// --- board-7 displacement interferometer laser (other boards
// ERR_WRONG_INSTR_BOARD) ---
// Non-zero while the laser is locked (stable).
int32_t uz_read_vex_lockedp(SystemInfo* instrument, uint8_t* locked);
// Non-zero when the interferometer reports a measurement error (its beam
// was interrupted).
int32_t uz_read_vex_measerr(SystemInfo* instrument, uint8_t* error);
// Resets the interferometer.
int32_t uz_reset_vex(SystemInfo* instrument);

// --- board-3 accessories (board 6 where it has them; others: nothing) ---
// Sends the wand command with `value`.
int32_t uz_wand(SystemInfo* instrument, uint8_t value);
// The wand-motion byte.
int32_t uz_wand_motion(SystemInfo* instrument, uint8_t* moving);
// The alignment-view state.
int32_t uz_av_mode(SystemInfo* instrument, uint8_t* state);
// Only with the ring/spot illuminator configured (ringSpot).
int32_t uz_wand_mode2(SystemInfo* instrument, uint8_t* state);
// Sends the position lock with `value`.
int32_t uz_lock_pos(SystemInfo* instrument, uint8_t value);
// Sends the video command (no parameter, no answer).
int32_t uz_video_pr(SystemInfo* instrument);
// Moves the alignment view to 0 or 1 (else ERR_INVALID_PARAM); board
// software below version 13: ERR_NOT_IMPLEMENTED. With `wait`, polls
// uz_av_moving every 250 ms until it answers 0: after 500 polls that still
// answer moving, ERR_AV_TIMEOUT; a failing poll is returned.
int32_t uz_change_align_view(SystemInfo* instrument, uint8_t value, bool wait);
// Non-zero while the alignment view moves; board software below version
// 13: ERR_NOT_IMPLEMENTED.
int32_t uz_av_moving(SystemInfo* instrument, uint8_t* moving);
// As uz_change_align_view with uz_rs_moving and ERR_RS_TIMEOUT; nothing is
// sent without the ring/spot illuminator configured.
int32_t uz_change_ring_spot(SystemInfo* instrument, uint8_t value, bool wait);
// Non-zero while the ring/spot illuminator moves (0 when it is not
// configured); board software below version 13: ERR_NOT_IMPLEMENTED.
int32_t uz_rs_moving(SystemInfo* instrument, uint8_t* moving);
// Whether the large-aperture PZT is connected (0: not connected). Board 3 only.
int32_t uz_pzt3(SystemInfo* instrument, uint8_t* status);
// Resets the large-aperture PZT drive. Board 3 only.
int32_t uz_pzt3_reset(SystemInfo* instrument);
// The large-aperture PZT's overcurrent trips, bits 0 to 2. Board 3 only.
int32_t uz_pzt3_status(SystemInfo* instrument, uint8_t* status);
// Whether the large-aperture PZT's switch is on (0: off). Board 3 only.
int32_t uz_pzt3_pwrchk(SystemInfo* instrument, uint8_t* status);
// Nothing for systemType 18.
int32_t uz_dd_voltchk(SystemInfo* instrument, uint8_t* status);
// A non-zero answer gives ERR_CORVEL_INIT.
int32_t uz_corvel_init(SystemInfo* instrument, uint8_t* status);
// The position and the two status bytes that follow it.
int32_t uz_corvel_pos(SystemInfo* instrument, uint32_t* position, uint8_t status[2]);
// The Corvel status byte. Board 3 only.
int32_t uz_corvel(SystemInfo* instrument, uint8_t* status);

// --- board-1 functions (board type 1 only, others ERR_WRONG_INSTR_BOARD) ---
// Motor 0 or 1, a drive value, position 1 to 5 (else ERR_PARAM_OUT_OF_RANGE).
int32_t uz_motor_move(SystemInfo* instrument, uint8_t motor, uint8_t value, uint8_t position);
// Motor 0 or 1 (else ERR_INVALID_PARAM): the motor's position.
int32_t uz_motor_read(SystemInfo* instrument, uint8_t motor, uint8_t* position);
// 0 or 1, else ERR_INVALID_PARAM.
int32_t uz_zoompos_report(SystemInfo* instrument, uint8_t on);
// Turret position reports on (1) or off (0), else ERR_INVALID_PARAM.
int32_t uz_turretpos_report(SystemInfo* instrument, uint8_t on);
// Sends the LCZ drive value.
int32_t uz_lczdrive(SystemInfo* instrument, uint8_t value);
// The expansion-board byte.
int32_t uz_expansion_bd(SystemInfo* instrument, uint8_t* value);
// The PIFOC mode.
int32_t uz_pzt_type(SystemInfo* instrument, uint8_t mode);
// Sends the large-aperture PZT disconnect with `value`.
int32_t uz_pzt3_disconnect(SystemInfo* instrument, uint8_t value);

// --- PIFOC, by system type (5, 7, 11, 13, 20: board-1 command; 16: the
// board-7 command for the level, nothing for the reset; others: nothing) ---
// Sets the PIFOC level.
int32_t uz_pifoc_level(SystemInfo* instrument, uint16_t level);
// Resets the PIFOC: `value`, then `flag` (system types 5, 7, 11, 13, 20 only).
int32_t uz_pifoc_reset(SystemInfo* instrument, uint16_t value, uint8_t flag);

// --- light-level controller ---
// Sets the controller's mode (0 manual, 1 or 2 automatic) and level. Boards
// 1 and 3 only: board 3 takes the mode byte and the level as one byte,
// board 1 the mode byte and the level as a 16-bit value, not inverted.
int32_t uz_write_llcMode(SystemInfo* instrument, uint8_t mode, uint16_t level);
// The controller's mode byte. Boards 1 and 3 only.
int32_t uz_read_llcMode(SystemInfo* instrument, uint8_t* mode);
// Non-zero once the light has settled (boards 3 and 6); other serial boards
// send nothing and answer 0, not settled.
int32_t uz_llc_stable(SystemInfo* instrument, uint8_t* settled);

// --- PIFOC currents and compensation (board type 1 only, others
// ERR_WRONG_INSTR_BOARD) ---
/// Sets the board's PIFOC current ADC up: three bytes and a 16-bit count
/// (uz_pc_adc_set_params).
int32_t uz_pc_adc_set(SystemInfo* instrument, uint8_t a, uint8_t b, uint8_t c, uint16_t count);
/// One PIFOC current reading (parameter 0). A non-zero status byte gives
/// the board's error for it (uz_board_error) and `reading` 0.
int32_t uz_pc_adc_read(SystemInfo* instrument, int32_t* reading);
/// Tells the board that the compensated scan is done.
int32_t uz_pc_ramp_done(SystemInfo* instrument);
/// The PIFOC currents of the last compensated scan; cleared first. A
/// non-zero status byte gives the board's error for it (uz_board_error).
int32_t uz_pc_read(SystemInfo* instrument, uz_pc_currents_t* currents);
/// Sends a ramp's PIFOC compensation gain and filter.
int32_t uz_ramp_comp_load(SystemInfo* instrument, int32_t compGain, int32_t compFilter);

// --- board-6 shutter (other serial boards: nothing) ---
// The shutter gate or integration control: 1 on, 0 off.
int32_t uz_shutter_state(SystemInfo* instrument, uint8_t on);
// The exposure code.
int32_t uz_shutter_output(SystemInfo* instrument, uint8_t code);
