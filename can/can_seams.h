// Calls from the node operations into features that hook themselves in
// later: the automatic light control (whether its thread runs) and the PI
// ramp verification of the ramp slots. Until a feature installs its hook,
// it counts as not present.
#pragma once

#include <cstdint>

struct SystemInfo;

// Whether the automatic-light-control thread runs; false until it says so.
bool can_agc_running();
void can_agc_set_running(bool running);

// Verifies ramp `index` of the loaded set on the PI digital scanner before
// its first start: NO_ERROR or the error to return. Without a verifier
// installed every ramp passes.
using can_pi_ramp_verifier = int32_t (*)(SystemInfo* si, int32_t index);
void can_set_pi_ramp_verifier(can_pi_ramp_verifier verifier);
int32_t can_verify_pi_ramp(SystemInfo* si, int32_t index);

// Switches the light-level control mode (the light-level control's
// ac_llc_mode); succeeds without effect until that feature installs itself.
using can_llc_mode_fn = int32_t (*)(SystemInfo* si, int32_t mode);
void can_set_llc_mode_hook(can_llc_mode_fn hook);
int32_t can_llc_mode(SystemInfo* si, int32_t mode);
