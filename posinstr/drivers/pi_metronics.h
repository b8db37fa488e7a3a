// Kind 9: a Metronics readout on a serial port named by the first PosInstr
// word, 115200 baud, no parity, 8 data bits, no XON/XOFF. The open port's
// handle is posInstr.piHandle. A reading is asked with "KEY 1\n" and
// answered by one line in millimetres or, when it contains "in", inches.
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// Opens and configures the port; the port is closed again on any failure.
int32_t pi_metronics_open(SystemInfo* info);
// One reading, its value dropped.
int32_t pi_metronics_init(SystemInfo* info);
// One reading into `*value` (mm); ERR_POS_INSTR_COMM with a message naming
// "metronics_read_pos" for every failure.
int32_t pi_metronics_pos(SystemInfo* info, double* value);
// Closes the port (sio_close).
int32_t pi_metronics_close(SystemInfo* info);

// The row of kind 9.
const PiDriverOps& pi_metronics_ops();
