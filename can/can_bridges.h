// Listing the bridges on the network through the bridge library, and
// finding the configured one in the list.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "can/kelm_canopen.h"

using CanBridgeList = std::array<CAN_BridgeEntry, CAN_MAX_BRIDGES>;

// Calls CAN_EnumerateBridges with room for CAN_MAX_BRIDGES entries. Returns
// the library's count (-1 failure, 0 none), cut at CAN_MAX_BRIDGES: a
// library that reports more than it was offered never makes us read past
// the list. ERR_CAN_NOT_CONNECTED in `*err` when the library is missing.
int32_t can_enumerate_bridges(CanBridgeList& list, int32_t* err = nullptr);

// The first entry whose MAC address equals `mac` byte by byte: its index,
// or -1. Pure: any entries, any count.
int32_t can_match_bridge(std::span<const CAN_BridgeEntry> entries, std::span<const uint8_t, 6> mac);
