// The Deneb family (board type 6): a board with a shutter gate and no
// PZT power switching.
#pragma once

#include <cstdint>

struct SystemInfo;

// Common start; the position lock (its result not examined); the shutter
// gate on; the supply check; the ramp set; the time line. A failure prints
// "deneb_inst_on: <error>" and closes the board port.
int32_t deneb_inst_on(SystemInfo* info);

// "Disabling shutter gate", the gate off (its error is returned, the port
// left open), the board port closed, the time line.
int32_t deneb_inst_off(SystemInfo* info);

// The board's supplies.
int32_t deneb_power_check(SystemInfo* info);
