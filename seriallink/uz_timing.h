// How long the board link waits for the first byte of an answer. The board
// may take its time before it answers; once it starts, the port's own
// time-outs apply to the rest of the packet. Like every serial time-out it
// is serial time: tests run it on a line clock (plat::ScopedLineClock).
#pragma once

#include <cstdint>

inline constexpr uint32_t UZ_FIRST_BYTE_TIMEOUT_MS = 10000;

// The drain after a bad length byte ends after this much quiet, or at the
// latest when one whole answer could have arrived after it: the length byte
// and UZ_MAX_ANSWER bytes at 38400 baud (10 bits a byte) take 34 ms.
inline constexpr uint32_t UZ_DRAIN_QUIET_MS = 100;
inline constexpr uint32_t UZ_DRAIN_LIMIT_MS = UZ_DRAIN_QUIET_MS + 34;
// More than the line can carry within UZ_DRAIN_LIMIT_MS.
inline constexpr int32_t UZ_DRAIN_SINK_BYTES = 1024;
