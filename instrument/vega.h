// The Vega family (board type 3, system types other than 19 and 27; Lyra,
// system type 27, switches off and checks its supplies with it), and the
// steps Rigel shares with it.
#pragma once

#include <cstdint>

struct SystemInfo;

// Common start, the PZT power and its +200 V supply, the supply check with
// recovery, the large-aperture drive, the light in automatic mode, the
// ramp set, the secondary camera in alignment view, the time line. A
// failure prints "vega_inst_on: <error>" and closes the board port, except
// a +200 V reading out of range: ERR_INST_POWER, no failure line, the port
// left open.
int32_t vega_inst_on(SystemInfo* info);

// Light to automatic mode, PZT power off (its error is returned, the port
// left open), the board port closed, the time line.
int32_t vega_inst_off(SystemInfo* info);

// The supplies, the drive voltage (DD_VOLTCHK answer 20 forgiven unless
// `strict`), then the PZT (`largeApCheck` false) or the large-aperture
// drive (true); with `recover` a faulty drive is switched on or reset.
int32_t vega_power_check(SystemInfo* info, bool largeApCheck, bool strict, bool recover);

// The board's supplies, then the drive voltage (DD_VOLTCHK; its answer 20,
// the attenuator out of the beam, reported but forgiven unless `strict`).
int32_t vega_check_supplies(SystemInfo* info, bool strict);

// The light controller's mode read into channel 0, then automatic mode.
int32_t vega_light_automatic(SystemInfo* info);

// In alignment view (uz_av_mode 1) the secondary camera goes live.
int32_t vega_alignment_view_camera(SystemInfo* info);

// Prints "<sequence>: <error name>" and closes the board port if open;
// gives `err`.
int32_t vega_switch_on_failed(SystemInfo* info, const char* sequence, int32_t err);
