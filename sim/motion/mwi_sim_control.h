// The motion wrapper simulator's own control call beside the common
// control interface (sim/shlib/sim_control.h).
#pragma once

#include <stdint.h>

#include "platform/vendor_api.h"

KELM_VENDOR_BEGIN

// Calls the registered CAN pass-through handler now, as the library's own
// thread would: kind 1 the PDO handler with COB-ID `code` and eight data
// bytes 1..8, kind 2 the EMCY handler with error code `code`. Returns 0, or
// -1 when no handler is registered or the kind is unknown.
KELM_VENDOR_VISIBLE int32_t kelm_sim_mwi_pass_through(int32_t kind, uint32_t code);

KELM_VENDOR_END
