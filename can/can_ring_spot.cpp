// Moving the ring/spot optic of node 68.
#include <algorithm>

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_node_ops.h"
#include "can/can_sdo_ops.h"
#include "errors/err_codes.h"
#include "util/pause.h"

namespace {

constexpr uint8_t kKeypressBit = 0x02;
constexpr uint8_t kMovingBit = 0x02;
constexpr int32_t kPollMs = 250;
constexpr int32_t kMaxPolls = 500;

// Status is polled only for system types with the trait and a diffuser; otherwise a move returns
// as soon as the current is written.
bool status_polled(const SystemInfo* si) {
    return system_has(si->systemType, kRingSpotStatusPolled) && si->can.hasRingSpotDiffuser != 0;
}

// Drives the motor towards the position and, with `wait`, until it stops.
int32_t move(const SystemInfo* si, int32_t position, bool wait) {
    uint16_t limit = 0;
    if (const int32_t err = can_read_rs_maxCurrent(si, &limit); err != NO_ERROR) return err;
    // The limit is capped to INT16_MAX so it fits the signed current; position 0 drives with +m
    // and position 1 with −m.
    const int32_t m = std::min<int32_t>(limit, INT16_MAX);
    if (const int32_t err = can_write_rs_current(si, static_cast<int16_t>(position == 0 ? m : -m)); err != NO_ERROR) {
        return err;
    }
    if (!wait || !status_polled(si)) return NO_ERROR;
    // Up to 500 polls 250 ms apart, about 125 s, before ERR_RS_TIMEOUT is returned.
    for (int32_t poll = 0; poll < kMaxPolls; ++poll) {
        uint8_t status = 0;
        if (const int32_t err = can_read_rs_status(si, &status); err != NO_ERROR) return err;
        if ((status & kMovingBit) == 0) return NO_ERROR;
        u_pause_ms(kPollMs);
    }
    return ERR_RS_TIMEOUT;
}

}  // namespace

int32_t can_set_ring_spot(const SystemInfo* si, int32_t position, bool wait) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (position != 0 && position != 1) return ERR_INVALID_PARAM;
    // Off CAN, or with no ring/spot optic, there is nothing to move, and this counts as success.
    if (!can_on_can(si) || si->ringSpot == 0) return NO_ERROR;
    if (si->can.hasRingSpotDiffuser != 0) {
        uint8_t raw = 0;
        if (const int32_t err = can_read_rs_position(si, &raw); err != NO_ERROR) return err;
        // Raw 1 is position 0 and raw 2 is position 1; any other value gives −1, which never
        // matches, so the move goes ahead.
        const int32_t current = raw == 1 ? 0 : raw == 2 ? 1 : -1;
        if (current == position) return NO_ERROR;
    }
    // The keys must not move the optic meanwhile.
    uint8_t keys = 0;
    if (const int32_t err = can_read_rs_keypress_mode(si, &keys); err != NO_ERROR) return err;
    const bool keysChanged = (keys & kKeypressBit) != 0;
    // The keypress bit is cleared only if it was set, and it is then put back after the move.
    if (keysChanged) {
        if (const int32_t err = can_write_rs_keypress_mode(si, static_cast<uint8_t>(keys & ~kKeypressBit));
            err != NO_ERROR) {
            return err;
        }
    }
    const int32_t err = move(si, position, wait);
    const int32_t restored = keysChanged ? can_write_rs_keypress_mode(si, keys) : NO_ERROR;
    // The restore is attempted even when the move failed, and the move's error takes priority over
    // the restore's.
    return err != NO_ERROR ? err : restored;
}
