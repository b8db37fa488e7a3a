/*
 * Gives the ramp slot count of each board type and removes a ramp from one slot of a serial board.
 * A removal also marks that slot empty in the slot table and clears it from every ramp that held
 * it.
 */
#include "ramps/set/ramp_slots.h"

#include "calibration/cal_subrecords.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "seriallink/uz_commands.h"
#include "seriallink/uz_ramp_cmds.h"

int32_t rr_get_max_num_instr_ramps(const SystemInfo* instrument) {
    if (instrument == nullptr) return 0;
    switch (instrument->instrBdType) {
        case 1:
        case 7: return 12;
        case 8: {
            // On board 8 the count follows the PIFOC type. Without PIFOC info the type is taken as
            // 0, which gives 4.
            const int32_t pifoc = instrument->pifocInfo != nullptr ? instrument->pifocInfo->type : 0;
            return pifoc == 1 ? 15 : pifoc == 2 ? 100 : 4;
        }
        case 3:
        case 5:
        case 6: return 4;
        default:
            gl_msg_print("%s: unknown instrBdType %d\n", "rr_get_max_num_instr_ramps", instrument->instrBdType);
            return 0;
    }
}

int32_t rr_ramp_delete(SystemInfo* instrument, int32_t slot) {
    if (instrument == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (!uz_is_serial_board(instrument->instrBdType)) return NO_ERROR;
    // The slot is sent to the board as one byte, so only 0 to 255 pass.
    if (slot < 0 || slot > 255) return ERR_PARAM_OUT_OF_RANGE;
    const int32_t err = uz_ramp_delete(instrument, static_cast<uint8_t>(slot));
    // After a failed delete nothing is marked, so the table still shows the ramp the board kept.
    if (err != NO_ERROR) return err;
    RampState& ramps = instrument->ramps;
    ramps.slotTable[slot] = 0xFF;
    // Every ramp marked with this slot is cleared, not only the first.
    for (int32_t i = 0; ramps.set != nullptr && i < ramps.count; ++i) {
        if (ramps.set[i].instrSlot == slot) ramps.set[i].instrSlot = 0xFF;
    }
    return NO_ERROR;
}
