// Which way an instrument's ramps reach its ramp generator: every slot
// operation dispatches on this once instead of comparing type numbers.
#pragma once

#include <cstdint>

struct SystemInfo;
struct rr_ramp_t;

enum class RampBoardKind : uint8_t {
    none,           // no instrument board that plays ramps
    serial,         // boards 1, 3, 6, 7: the board's ramp commands
    can_ramp_node,  // CAN with the bridge's ramp generator
    can_pzt_node,   // CAN with a PZT ramp node
    can_no_upload,  // CAN wave-monitor instruments: the monitor needs no upload
    can_other,      // CAN without a ramp generator the library knows
    board5,         // board 5: its own register layer
};

RampBoardKind ramp_board_kind(const SystemInfo* si);

inline bool ramp_kind_is_can(RampBoardKind kind) {
    return kind == RampBoardKind::can_ramp_node || kind == RampBoardKind::can_pzt_node ||
           kind == RampBoardKind::can_no_upload || kind == RampBoardKind::can_other;
}

// The set's ramp at `index`, or null without a set or outside it.
rr_ramp_t* ramp_at(SystemInfo* si, int32_t index);

// Frees the ramp's slot in the table and in the ramp (nothing is sent).
void ramp_forget_slot(SystemInfo* si, rr_ramp_t& ramp);

// Uploads the ramp into `slot` of a serial board (RAMP_LOAD, the RAMP_DATA
// blocks with their retry, RAMP_COMPLETE, RAMP_DELETE after a failure).
int32_t ramp_serial_upload(SystemInfo* si, uint8_t slot, const rr_ramp_t& ramp);
