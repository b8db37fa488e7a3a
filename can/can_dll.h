// The binding of the CAN bridge library ("KelmCANopen.dll"): loaded at run
// time on the first CAN operation, all 17 exports looked up, then kept for
// the life of the process (its threads call our handlers).
#pragma once

#include <cstdint>
#include <string_view>

#include "can/kelm_canopen.h"

// One member per export, named as the export.
struct CanDll {
    KELM_CANOPEN_EXPORTS(KELM_VENDOR_MEMBER)
};

// The bound library, loading it when it is not loaded yet. Null when it
// cannot be loaded or lacks an export: a message names the library or the
// export with the system's error text, and `*err` (when given) is set to
// ERR_CAN_NOT_CONNECTED. The next call tries again. The table, once bound,
// stays valid for the life of the process.
const CanDll* can_dll(int32_t* err = nullptr);

// Loads the library `dllName` and looks up every export into `out` (those
// found, also on failure): NO_ERROR, or ERR_CAN_NOT_CONNECTED with the
// message above for each missing export. A library bound is never unloaded.
int32_t can_dll_bind(std::string_view dllName, CanDll& out);

// A library status as an error code: 1 NO_ERROR; -1 to -6 ERR_CAN_ERROR,
// ERR_CAN_NOT_CONNECTED, ERR_CAN_TIMEOUT, ERR_CAN_TCP_TRANSMISSION_ERROR,
// ERR_CAN_BUFFER_TOO_SMALL, ERR_CAN_NO_PDO; anything else ERR_UNKNOWN.
int32_t can_map_status(int32_t status);
