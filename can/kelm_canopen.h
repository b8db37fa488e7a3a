// The contract of "KelmCANopen.dll", the Ethernet-to-CAN bridge library: its
// 17 exports with fixed-width types and its packed records. The library
// binds these exports at run time (can_dll.h); the bridge simulator
// implements them. Both include this one header, so they agree on every
// width, offset and byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kelm/platform/vendor_api.h"


// The Windows name of the library; the platform maps it to a shared library.
inline constexpr const char* kCanDllName = "KelmCANopen.dll";

// Status of every export but CAN_EnumerateBridges.
inline constexpr int32_t CAN_STATUS_OK = 1;
inline constexpr int32_t CAN_STATUS_ERROR = -1;
inline constexpr int32_t CAN_STATUS_NOT_CONNECTED = -2;
inline constexpr int32_t CAN_STATUS_TIMEOUT = -3;
inline constexpr int32_t CAN_STATUS_TCP_ERROR = -4;
inline constexpr int32_t CAN_STATUS_BUFFER_TOO_SMALL = -5;
inline constexpr int32_t CAN_STATUS_NO_PDO = -6;

// Room the caller offers to CAN_EnumerateBridges, and the node range of
// CAN_EnumerateNodes' state array (indexed by node ID).
inline constexpr int32_t CAN_MAX_BRIDGES = 127;
inline constexpr int32_t CAN_NODE_COUNT = 128;
// Node and bridge state meaning "present", "found" or "operational".
inline constexpr uint8_t CAN_NODE_STATE_OK = 2;

// The IPv4 address travels as its four bytes, first octet first in memory,
// read as one 32-bit value in the machine's order (first octet in the low
// byte here).
#pragma pack(push, 1)
struct CAN_BridgeEntry {
    uint8_t ip[4];
    uint8_t mac[6];
};
#pragma pack(pop)
static_assert(sizeof(CAN_BridgeEntry) == 10);
static_assert(offsetof(CAN_BridgeEntry, mac) == 4);

// One process data object as CAN_GetPDO fills it and CAN_RegisterPDO reads
// it (only cobId set). Bits 0-6 of the COB-ID are the sending node, bits
// 7-10 the function code.
struct CAN_PdoRecord {
    uint32_t cobId;
    uint32_t word1;  // carried along uninterpreted
    uint32_t word2;  // carried along uninterpreted
    uint8_t data[8];
};
static_assert(sizeof(CAN_PdoRecord) == 20);
static_assert(offsetof(CAN_PdoRecord, word1) == 4);
static_assert(offsetof(CAN_PdoRecord, word2) == 8);
static_assert(offsetof(CAN_PdoRecord, data) == 12);

// The outcome of one SDO transfer.
struct CAN_SdoStatus {
    int32_t field1;     // not read by the library
    int32_t result;     // 1: the node carried the transfer out
    uint32_t abortCode; // the node's SDO abort code when result is not 1
};
static_assert(sizeof(CAN_SdoStatus) == 12);
static_assert(offsetof(CAN_SdoStatus, result) == 4);
static_assert(offsetof(CAN_SdoStatus, abortCode) == 8);

// The emergency block handed to the EMCY handler: a CANopen emergency
// message (error code, error register, five manufacturer bytes) and two
// bytes of no meaning.
inline constexpr size_t CAN_EMCY_BLOCK_SIZE = 12;

// Handlers the library installs; the bridge library may call them on any
// of its threads. The PDO handler gets the number of PDOs waiting and an
// overrun flag and takes them with CAN_GetPDO.
using CAN_PdoHandler = void (*)(int32_t count, int32_t overrun);
using CAN_EmcyHandler = void (*)(int32_t word1, int32_t word2, const uint8_t* block, uint8_t last);

// The exports in the order they are bound, as X(group, export): all are
// required. The binding's table, the simulator's fault list and the tests
// are made from this list.
#define KELM_CANOPEN_EXPORTS(X)                                                                                \
    X(Required, CAN_EnumerateBridges) X(Required, CAN_Connect) X(Required, CAN_GetFirmwareVersion)            \
    X(Required, CAN_GetBridgeConfiguration) X(Required, CAN_SetBridgeConfiguration)                           \
    X(Required, CAN_GetLastBridgeError) X(Required, CAN_ResetBridge) X(Required, CAN_Disconnect)              \
    X(Required, CAN_EnumerateNodes) X(Required, CAN_FindNode) X(Required, CAN_GetNodeState)                   \
    X(Required, CAN_SDORead) X(Required, CAN_SDOWrite) X(Required, CAN_RegisterEvents)                        \
    X(Required, CAN_RegisterPDO) X(Required, CAN_GetPDO) X(Required, CAN_UnregisterPDOs)

KELM_VENDOR_BEGIN
// Returns the number of entries filled (at most `capacity`), 0 for none,
// -1 on failure.
KELM_VENDOR_VISIBLE int32_t CAN_EnumerateBridges(CAN_BridgeEntry* entries, int32_t capacity);
KELM_VENDOR_VISIBLE int32_t CAN_Connect(uint32_t ipAddress);
KELM_VENDOR_VISIBLE int32_t CAN_GetFirmwareVersion(uint8_t* major, uint8_t* minor);
KELM_VENDOR_VISIBLE int32_t CAN_GetBridgeConfiguration(uint8_t* nodeId, uint32_t* bitRate);
// Takes effect at the next CAN_Connect.
KELM_VENDOR_VISIBLE int32_t CAN_SetBridgeConfiguration(uint8_t nodeId, uint32_t bitRate);
KELM_VENDOR_VISIBLE int32_t CAN_GetLastBridgeError(uint32_t* error);
KELM_VENDOR_VISIBLE int32_t CAN_ResetBridge(void);
KELM_VENDOR_VISIBLE int32_t CAN_Disconnect(void);
// Fills CAN_NODE_COUNT state bytes indexed by node ID.
KELM_VENDOR_VISIBLE int32_t CAN_EnumerateNodes(uint8_t* states);
KELM_VENDOR_VISIBLE int32_t CAN_FindNode(uint8_t nodeId, uint8_t* status);
KELM_VENDOR_VISIBLE int32_t CAN_GetNodeState(uint8_t nodeId, uint8_t* state);
KELM_VENDOR_VISIBLE int32_t CAN_SDORead(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint8_t* data,
                                        uint32_t count, CAN_SdoStatus* status);
KELM_VENDOR_VISIBLE int32_t CAN_SDOWrite(uint8_t nodeId, uint16_t index, uint8_t subIndex, const uint8_t* data,
                                         uint32_t count, CAN_SdoStatus* status);
// Both null unregisters.
KELM_VENDOR_VISIBLE int32_t CAN_RegisterEvents(CAN_PdoHandler pdoHandler, CAN_EmcyHandler emcyHandler);
KELM_VENDOR_VISIBLE int32_t CAN_RegisterPDO(const CAN_PdoRecord* pdo);
KELM_VENDOR_VISIBLE int32_t CAN_GetPDO(CAN_PdoRecord* pdo);
KELM_VENDOR_VISIBLE int32_t CAN_UnregisterPDOs(void);
KELM_VENDOR_END

// The IPv4 address bytes as the 32-bit value CAN_Connect takes, and back.
inline uint32_t can_ip_to_word(const uint8_t ip[4]) {
    uint32_t word;
    std::memcpy(&word, ip, sizeof word);
    return word;
}
inline void can_word_to_ip(uint32_t word, uint8_t ip[4]) { std::memcpy(ip, &word, sizeof word); }
