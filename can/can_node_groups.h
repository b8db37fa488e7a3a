// Shared by the ND-wheel operations and the node wrappers (internal to can/).
#pragma once

#include <cstdint>

struct SystemInfo;

// The ND-wheel level write on node 64 with the wrapper's presence check and
// error substitution.
int32_t can_write_ndw_llcLevel_transfer(const SystemInfo* si, uint16_t level, bool inverted);
// True when the ND wheel is present; otherwise prints its absence message
// with `name`.
bool can_ndw_present(const SystemInfo* si, const char* name);
