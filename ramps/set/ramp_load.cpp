// Putting a ramp of the set into an instrument slot: a free slot or the
// slot of the ramp started longest ago, then the board's own load.
#include <algorithm>
#include <vector>

#include "board5/antares.h"
#include "calibration/can_info.h"
#include "calibration/system_info.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_board_kind.h"
#include "ramps/set/ramp_slots.h"

namespace {

constexpr uint8_t kEmpty = 0xFF;
// The ramp node's one block carries this many 16-bit points.
constexpr int32_t kRampNodePoints = static_cast<int32_t>(CAN_RAMP_DATA_BYTES / 2);

// A ramp never started is checked on a PI digital scanner whose bridge
// firmware is newer than 6.2 by both numbers (7.1 does not count).
bool checks_pi_before_first_start(const SystemInfo* si, const rr_ramp_t& ramp) {
    const CanInfo* info = si->canInfo;
    return ramp.lastStartTime == 0 && can_pi_scanner_kind(si) != 0 && info != nullptr && info->firmwareMajor > 6 &&
           info->firmwareMinor > 2;
}

int32_t free_slot(const SystemInfo* si, int32_t slots) {
    for (int32_t s = 0; s < slots; ++s) {
        if (si->ramps.slotTable[s] == kEmpty) return s;
    }
    return -1;
}

// Takes over the slot of the loaded ramp with the smallest lastStartTime
// (lowest index on ties; serial boards never stamp starts, so there the
// first loaded ramp). Evicting the ramp that really holds the slot keeps
// the set and the table in step.
int32_t evict(SystemInfo* si, int32_t slots) {
    rr_ramp_t* victim = nullptr;
    for (int32_t i = 0; i < si->ramps.count; ++i) {
        rr_ramp_t& r = si->ramps.set[i];
        if (r.instrSlot == kEmpty || r.instrSlot >= slots) continue;
        if (victim == nullptr || r.lastStartTime < victim->lastStartTime) victim = &r;
    }
    if (victim == nullptr) return 0;  // table full of ramps the set does not know
    const int32_t slot = victim->instrSlot;
    ramp_forget_slot(si, *victim);
    return slot;
}

int32_t load_can_ramp_node(SystemInfo* si, int32_t slot, const rr_ramp_t& ramp) {
    if (can_pi_scanner_kind(si) != 0) return NO_ERROR;  // the scanner holds its own profiles
    if (ramp.hdr.nPoints > kRampNodePoints) return ERR_PARAM_OUT_OF_RANGE;
    std::vector<uint8_t> block(CAN_RAMP_DATA_BYTES, 0);
    for (int32_t i = 0; ramp.points != nullptr && i < ramp.hdr.nPoints; ++i) {
        block[2 * static_cast<std::size_t>(i)] = static_cast<uint8_t>(ramp.points[i] & 0xFF);
        block[2 * static_cast<std::size_t>(i) + 1] = static_cast<uint8_t>(ramp.points[i] >> 8);
    }
    int32_t err = can_write_ramp_data(si, slot, block.data());
    if (err == NO_ERROR) err = can_write_ramp_trigger(si, slot, ramp.hdr);
    if (err == NO_ERROR) err = can_write_ramp_rate(si, slot, ramp.hdr.sampleClkFreq);
    return err;
}

int32_t load_can_pzt_node(SystemInfo* si, int32_t slot, const rr_ramp_t& ramp) {
    if (ramp.hdr.rampMux != 0 && ramp.hdr.rampMux != 1) return ERR_INVALID_PARAM;
    si->can.rampMux = ramp.hdr.rampMux;
    int32_t err = can_write_pztramp_data(si, slot, ramp.points, ramp.points != nullptr ? ramp.hdr.nPoints : 0);
    if (err == NO_ERROR) err = can_write_pztramp_trigger(si, slot, ramp.hdr);
    if (err == NO_ERROR) err = can_write_pztramp_rate(si, slot, ramp.hdr.sampleClkFreq);
    return err;
}

int32_t load_into(SystemInfo* si, int32_t slot, const rr_ramp_t& ramp) {
    switch (ramp_board_kind(si)) {
        case RampBoardKind::serial: return ramp_serial_upload(si, static_cast<uint8_t>(slot), ramp);
        case RampBoardKind::can_ramp_node: return load_can_ramp_node(si, slot, ramp);
        case RampBoardKind::can_pzt_node: return load_can_pzt_node(si, slot, ramp);
        case RampBoardKind::can_no_upload: return NO_ERROR;
        case RampBoardKind::can_other: return ERR_INTERNAL_TQ;
        case RampBoardKind::board5:
            return antares_ramp_load(si, slot, ramp.gain, ramp.hdr.updateRate, ramp.hdr.nPoints, ramp.points) ==
                           NO_ERROR
                       ? NO_ERROR
                       : ERR_RAMP_LOAD;
        case RampBoardKind::none: break;
    }
    return ERR_WRONG_INSTR_BOARD;
}

}  // namespace

int32_t rr_load_ramp(SystemInfo* si, int32_t index) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const int32_t slots = rr_get_max_num_instr_ramps(si);
    if (slots <= 0) return ERR_INVALID_PARAM;
    if (si->ramps.set == nullptr) return ERR_NO_RAMP_INFO;
    rr_ramp_t* ramp = ramp_at(si, index);
    if (ramp == nullptr) return ERR_INVALID_RAMP_INDEX;
    if (ramp->instrSlot != kEmpty) {
        return checks_pi_before_first_start(si, *ramp) ? rr_verify_pi_ramp(si, ramp) : NO_ERROR;
    }
    int32_t slot = free_slot(si, slots);
    if (slot < 0) slot = evict(si, slots);
    const int32_t err = load_into(si, slot, *ramp);
    if (err != NO_ERROR) {
        gl_msg_print("rr_load_ramp failed: %s\n", err_name(err));
        return err;
    }
    ramp->instrSlot = static_cast<uint8_t>(slot);
    si->ramps.slotTable[slot] = static_cast<uint8_t>(ramp->hdr.rampID & 0xFF);
    return NO_ERROR;
}
