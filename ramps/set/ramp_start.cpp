// Starting a loaded ramp, and waiting until the ramp generator is idle.
#include <cmath>

#include "board5/antares.h"
#include "calibration/system_info.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/clock.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_board_kind.h"
#include "ramps/set/ramp_slots.h"
#include "seriallink/uz_ramp_cmds.h"

namespace {

// 50 ms between polls; with kIdlePollsPerSecond at 20, 20 polls of 50 ms give one second of
// waiting per second asked for, not counting the time the polls themselves take.
constexpr uint64_t kIdlePollPauseUs = 50'000;
constexpr int32_t kIdlePollsPerSecond = 20;
// The board's ramp-abort register: written when a ramp never ends.
constexpr int32_t kRampAbortIo = 4240;

// Valid slots run from 0 to one below the board's ramp count: with a count of 8, slots 0 to 7 pass
// and 8 fails.
bool slot_on_board(SystemInfo* si, int32_t slot) { return slot >= 0 && slot < rr_get_max_num_instr_ramps(si); }

// A linear search that returns the first ramp placed in `slot`, or -1 when no ramp is there or no
// ramp set is loaded.
int32_t index_in_slot(const SystemInfo* si, int32_t slot) {
    for (int32_t i = 0; si->ramps.set != nullptr && i < si->ramps.count; ++i) {
        if (si->ramps.set[i].instrSlot == slot) return i;
    }
    return -1;
}

// One poll: `idle` tells whether the generator is idle.
int32_t poll_idle(SystemInfo* si, RampBoardKind kind, bool* idle) {
    int32_t err = NO_ERROR;
    switch (kind) {
        case RampBoardKind::serial: {
            uint8_t byte = 0;
            err = uz_ramp_idle(si, &byte);
            *idle = byte != 0;
            return err;
        }
        case RampBoardKind::can_ramp_node:
        case RampBoardKind::can_pzt_node: {
            // Starts as busy, so a status that the read leaves unset never counts as idle.
            uint8_t status = 1;
            err = kind == RampBoardKind::can_ramp_node ? can_read_ramp_status(si, &status)
                                                       : can_read_pztramp_status(si, &status);
            *idle = status == 0;
            return err;
        }
        case RampBoardKind::board5: {
            int32_t flag = 0;
            err = antares_ramp_idle(&flag);
            *idle = flag != 0;
            return err;
        }
        case RampBoardKind::can_no_upload:
        // These CAN kinds have no idle status to poll, so they get an internal error rather than
        // the wrong-board error.
        case RampBoardKind::can_other: return ERR_INTERNAL_TQ;
        case RampBoardKind::none: break;
    }
    // Only RampBoardKind::none reaches this point, through the break.
    return ERR_WRONG_INSTR_BOARD;
}

// Board types without ramps: reported with the caller's name.
bool plays_ramps(const SystemInfo* si, RampBoardKind kind, const char* caller) {
    if (kind != RampBoardKind::none) return true;
    gl_msg_print("%s: invalid instrBdType %d\n", caller, si->instrBdType);
    return false;
}

}  // namespace

// The checks run in order (system info, board kind, then slot range), so an unknown board is
// reported even when the slot is also bad. CAN boards start a ramp by its index, so the slot is
// turned into an index first.
int32_t rr_ramp_start_slot(SystemInfo* si, int32_t slot) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const RampBoardKind kind = ramp_board_kind(si);
    if (!plays_ramps(si, kind, "rr_ramp_start_slot")) return ERR_WRONG_INSTR_BOARD;
    if (!slot_on_board(si, slot)) return ERR_INVALID_PARAM;
    // The slot was checked above, so it fits in the byte.
    if (kind == RampBoardKind::serial) return uz_ramp_start(si, static_cast<uint8_t>(slot));
    if (kind == RampBoardKind::board5) return antares_ramp_start(si, slot);
    return can_start_ramp(si, index_in_slot(si, slot));
}

int32_t rr_ramp_start_index(SystemInfo* si, int32_t index) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const RampBoardKind kind = ramp_board_kind(si);
    if (!plays_ramps(si, kind, "rr_ramp_start_index")) return ERR_WRONG_INSTR_BOARD;
    if (si->ramps.set == nullptr) return ERR_NO_RAMP_INFO;
    const rr_ramp_t* ramp = ramp_at(si, index);
    if (ramp == nullptr) return ERR_INVALID_RAMP_INDEX;
    if (!slot_on_board(si, ramp->instrSlot)) return ERR_INVALID_PARAM;
    // CAN boards start the ramp by its index directly; the other boards go through the slot, which
    // checks the slot again.
    if (ramp_kind_is_can(kind)) return can_start_ramp(si, index);
    return rr_ramp_start_slot(si, ramp->instrSlot);
}

int32_t rr_wait_ramp_idle(SystemInfo* si, double seconds) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const RampBoardKind kind = ramp_board_kind(si);
    // Example: 2.5 seconds gives 50 polls. NaN, infinity, zero or a negative number gives a single
    // poll.
    const double wanted = std::isfinite(seconds) && seconds > 0 ? seconds * kIdlePollsPerSecond : 1.0;
    // 0.01 seconds gives 0.2, which is raised to 1 poll; anything above 1e9 is capped so the count
    // stays bounded.
    const int64_t polls = wanted < 1.0 ? 1 : wanted > 1e9 ? 1'000'000'000 : static_cast<int64_t>(wanted);
    for (int64_t n = 0; n < polls; ++n) {
        bool idle = false;
        // A failing poll ends the wait at once with that error, not with a time-out.
        if (const int32_t err = poll_idle(si, kind, &idle); err != NO_ERROR) return err;
        if (idle) return NO_ERROR;
        plat::clock().sleep_us(kIdlePollPauseUs);
    }
    // Only serial boards get the abort write when the ramp never goes idle; the other kinds just
    // report the time-out.
    if (kind == RampBoardKind::serial) uz_write_io(si, kRampAbortIo, 255);
    return ERR_RAMP_WAIT_TIMEOUT;
}
