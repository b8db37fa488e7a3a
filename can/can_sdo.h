// SDO access: one object of one node per transfer, with the common error
// reporting every node operation shares.
#pragma once

#include <cstdint>

// Reads `count` bytes of object `index`:`sub` of `node`. With
// `signal` 1 the sleep-mode activity signal is set after the transfer. A
// library failure returns its status mapped and names `caller`; an SDO
// failure of the node returns `err` and logs the result and abort code.
int32_t can_sdo_read2(uint8_t node, uint16_t index, uint8_t sub, void* data, uint32_t count, int32_t signal,
                      int32_t err, const char* caller);
// Writes `count` bytes of object `index`:`sub` of `node`, as can_sdo_read2.
int32_t can_sdo_write2(uint8_t node, uint16_t index, uint8_t sub, const void* data, uint32_t count, int32_t signal,
                       int32_t err, const char* caller);
