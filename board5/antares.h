// The board-5 hardware of Antares instruments: zoom drive with its two
// position switches, shutter, PZT high voltage with its DAC, a ramp
// generator with its own ramp memory, the light output, and the supply and
// PZT fault monitors, all on one bus board. These entry points check the
// instrument's board type, skip what its system type does not have, and
// answer library error codes; they print their own messages through the
// message printer.
//
// Gates: "board 5 only" operations give ERR_WRONG_INSTR_BOARD for another
// instrBdType. Operations marked "not on light-instrument or exposure
// systems" do nothing and answer NO_ERROR (an out value keeping its preset)
// on instruments whose light is the camera exposure, and on those with a
// separate light instrument (llcInstr other than 3). Any failure of the
// board gives ERR_HW_FAIL unless an operation says otherwise.
//
// The layer is process-wide (one board per process) and guarded by one
// lock: any thread may call, one register sequence runs at a time.
#pragma once

#include <cstdint>

struct SystemInfo;

/// Initialises the board-5 hardware (board 5 only): the board's start state,
/// then, where the instrument has a separate light instrument, that
/// instrument. Either failing gives ERR_HW_FAIL.
int32_t antares_hw_init(SystemInfo* info);
/// Shuts the board-5 hardware down: a separate light instrument is set to 0
/// first and its port closed last; the board gets PZT power off, light
/// output 0 and is closed. Does nothing on another board type. Failures are
/// printed; no result is reported.
void antares_hw_done(SystemInfo* info);

/// Whether the switch-on marked the board open (kept with the layer's state).
bool antares_board_marked_open();
/// Marks the board open (true) or closed (false).
void antares_mark_board_open(bool open);

/// Reads the board type and the two board versions (low and high nibble of
/// the version register). Each pointer may be null. A failure prints "Error
/// reading instrument board type" or "... versions" and gives ERR_HW_FAIL.
int32_t antares_read_board_id(int32_t* type, int32_t* versionA, int32_t* versionB);
/// Checks the controller-board, then the instrument-board supply; `fault` is
/// 1 when the last supply read is in fault (the first fault ends the check).
/// A fault is printed and answers NO_ERROR; a read failure ERR_HW_FAIL.
int32_t antares_supply_check(int32_t* fault);

/// Drives the zoom to position 1 (non-zero `position`) or 0 and waits for its
/// switch: up to 20 polls, 250 ms apart. Time-out, over-current and board
/// failures print a line and give ERR_HW_FAIL. Board 5 only; not on
/// light-instrument or exposure systems.
int32_t antares_change_zoom(SystemInfo* info, int32_t position);
/// The zoom position by its switches: 0, 1, or -1 (neither; also the
/// preset). Board 5 only; not on light-instrument or exposure systems.
int32_t antares_zoom_position(SystemInfo* info, int32_t* position);
/// The zoom motor's over-current trip (0 preset, 1 tripped, printed). Board 5
/// only; not on light-instrument or exposure systems.
int32_t antares_zoom_overcurrent(SystemInfo* info, int32_t* flag);
/// Clears the zoom motor's over-current trip. Board 5 only; not on
/// light-instrument or exposure systems.
int32_t antares_zoom_reset_overcurrent(SystemInfo* info);
/// Opens (non-zero `open`) or closes the shutter. Board 5 only; not on
/// light-instrument or exposure systems.
int32_t antares_shutter(SystemInfo* info, int32_t open);

/// Loads `count` (1..16384) ramp points into ramp slot `slot` (0..3), scaled
/// by gain / 4095 (4095 keeps the points; the scaled values must lie in
/// 0..15883), with the ramp's rate word. Any failure gives ERR_RAMP_LOAD and
/// leaves the slot not loaded. Board 5 only.
int32_t antares_ramp_load(SystemInfo* info, int32_t slot, int32_t gain, int32_t rate, int32_t count,
                          const uint16_t* points);
/// Starts the ramp of a loaded slot. Set status flags are printed first:
/// a ramp in progress alone gives ERR_RAMP_BUSY, any fault ERR_HW_FAIL. A
/// slot outside 0..3 or not loaded gives ERR_INVALID_PARAM. Board 5 only.
int32_t antares_ramp_start(SystemInfo* info, int32_t slot);
/// `idle` = 1 when no ramp is in progress, else 0.
int32_t antares_ramp_idle(int32_t* idle);

/// Switches the PZT high voltage on or off (the low byte of `on` counts),
/// ramping the DAC between its rest level and the ramps' zero. Board 5 only.
int32_t antares_pzt_power(SystemInfo* info, int32_t on);
/// The PZT faults: bit 0 stack fault, bit 1 ground fault (0 unless both
/// reads succeed); set faults are printed.
int32_t antares_pzt_faults(int32_t* flags);
/// Clears both PZT fault latches. Board 5 only.
int32_t antares_clear_pzt_faults(SystemInfo* info);
/// Ramps the PZT DAC one code at a time to `code` (-8192..8191). Board 5 only.
int32_t antares_ramp_pzt_dac(SystemInfo* info, int32_t code);
/// The last value written to the PZT DAC (16 bits as written). Board 5 only.
int32_t antares_last_pzt_dac(SystemInfo* info, int32_t* value);
/// `on` = 1 while the ramp high voltage is on. Board 5 only.
int32_t antares_read_hv_on(SystemInfo* info, int32_t* on);
/// Switches the board's auxiliary output. Board 5 only.
int32_t antares_aux_output(SystemInfo* info, int32_t on);
/// The board's three switches, answered as the board reports them:
/// `which` 0: status switch (2 when open, 1 when closed); 1: switch 1 of
/// register 14 (2 when set, 1 when clear); 2: switch 2 (1 when set, 0 when
/// clear). Another `which` gives ERR_INVALID_PARAM. Board 5 only; not on
/// light-instrument or exposure systems.
int32_t antares_read_switch(SystemInfo* info, int32_t which, int32_t* state);

/// Sets the light: through the separate light instrument where there is one,
/// through the camera exposure where that is the light, else `level`
/// 0..4095 (else ERR_PARAM_OUT_OF_RANGE) on the board's light output (which
/// takes 4095 - level). Board 5 only.
int32_t antares_set_light(SystemInfo* info, int32_t level);
/// The light level: the camera exposure where that is the light, the level
/// last sent to a separate light instrument (0..10000), else 4095 minus the
/// value last written to the light output. Board 5 only.
int32_t antares_get_light(SystemInfo* info, int32_t* level);
/// Sends `level` 0..10000 (else ERR_PARAM_OUT_OF_RANGE) to the separate
/// light instrument. Board 5 only.
int32_t antares_set_llc_instr(SystemInfo* info, int32_t level);
