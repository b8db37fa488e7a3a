// Uploading a ramp to a serial instrument board.
#include <algorithm>
#include <span>

#include "errors/err_codes.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_board_kind.h"
#include "seriallink/uz_ramp_cmds.h"

namespace {

// Sends the points in blocks. A failed block is sent once more, unless the
// board's status byte for the block before was nonzero (the board may have
// taken part of it, so a resend could double points).
int32_t send_blocks(SystemInfo* si, std::span<const uint16_t> points) {
    uint8_t previous_status = 0;
    for (std::size_t at = 0; at < points.size(); at += UZ_RAMP_DATA_MAX_POINTS) {
        const auto block = points.subspan(at, std::min<std::size_t>(UZ_RAMP_DATA_MAX_POINTS, points.size() - at));
        uint8_t status = 0;
        int32_t err = uz_ramp_data(si, block, &status);
        if (err != NO_ERROR && previous_status == 0) err = uz_ramp_data(si, block, &status);
        if (err != NO_ERROR) return err;
        previous_status = status;
    }
    return NO_ERROR;
}

}  // namespace

int32_t ramp_serial_upload(SystemInfo* si, uint8_t slot, const rr_ramp_t& ramp) {
    const bool has_points = ramp.points != nullptr && ramp.hdr.nPoints > 0;
    const std::size_t count = has_points ? static_cast<std::size_t>(ramp.hdr.nPoints) : 0;
    int32_t first = uz_ramp_load(si, slot, ramp.hdr);
    if (first == NO_ERROR) first = send_blocks(si, std::span<const uint16_t>(ramp.points, count));
    const int32_t complete = uz_ramp_complete(si);
    if (first == NO_ERROR) first = complete;
    if (first != NO_ERROR) uz_ramp_delete(si, slot);
    return first;
}
