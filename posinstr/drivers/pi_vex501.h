// Kind 8: the two-channel VEX board as CAN node 48 of the CAN instrument
// board (instrBdType 8). Positions in millimetres; the device parameter is
// described in vex501_board.h. The board has no handle of its own:
// posInstr.piHandle is 1 while open.
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// Checks the board type, the kind and the device parameter and marks the
// board open; the board itself is not addressed. A failure prints "Error
// opening VEX501: <error>".
int32_t pi_vex501_open(SystemInfo* info);
// Flag 0: resets the board only when it is not ready; flag 1: always
// resets it, reports its status and needs it ready (ERR_POS_INSTR_INIT);
// other flags skip both. Then presets the selected channels to 0.
int32_t pi_vex501_init(SystemInfo* info, uint8_t flag);
// The position of channel chan_id in millimetres at refractive index
// `index`; a board not ready is reported and gives ERR_POS_INSTR_READ.
int32_t pi_vex501_read_pos(SystemInfo* info, double index, double* value);
// The capture buffer in millimetres: `values` are +infinity first, and the
// buffer must hold 1 to `length` values (else ERR_POS_INSTR_READ).
int32_t pi_vex501_read_capture_buffer(SystemInfo* info, double index, double* values, int32_t length);
// Marks the board closed; the board is not addressed.
int32_t pi_vex501_close(SystemInfo* info);

// The row of kind 8.
const PiDriverOps& pi_vex501_ops();
