// Which slot's CAN instrument is on, so that releasing the slot first takes
// everything away that still serves it (the release hook).
#pragma once

struct SystemInfo;

// Registers the release hook (once): it closes the wave monitor's port of a
// CAN slot and detaches a slot that is on.
void can_inst_register_release();
// Notes `si` as switched on (step 17 reached) and registers the release hook.
void can_inst_note_on(SystemInfo* si);
// Notes that `si` is off.
void can_inst_note_off(SystemInfo* si);
// Removes the event device and the handlers serving `si` and stops its
// sleep mode: what a switch-off or a release does before the record goes.
void can_inst_detach(SystemInfo* si);
