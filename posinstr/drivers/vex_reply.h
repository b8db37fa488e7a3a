// Kind 2's text replies and its status register, as pure functions: the
// driver (pi_vex.*) reads the bytes, these decide what they mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The longest reply the driver takes before its line feed.
inline constexpr std::size_t kVexReplyMax = 95;

// A reply line (the bytes before its line feed) read as a signed decimal
// integer the way atoi reads it: leading white space (a carriage return
// among it) and one sign accepted, the number ends at the first non-digit.
// False, and `*value` untouched, when there is no digit or the number does
// not fit 32 bits: atoi would give 0 or an undefined value, and a count of
// 0 would move the position by its whole length.
bool vex_parse_reply(std::string_view line, int32_t* value);

// The status code of the status register `v`, by the first matching row:
// 0x100 and 0x200 OK (0); 0x100 with 0x10 no reference signal (2); 0x100
// not stable (1); 0x10 reference signal error (3); 0x20 with 0x200
// measurement signal error (5); 0x20 no measurement signal (4); 0x40
// overflow (6); 0x80 velocity (7); otherwise OK. Never 8 or 9.
int32_t vex_status_of(int32_t v);
