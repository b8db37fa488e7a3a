// The lock of a SystemInfo slot, kept outside the plain record so that the
// record stays a zero-initialisable block. It guards the run-time
// sub-records that background threads share (system_info_runtime.h).
#pragma once

#include <mutex>

#include "kelm/calibration/system_info.h"

// The slot's lock; it lives as long as the process. A record that is not one
// of the four slots (a test's own record) shares one further lock.
std::mutex& sb_slot_lock(const SystemInfo& si);
