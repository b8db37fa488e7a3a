// The ramp set at switch-on, which every family builds the same way.
#pragma once

#include <cstdint>

struct SystemInfo;

// Builds the ramp set (rr_get_ramp_info); an instrument without ramp
// information (ERR_NO_RAMP_INFO) switches on all the same.
int32_t inst_load_ramp_set(SystemInfo* info);
