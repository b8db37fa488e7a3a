// The binding of the CAN bridge library ("KelmCANopen.dll"): loaded at run
// time on the first CAN operation, all 17 exports looked up, then kept for
// the life of the process (its threads call our handlers).
#pragma once

#include <cstdint>
#include <string_view>

#include "kelm/can/kelm_canopen.h"

struct CanDll {
    decltype(&CAN_EnumerateBridges) EnumerateBridges;
    decltype(&CAN_Connect) Connect;
    decltype(&CAN_GetFirmwareVersion) GetFirmwareVersion;
    decltype(&CAN_GetBridgeConfiguration) GetBridgeConfiguration;
    decltype(&CAN_SetBridgeConfiguration) SetBridgeConfiguration;
    decltype(&CAN_GetLastBridgeError) GetLastBridgeError;
    decltype(&CAN_ResetBridge) ResetBridge;
    decltype(&CAN_Disconnect) Disconnect;
    decltype(&CAN_EnumerateNodes) EnumerateNodes;
    decltype(&CAN_FindNode) FindNode;
    decltype(&CAN_GetNodeState) GetNodeState;
    decltype(&CAN_SDORead) SDORead;
    decltype(&CAN_SDOWrite) SDOWrite;
    decltype(&CAN_RegisterEvents) RegisterEvents;
    decltype(&CAN_RegisterPDO) RegisterPDO;
    decltype(&CAN_GetPDO) GetPDO;
    decltype(&CAN_UnregisterPDOs) UnregisterPDOs;
};

// The bound library, loading it when it is not loaded yet. Null when it
// cannot be loaded or lacks an export: a message names the library or the
// export with the system's error text, and `*err` (when given) is set to
// ERR_CAN_NOT_CONNECTED. The next call tries again.
const CanDll* can_dll(int32_t* err = nullptr);

// Loads the library `dllName` and looks up every export into `out`:
// NO_ERROR, or ERR_CAN_NOT_CONNECTED with the message above. A library
// once loaded is never unloaded.
int32_t can_dll_bind(std::string_view dllName, CanDll& out);

// A library status as an error code: 1 NO_ERROR; -1 to -6 ERR_CAN_ERROR,
// ERR_CAN_NOT_CONNECTED, ERR_CAN_TIMEOUT, ERR_CAN_TCP_TRANSMISSION_ERROR,
// ERR_CAN_BUFFER_TOO_SMALL, ERR_CAN_NO_PDO; anything else ERR_UNKNOWN.
int32_t can_map_status(int32_t status);
