// The slot table after a new ramp set: which of the board's ramp slots
// already hold ramps of the set, or an emptied board.
#include "calibration/cal_names.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "ramps/set/ramp_loader.h"
#include "ramps/set/ramp_slots.h"
#include "seriallink/uz_ramp_cmds.h"

namespace {

// Slots the loader compares with the board.
constexpr int32_t kBoardSlots = UZ_RAMP_REQUEST_IDS;

// A linear search of the set for a rampID. keep_loaded skips 0xFF slots before it asks.
bool in_set(const RampState& ramps, uint8_t id) {
    for (int32_t i = 0; i < ramps.count; ++i) {
        if (ramps.set[i].hdr.rampID == id) return true;
    }
    return false;
}

int32_t delete_slot(SystemInfo* instrument, int32_t slot) {
    const int32_t err = rr_ramp_delete(instrument, slot);
    if (err != NO_ERROR) gl_msg_print("rr_ramp_delete failed: %s\n", err_name(err));
    return err;
}

// Keeps the board's ramps that belong to the set, deletes the others.
int32_t keep_loaded(SystemInfo* instrument) {
    RampState& ramps = instrument->ramps;
    uint8_t ids[UZ_RAMP_REQUEST_IDS];
    if (const int32_t err = uz_ramp_request(instrument, ids); err != NO_ERROR) {
        gl_msg_print("uz_ramp_request failed: %s\n", err_name(err));
        return err;
    }
    for (int32_t slot = 0; slot < kBoardSlots; ++slot) ramps.slotTable[slot] = ids[slot];
    for (int32_t slot = 0; slot < kBoardSlots; ++slot) {
        const uint8_t id = ramps.slotTable[slot];
        if (id == 0xFF || in_set(ramps, id)) continue;
        if (const int32_t err = delete_slot(instrument, slot); err != NO_ERROR) return err;
        ramps.slotTable[slot] = 0xFF;
    }
    for (int32_t i = 0; i < ramps.count; ++i) {
        rr_ramp_t& ramp = ramps.set[i];
        // When the board holds the same ID in two slots, the ramp takes the lower slot.
        for (int32_t slot = 0; slot < kBoardSlots; ++slot) {
            if (ramps.slotTable[slot] != ramp.hdr.rampID) continue;
            ramp.instrSlot = static_cast<uint8_t>(slot);
            gl_msg_print("Ramp ID %d already loaded in instr\n", ramp.hdr.rampID);
            break;
        }
    }
    return NO_ERROR;
}

}  // namespace

// On CAN boards the ramps keep their slot marks only when the instrument takes external profiles;
// otherwise every ramp is marked as holding no slot. Antares boards are left untouched. All other
// boards either keep the set's loaded ramps or have all kBoardSlots slots deleted.
int32_t rr_sync_instr_slots(SystemInfo* instrument, bool takes_ext_profiles, bool keep_loaded_ramps) {
    RampState& ramps = instrument->ramps;
    if (instrument->instrBdType == CAL_BOARD_CAN) {
        if (!takes_ext_profiles) {
            for (int32_t i = 0; i < ramps.count; ++i) ramps.set[i].instrSlot = 0xFF;
        }
        return NO_ERROR;
    }
    if (instrument->instrBdType == CAL_BOARD_ANTARES) return NO_ERROR;
    if (keep_loaded_ramps) return keep_loaded(instrument);
    // Deletes every slot without asking the board what it holds, and stops at the first failure.
    // rr_ramp_delete sends nothing for a board that is not serial.
    for (int32_t slot = 0; slot < kBoardSlots; ++slot) {
        if (const int32_t err = delete_slot(instrument, slot); err != NO_ERROR) return err;
    }
    return NO_ERROR;
}
