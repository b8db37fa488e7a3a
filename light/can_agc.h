// The operations of the automatic light control of the CAN ND-wheel
// instruments that the light-level control calls. Until that control is
// built they stand in for it: nothing runs, so there is nothing to stop and
// no automatic mode is active, and starting it fails.
#pragma once

#include <cstdint>

/// Stops the automatic light control. Nothing runs yet: succeeds.
int32_t can_agc_stop();

/// Starts the automatic light control in `mode` (1 or 2). Not available
/// yet: prints "automatic light control not available" and gives
/// ERR_NOT_IMPLEMENTED.
int32_t can_agc_start(int32_t mode);

/// The automatic light control's active mode; 0 while none runs (always,
/// for now).
int32_t can_agc_mode();
