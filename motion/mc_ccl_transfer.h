// What every closed-loop operation shares: the flag check of an axis and
// the amplifier transfers (signal flag 1, ERR_CAN_SDO_CLM_ERROR, the
// operation's name as caller).
#pragma once

#include <cstdint>

struct McInfo;

// Amplifier objects.
inline constexpr uint16_t CCL_CONTROLWORD = 0x6040;
inline constexpr uint16_t CCL_STATUSWORD = 0x6041;
inline constexpr uint16_t CCL_STATUS_REGISTER = 0x1002;
inline constexpr uint16_t CCL_POSITION_ACTUAL = 0x6063;
inline constexpr uint16_t CCL_POSITION_WINDOW = 0x6067;
inline constexpr uint16_t CCL_FOLLOWING_ERROR = 0x60F4;
inline constexpr uint16_t CCL_EXTERNAL_LOOP = 0x21D6;

// NO_ERROR when `axis` of `info` is closed-loop. A clear flag prints
// "<caller>: mci->axis[axis].can_closed_loop == FALSE" and gives
// ERR_INTERNAL_TQ; no record gives ERR_MC_NOT_AVAIL and an index outside
// the axis table ERR_MC_INVALID_AXIS.
int32_t ccl_check_flag(const McInfo* info, int32_t axis, const char* caller);

// Reads `bytes` (1..4) of object `index`:0 of `node` as a little-endian
// value into a zeroed 32-bit one.
int32_t ccl_read(uint8_t node, uint16_t index, uint32_t bytes, uint32_t* value, const char* caller);
// Writes the low `bytes` (1..4) of `value` to object `index`:0.
int32_t ccl_write(uint8_t node, uint16_t index, uint32_t value, uint32_t bytes, const char* caller);
