// Slots a backend has no counterpart for: explicit functions that do
// nothing, report 0 and set their out values to 0 (an empty slot would
// answer ERR_MC_NOT_AVAIL instead).
#pragma once

#include <cstdint>

#include "errors/err_codes.h"

struct McInfo;

namespace kelm::absent {

inline int32_t nothing(McInfo*) { return NO_ERROR; }
inline int32_t nothing_on(McInfo*, int32_t) { return NO_ERROR; }
inline int32_t nothing_value(McInfo*, int32_t, int32_t) { return NO_ERROR; }
inline int32_t nothing_text(McInfo*, const char*) { return NO_ERROR; }
inline int32_t nothing_u8(McInfo*, uint8_t) { return NO_ERROR; }
inline int32_t report_off(McInfo*, int32_t* value) {
    if (value != nullptr) *value = 0;
    return NO_ERROR;
}
inline int32_t report_axis_off(McInfo*, int32_t, int32_t* value) {
    if (value != nullptr) *value = 0;
    return NO_ERROR;
}

}  // namespace kelm::absent

