// Releasing a SystemInfo slot: everything the slot owns is freed or closed,
// and the slot is back in its start-up state (zero, handles closed). Use it
// wherever a slot is emptied; assigning an empty record is not possible
// (the record cannot be copied) and would leak.
#pragma once

#include "kelm/calibration/system_info.h"

// A subsystem above the calibration record that keeps memory or open
// handles in a slot registers one hook that releases its own part (closes
// its ports, frees its sub-record). Hooks run in the order registered,
// before the record's own sub-records are freed; registering a hook twice
// keeps one. At most kSbMaxReleaseHooks hooks; returns false beyond that.
using sb_release_hook = void (*)(SystemInfo& si);
// The most hooks that can be registered.
inline constexpr int kSbMaxReleaseHooks = 16;
// Registers `hook`; false when kSbMaxReleaseHooks are registered already.
bool sb_add_release_hook(sb_release_hook hook);

// Runs the registered hooks, then frees every sub-record the slot owns
// (including pifocInfo and dynWaveGen, which sb_resetCal keeps), the loaded
// ramp set, the bad-pixel table, and closes a positive calFd. Null is
// ignored. Call it on the thread that owns the slot while no background
// thread uses it.
void sb_release(SystemInfo* si);
