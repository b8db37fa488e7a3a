// The motion wrapper library's backend as an application reaches it: bind
// the library, open and close the connection to the controller behind it.
#pragma once

#include <cstdint>

struct McInfo;
struct SystemInfo;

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
// Reads the home state of axes 0..5 from the library into the axis table
// (0 for an axis without a library node); stops at the first failure.
int32_t mc_update_home_states_pxx(McInfo* info);
