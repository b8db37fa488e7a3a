// The instrument's ramp slots: how many the board has, and removing the
// ramp in one.
#pragma once

#include <cstdint>

#include "kelm/calibration/system_info.h"

// Slots of the instrument's board: 12 on board types 1 and 7; on type 8,
// 15 with a PIFOC of type 1, 100 with type 2, else 4; 4 on types 3, 5 and
// 6. Any other board type gives 0 after "rr_get_max_num_instr_ramps:
// unknown instrBdType %d"; no instrument gives 0.
int32_t rr_get_max_num_instr_ramps(const SystemInfo* instrument);

// Removes the ramp in `slot` of a serial instrument board (RAMP_DELETE) and
// marks the slot empty in the slot table and in the ramp that held it.
// Other board types keep their ramps elsewhere: 0 without anything sent.
// ERR_SYS_INFO_NOT_AVAIL without an instrument.
int32_t rr_ramp_delete(SystemInfo* instrument, int32_t slot);
