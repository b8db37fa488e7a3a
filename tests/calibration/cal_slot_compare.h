// Two calibration slots compared field by field, as a slot written with
// sb_writeCal and read back with sb_readCal must compare.
#pragma once

#include <string_view>

#include "calibration/system_info.h"

// Compares every field a written setting line carries (each index, repeat
// and half), and the fields the special lines set. `unwritten` lists, comma
// separated, what the written file rightly does not carry for the slot at
// hand: a writer key ("LLC Freq") leaves out that line's values, a
// sub-record ("ftpInfo") every value in it and whether it exists.
void expect_same_slot(const SystemInfo& expected, const SystemInfo& actual, std::string_view unwritten = {});
