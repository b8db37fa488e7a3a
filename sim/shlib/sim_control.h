// The control interface every shared-library simulator exports beside its
// vendor's exports. Tests load the simulator by its vendor library's name
// (the same instance the library under test binds) and drive it through
// these four calls; simulators may add their own kelm_sim_ exports.
#pragma once

#include <stdint.h>

#include "platform/vendor_api.h"

KELM_VENDOR_BEGIN

// Back to the state after loading: presets, injected faults and the call
// log are cleared.
KELM_VENDOR_VISIBLE void kelm_sim_reset(void);

// Sets the simulator's state `key` to `value` (text, parsed by the
// simulator). Returns 0, or -1 for an unknown key or a bad value.
KELM_VENDOR_VISIBLE int32_t kelm_sim_preset(const char* key, const char* value);

// Makes the next `count` calls of the export `export_name` fail with
// `fault`, a code the simulator defines (usually the status the export then
// returns); a count of 0 clears the fault. Returns 0, or -1 when the
// simulator has no such export.
KELM_VENDOR_VISIBLE int32_t kelm_sim_inject_fault(const char* export_name, int32_t fault, uint32_t count);

// Copies the call log, one line per call received, into `buffer` (cut to
// `size` - 1 bytes and NUL-terminated when `size` > 0) and returns the log's
// full length, so a caller can ask with size 0 first.
KELM_VENDOR_VISIBLE uint64_t kelm_sim_call_log(char* buffer, uint64_t size);

KELM_VENDOR_END
