// Finding the configured bridge among those the library lists.
#include <cstdio>

#include "calibration/can_info.h"
#include "can/can_bridge.h"
#include "can/can_bridges.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "util/pause.h"

namespace {

constexpr const char* kWho = "find_bridge";
constexpr int32_t kAttempts = 3;
constexpr int32_t kRetryPauseMs = 2000;

}  // namespace

int32_t find_bridge(CanInfo* info) {
    if (info == nullptr) return ERR_INVALID_PARAM;
    const uint8_t* m = info->macAddress;
    // 6 bytes × 2 hex digits + 5 spaces + the terminator = 18 characters, exactly the buffer size.
    char mac[3 * 6] = {};
    std::snprintf(mac, sizeof mac, "%2.2X %2.2X %2.2X %2.2X %2.2X %2.2X", m[0], m[1], m[2], m[3], m[4], m[5]);
    // The IP is set to all 255 first, so every failure path leaves that value in info.
    for (uint8_t& b : info->ipAddress) b = 255;
    static CanBridgeList list;  // large; used by the switch-on's thread only
    // Only a missing MAC match leads to a retry, with a 2 s pause between attempts and none after
    // the third. A load error, a failed enumeration or an empty list returns at once.
    for (int32_t attempt = 1; attempt <= kAttempts; ++attempt) {
        int32_t loadErr = NO_ERROR;
        const int32_t n = can_enumerate_bridges(list, &loadErr);
        if (loadErr != NO_ERROR) return loadErr;
        if (n < 0) {
            msg_stamped("%s: CAN_EnumerateBridges failed\n", kWho);
            return ERR_CAN_FINDING_BRIDGE;
        }
        if (n == 0) {
            msg_stamped("%s: CAN_EnumerateBridges found no CAN bridges\n", kWho);
            return ERR_CAN_FINDING_BRIDGE;
        }
        // Only the first n entries, which this enumeration filled, are searched. The match index
        // selects the entry whose IP is copied.
        const int32_t found = can_match_bridge(std::span(list).first(static_cast<size_t>(n)),
                                               std::span<const uint8_t, 6>(info->macAddress));
        if (found >= 0) {
            const uint8_t* ip = list[static_cast<size_t>(found)].ip;
            for (size_t i = 0; i < 4; ++i) info->ipAddress[i] = ip[i];
            gl_msg_print("Found CAN bridge\n");
            gl_msg_print("MAC address: %s\n", mac);
            gl_msg_print("IP  address: %d.%d.%d.%d\n", ip[0], ip[1], ip[2], ip[3]);
            return NO_ERROR;
        }
        if (attempt < kAttempts) u_pause_ms(kRetryPauseMs);
    }
    gl_msg_print("CAN bridge with MAC address %s not found on network\n", mac);
    return ERR_CAN_MACADDRESS_ERROR;
}
