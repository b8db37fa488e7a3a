// Decimal numbers in text, independent of the locale: an optional sign,
// digits with an optional point, and an optional exponent that has digits.
// Hexadecimal numbers and the words inf, infinity and nan are not numbers.
// Every library reader of real numbers converts decimal text here (the
// readers that take strtod's wider syntax through util/real_text.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace kelm {

// Converts the decimal number at the start of `text`; returns how many
// characters it took (0 when none form a number, `value` unchanged). An
// exponent without digits is not taken ("1e" takes the "1"). A magnitude
// too large for T gives ±infinity, one too small gives ±0; `out_of_range`
// (when given) tells which numbers were beyond T.
template <typename T>
size_t scan_decimal_as(std::string_view text, T& value, bool* out_of_range = nullptr);

// scan_decimal_as for single precision (defined in the library).
extern template size_t scan_decimal_as<float>(std::string_view, float&, bool*);
// scan_decimal_as for double precision (defined in the library).
extern template size_t scan_decimal_as<double>(std::string_view, double&, bool*);

// scan_decimal_as for a double, without the out-of-range report.
inline size_t scan_decimal(std::string_view text, double& value) { return scan_decimal_as(text, value); }

}  // namespace kelm
