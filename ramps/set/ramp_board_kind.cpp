/*
 * Sorts an instrument by the path its ramps take to the generator and gives small helpers for a
 * set's ramps and slots. ramp_board_kind tests for a serial board first, then type 5, then type 8.
 * Type 8 is split by the system's CAN ramp traits and then by whether it has a wave monitor, and
 * any other type gives none.
 */
#include "ramps/set/ramp_board_kind.h"

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "ramps/ramp_set.h"
#include "seriallink/uz_commands.h"

RampBoardKind ramp_board_kind(const SystemInfo* si) {
    if (si == nullptr) return RampBoardKind::none;
    if (uz_is_serial_board(si->instrBdType)) return RampBoardKind::serial;
    if (si->instrBdType == 5) return RampBoardKind::board5;
    if (si->instrBdType != 8) return RampBoardKind::none;
    switch (system_traits(si->systemType).canRamps) {
        case CanRampNode::bridge: return RampBoardKind::can_ramp_node;
        case CanRampNode::pzt: return RampBoardKind::can_pzt_node;
        case CanRampNode::none: break;
    }
    return system_has(si->systemType, kWaveMonitor) ? RampBoardKind::can_no_upload : RampBoardKind::can_other;
}

rr_ramp_t* ramp_at(SystemInfo* si, int32_t index) {
    if (si == nullptr || si->ramps.set == nullptr || index < 0 || index >= si->ramps.count) return nullptr;
    return &si->ramps.set[index];
}

void ramp_forget_slot(SystemInfo* si, rr_ramp_t& ramp) {
    // 0xFF marks both a ramp without a slot and a free table entry, so the table entry is cleared
    // only when the ramp actually held a slot.
    if (ramp.instrSlot != 0xFF) si->ramps.slotTable[ramp.instrSlot] = 0xFF;
    ramp.instrSlot = 0xFF;
}
