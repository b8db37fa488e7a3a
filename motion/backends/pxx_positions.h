// Reading an axis's position from the wrapper library, shared by get_ipos
// and the position reports of get_event.
#pragma once

#include <cstdint>

#include "motion/mc_info.h"
#include "motion/mwi_bind.h"

namespace kelm {

// The counts of a served axis: the commanded position when the library has
// that export, else its position. MC_RAW_POS_NA for no value, a value that
// is not finite or one that does not fit 32 bits. Returns the error of the
// call.
int32_t pxx_read_counts(const MwiFunctions& lib, const McInfo* info, int32_t axis, int32_t* counts);

}  // namespace kelm
