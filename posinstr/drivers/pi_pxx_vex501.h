// Kind 10: the two-channel VEX board behind the motion wrapper library,
// reached through the library's DMI exports on the connection of the
// motion controller (which must be the wrapper library's, get_kind 3).
// posInstr.piHandle is that connection's handle while open; every call
// checks that the controller still has it open. The device parameter is
// described in vex501_board.h.
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// Checks the controller, the kind and the device parameter and takes the
// controller's connection handle; a closed connection prints "Cannot open
// PXX VEX501, PXX motion not available" and gives ERR_POS_INSTR_COMM. A
// failure prints "Error opening PXX VEX501: <error>".
int32_t pi_pxx_vex501_open(SystemInfo* info);
// As pi_vex501_init; after a reset the motion controller's home states are
// read again (mc_update_home_states_pxx).
int32_t pi_pxx_vex501_init(SystemInfo* info, uint8_t flag);
// As pi_vex501_read_pos.
int32_t pi_pxx_vex501_read_pos(SystemInfo* info, double index, double* value);
// As pi_vex501_read_capture_buffer; converts no more values than the
// library says it delivered, the buffer holds or the caller's array takes.
int32_t pi_pxx_vex501_read_capture_buffer(SystemInfo* info, double index, double* values, int32_t length);
// Marks the board closed; neither the board nor the library is addressed.
int32_t pi_pxx_vex501_close(SystemInfo* info);

// The row of kind 10.
const PiDriverOps& pi_pxx_vex501_ops();
