// Kind 3: a Heidenhain encoder display on a serial port named by the first
// PosInstr word, 2400 baud, even parity, 7 data bits, XON/XOFF. The open
// port's handle is posInstr.piHandle. A reading is asked with the byte 0x02
// and answered by one line.
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// Opens and configures the port; the port is closed again on any failure.
int32_t pi_heid_open(SystemInfo* info);
// One reading: `*status` 1 when it failed, else 0; returns 0.
int32_t pi_heid_init(SystemInfo* info, int32_t* status);
// One reading into `*value` (mm): `*status` 1 when it failed (the value is
// then unchanged), else 0; returns 0.
int32_t pi_heid_pos(SystemInfo* info, double* value, int32_t* status);
// Closes the port (sio_close).
int32_t pi_heid_close(SystemInfo* info);

// The row of kind 3.
const PiDriverOps& pi_heid_ops();
