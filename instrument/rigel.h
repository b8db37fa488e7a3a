// Rigel (board type 3, system type 19) and the switch-on of Lyra (system
// type 27): a Vega board with a wave monitor instead of a PZT drive.
#pragma once

#include <cstdint>

struct SystemInfo;

// Common start; the wave monitor's port opened afresh and drained; the
// supply check; the monitor's OPD (Rigel) or system gain (Lyra) sent; its
// status and calibration read and printed; the light in automatic mode;
// the ramp set and the monitor's ramp marks; Rigel's bad-pixel table; the
// secondary camera in alignment view; the time line. A failure prints
// "rigel_inst_on: <error>" and closes both ports.
int32_t rigel_inst_on(SystemInfo* info);

// Light to automatic mode, both ports closed, the time line.
int32_t rigel_inst_off(SystemInfo* info);

// The board's supplies and drive voltage (its answer 20 forgiven unless
// `strict`).
int32_t rigel_power_check(SystemInfo* info, bool strict);
