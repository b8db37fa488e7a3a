// Names of the small-integer settings for messages: a value outside its
// table, negative ones included, is named as the table's entry 0.
#pragma once

#include <cstdint>

#include "calibration/cal_names.h"

inline const char* inst_name(const CalNameTable& table, int32_t value) {
    const bool inTable = value >= 0 && static_cast<size_t>(value) < table.entries.size();
    return cal_name(table, inTable ? value : 0);
}
