// The PMAC simulator's own control call beside the common control
// interface (sim/shlib/sim_control.h).
#pragma once

#include <stdint.h>

#include "platform/vendor_api.h"

KELM_VENDOR_BEGIN

// Returns once every interrupt signal queued so far has been delivered.
KELM_VENDOR_VISIBLE void kelm_sim_pmac_wait_signals(void);

KELM_VENDOR_END
