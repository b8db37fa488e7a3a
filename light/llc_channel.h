// The selected light channel's state, copied out of the record and stored
// back under the slot lock: the automatic light control's thread shares it.
// Nothing here is held across a board, node or vendor call.
#pragma once

#include <cstdint>

struct SystemInfo;

// What the operations need of the selected channel.
struct LlcChannelView {
    int32_t index = 0;       // 0 or 1
    int32_t mode = 0;        // llcMode
    uint16_t level = 0;      // llcLevel
    uint16_t prevLevel = 0;  // llcPrevLevel
    uint16_t low = 0;        // the range's low end
    uint16_t high = 0;       // the range's high end
    int16_t target = 0;      // the grey level of the automatic modes
};

// The selected channel (any llcCurChannel other than 0 selects channel 1).
LlcChannelView llc_channel(const SystemInfo& si);

// After a set or a mode change of channel `index`: llcPrevLevel takes
// llcLevel, llcLevel becomes `level` and llcMode `mode`.
void llc_store_change(SystemInfo& si, int32_t index, int32_t mode, uint16_t level);

// After a read of channel `index`: llcLevel becomes `level`.
void llc_store_read(SystemInfo& si, int32_t index, uint16_t level);

// `level` clamped to the channel's range.
uint16_t llc_clamp(const LlcChannelView& c, uint16_t level);
