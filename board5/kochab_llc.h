// The separate light instrument of board-5 instruments whose light is not
// the board's own output (llcInstr 1 or 2, on a serial port).
#pragma once

#include <cstdint>

struct SystemInfo;

// (Re)opens and initialises the light instrument, then sets it to the low
// end of channel 0's llcRange. A failure closes the port.
int32_t kochabInitLLC(SystemInfo* info);
// Sends `level` to the light instrument; on success the layer's light
// value becomes `level`. ERR_HW_FAIL while the register layer is not
// initialised.
int32_t kochabSetLLC(SystemInfo* info, int32_t level);
// Closes the light instrument's port when it is open.
void kochab_close_llc(SystemInfo* info);
