// Decimal numbers in text, independent of the locale: an optional sign,
// digits with an optional point, and an optional exponent that has digits.
// Hexadecimal numbers and the words inf, infinity and nan are not numbers.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelm {

// Converts the decimal number at the start of `text`; returns how many
// characters it took (0 when none form a number, `value` unchanged). An
// exponent without digits is not taken ("1e" takes the "1"). A magnitude
// too large for a double gives ±infinity, one too small gives ±0.
size_t scan_decimal(std::string_view text, double& value);

}  // namespace kelm
