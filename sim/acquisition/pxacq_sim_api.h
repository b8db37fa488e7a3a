// The grabber simulator's own control exports, beside the common ones of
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

// Waits until `count` ReadDevice calls have come to the read gate since
// preset "read_hold" closed it (they wait there until "read_release");
// returns how many have. Lets a test act while a reader is known to be held.
KELM_VENDOR_VISIBLE int32_t kelm_sim_pxacq_wait_held_reads(int32_t count);

KELM_VENDOR_END
