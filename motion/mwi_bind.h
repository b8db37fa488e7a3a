// The binding of the motion wrapper library ("MotionWrapperInterface.dll"):
// one process-wide table of its exports, published whole by each successful
// binding and withdrawn by a failed one; the open and close of the
// connection; the map from the library's statuses to error codes.
#pragma once

#include <cstdint>

#include "motion/mc_pxx.h"
#include "motion/mwi_api.h"

struct McInfo;
struct SystemInfo;

inline constexpr const char* MWI_LIBRARY_NAME = "MotionWrapperInterface.dll";

// One member per export, named as the export; null for an export that is
// missing or left out with its group.
struct MwiFunctions {
    KELM_MWI_EXPORTS(KELM_VENDOR_MEMBER)
};

// The bound functions, or null while unbound. Bound on the thread that
// opens the controller, read on any (the device poll asks HasEvent_MWI). A
// table once handed out stays valid for the life of the process, and the
// library stays loaded: read the pointer once per use.
const MwiFunctions* mwi();
