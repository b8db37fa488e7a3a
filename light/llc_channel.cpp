/*
 * Copies the selected channel's state, range and target out of the shared record, and writes level
 * and mode changes back, each under the slot lock, so callers work on a consistent snapshot
 * without holding the lock across device calls.
 */
#include "light/llc_channel.h"

#include <mutex>

#include "calibration/slot_lock.h"
#include "calibration/system_info.h"

LlcChannelView llc_channel(const SystemInfo& si) {
    std::lock_guard guard(sb_slot_lock(si));
    LlcChannelView c;
    c.index = si.light.llcCurChannel != 0 ? 1 : 0;
    const LightChannelState& state = si.light.channel[c.index];
    c.mode = state.llcMode;
    c.level = state.llcLevel;
    c.prevLevel = state.llcPrevLevel;
    // Channel 0 reads llcRange and llcTarget, while channel 1 reads llcRange2 and
    // light.llcTarget1; element 0 is the low end and element 1 the high end.
    const uint16_t* range = c.index == 0 ? si.llcRange : si.llcRange2;
    c.low = range[0];
    c.high = range[1];
    c.target = c.index == 0 ? si.llcTarget : si.light.llcTarget1;
    return c;
}

void llc_store_change(SystemInfo& si, int32_t index, int32_t mode, uint16_t level) {
    std::lock_guard guard(sb_slot_lock(si));
    LightChannelState& state = si.light.channel[index != 0 ? 1 : 0];
    state.llcMode = mode;
    state.llcPrevLevel = state.llcLevel;
    state.llcLevel = level;
}

void llc_store_read(SystemInfo& si, int32_t index, uint16_t level) {
    std::lock_guard guard(sb_slot_lock(si));
    si.light.channel[index != 0 ? 1 : 0].llcLevel = level;
}

uint16_t llc_clamp(const LlcChannelView& c, uint16_t level) {
    if (level < c.low) return c.low;
    if (level > c.high) return c.high;
    return level;
}
