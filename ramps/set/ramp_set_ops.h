// Building an instrument's ramp set and writing it back: the operations
// over the whole set, above the ramp records and files they use.
#pragma once

#include <cstdint>

struct SystemInfo;

// Builds the instrument's ramp set: from the ramp configuration file it
// names when that file exists in the ramps directory, else from every ramp
// data file there made for its PIFOC or PZT. Each ramp gets its timing
// figures, a scanned set is ordered, a summary is printed and the slot
// table is brought in line with the board ("KEEP_RAMPS_LOADED_IN_INSTR"
// keeps the board's ramps that belong to the new set; without it slots 0
// to 11 are cleared). The previous set is discarded first: after a failure
// the instrument has no ramps.
int32_t rr_get_ramp_info(SystemInfo* instrument);

// Writes the instrument's ramp set as a configuration file: one entry per
// ramp in set order, "+" for a derived ramp, else the ramp's name.
int32_t rr_save_ramp_cfg(const SystemInfo* instrument, const char* path);

