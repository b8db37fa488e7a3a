// Releasing a slot closes its open position instrument through its kind's
// close, so that the port or board can be opened again; registered with the
// slot's release hooks on the first initialisation.
#pragma once

struct SystemInfo;

// Closes the slot's open position instrument (if its row has a close) and
// marks the handle closed.
void pi_release_slot(SystemInfo& si);

// Registers pi_release_slot with sb_release, once.
void pi_register_release_hook();
