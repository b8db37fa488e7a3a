// The grabber simulator's own control export, beside the common ones of
// sim/shlib/sim_control.h. Tests load "PxAcq.dll" through the platform's
// dynamic loading and look it up.
#pragma once

#include <stdint.h>

#include "platform/vendor_api.h"

KELM_VENDOR_BEGIN

// Gives the brightness of the next frame: every pixel of it takes this value
// (limited to the mode's largest).
typedef uint32_t (*kelm_sim_pxacq_brightness_fn)(void* context);

// Installs a brightness source: every frame read afterwards is uniform, of
// the value `source(context)` gives as the frame is written (called under
// the simulator's lock, on the reading thread). Null goes back to the
// pattern frames; a reset does too.
KELM_VENDOR_VISIBLE void kelm_sim_pxacq_set_brightness(kelm_sim_pxacq_brightness_fn source, void* context);

KELM_VENDOR_END
