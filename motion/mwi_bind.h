// The binding of the motion wrapper library ("MotionWrapperInterface.dll"):
// one process-wide table of its exports, published whole by each successful
// binding and withdrawn by a failed one; the open and close of the
// connection; the map from the library's statuses to error codes.
#pragma once

#include <cstdint>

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

// Loads the library and resolves its exports, reporting every missing
// required one. ERR_PXX_NO_DLL, ERR_PXX_FUNCTION_MAP or 0.
int32_t mc_bind_pxx();

// A library status as an error code.
int32_t mc_pxx_map_status(int32_t status);

// Opens the connection to the controller behind the library on a worker
// thread, calling the application's idle hook about once a second while it
// waits. `info` must be of the wrapper-library kind (ERR_MC_WRONG_MC).
int32_t mc_open_comm_pxx(SystemInfo* sys, McInfo* info, const char* config_file, int32_t flag);
// Closes the connection; 0 when it is closed already.
int32_t mc_close_comm_pxx(SystemInfo* sys, McInfo* info);
// Non-zero when the library holds an event (the device-control table's test).
int32_t mc_has_event_pxx(McInfo* info);
