// The separate light instrument of board-5 instruments whose light is not
// the board's own output (llcInstr 1 or 2, on a serial port).
#pragma once

#include <cstdint>

struct SystemInfo;

// (Re)opens and initialises the light instrument, then sets it to the low
// end of channel 0's llcRange.
int32_t kochabInitLLC(SystemInfo* info);
// Sends `level` to the light instrument.
int32_t kochabSetLLC(SystemInfo* info, int32_t level);
