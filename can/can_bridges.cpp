/*
 * Fills a fixed-size bridge list from the bridge library and searches a list by MAC address. The
 * count that enumeration returns is never larger than the list, so it can bound the entries passed
 * to the match; -1 means the library is missing or failed.
 */
#include "can/can_bridges.h"

#include <algorithm>

#include "can/can_dll.h"
#include "errors/err_codes.h"
#include "util/vendor_binding.h"

int32_t can_enumerate_bridges(CanBridgeList& list, int32_t* err) {
    const CanDll* dll = can_dll(err);
    if (dll == nullptr) return -1;
    const int32_t n =
        kelm::vendor_blocking_call(dll->CAN_EnumerateBridges, list.data(), static_cast<int32_t>(list.size()));
    return std::min(n, static_cast<int32_t>(list.size()));
}

int32_t can_match_bridge(std::span<const CAN_BridgeEntry> entries, std::span<const uint8_t, 6> mac) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const CAN_BridgeEntry& e) {
        return std::equal(mac.begin(), mac.end(), std::begin(e.mac));
    });
    // The index is the iterator's distance from the start. An empty span, or no equal MAC, gives
    // -1.
    return it == entries.end() ? -1 : static_cast<int32_t>(it - entries.begin());
}
