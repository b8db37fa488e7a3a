// How long the board link waits for the first byte of an answer. The board
// may take its time before it answers; once it starts, the port's own
// time-outs apply to the rest of the packet. Like every serial time-out it
// is serial time: tests speed it up with plat::ScopedSerialSpeedup.
#pragma once

#include <cstdint>

inline constexpr uint32_t UZ_FIRST_BYTE_TIMEOUT_MS = 10000;
