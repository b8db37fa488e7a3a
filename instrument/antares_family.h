// The Antares family (board type 5): switch-on, switch-off and supply check
// on the board-5 hardware layer.
#pragma once

#include <cstdint>

struct SystemInfo;

// Switches an Antares instrument on: a board still marked open is shut down
// first; the board-5 hardware (and a separate light instrument) initialised
// and marked open; the board type compared with the record; PZT power on;
// the supply check; manual light; the shutter opened and, with neither zoom
// switch made, the zoom driven to position 0 (with `option` their failures
// are printed and forgiven); the ramp set; "Instrument on at ...". A failure
// prints "antares_inst_on: <error>", shuts the hardware down and marks it
// closed.
int32_t antares_inst_on(SystemInfo* info, uint8_t option);

// PZT power off; the light to the high end of llcRange through a separate
// light instrument, else to 0 (not on instruments whose light is the camera
// exposure); the shutter closed; the hardware shut down and marked closed;
// "Instrument off at ...". Each error is returned at once.
int32_t antares_inst_off(SystemInfo* info);

// The controller-board supply, then (only when good) the instrument-board
// supply: a fault gives ERR_INST_POWER. The PZT faults: without `recover`
// ERR_PZT_STACK_FAULT or ERR_PZT_GROUND_FAULT; with it the PZT power is
// switched on again (its error is returned). The zoom motor's over-current
// trip: with `recover` it is reset, without it gives ERR_HW_FAIL. Read
// failures give ERR_HW_FAIL.
int32_t antares_power_check(SystemInfo* info, bool recover);
