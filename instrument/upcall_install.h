// Installs the upcalls (util/upcalls.h) whose implementations lie above the
// tier that calls them and that no entry point of their own tier installs
// before they are needed: the light mode, which the CAN family start-up
// calls, and the PI ramp verification, which the CAN ramp start calls.
#pragma once

// Runs once per process (std::call_once), from the instrument switch-on
// before the family start-up. Later calls do nothing. An entry whose
// implementation this build does not have stays empty and fails when called,
// as util/upcalls.h says.
void install_instrument_upcalls();

// Whether install_instrument_upcalls has run in this process (tests).
bool instrument_upcalls_installed();
