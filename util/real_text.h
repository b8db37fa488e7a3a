// Reading real numbers from text the same way whatever the host program's
// locale: strtod and strtof follow LC_NUMERIC, so under a comma-decimal
// locale they would read "0.5" as 0. These take strtod's syntax (leading
// blanks, a sign, decimal or 0x hexadecimal digits with an exponent, inf,
// infinity, nan) with '.' as the decimal point always; decimal numbers go
// through the one decimal converter of util/decimal.h. Readers that take
// strtod's syntax use these; the scanners take decimal numbers only.
#pragma once

namespace kelm {

// Like std::strtod: `*end` (when given) is set past the number, or to
// `text` when there is none; a value beyond the type's range gives
// ±HUGE_VAL (or 0 for one too small) and sets errno to ERANGE.
double text_to_double(const char* text, char** end);
float text_to_float(const char* text, char** end);

}  // namespace kelm
