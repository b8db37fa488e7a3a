// Length units of the position instruments: one table of factors by unit
// code, filled once from constants and read from any thread.
#pragma once

#include <cstdint>

/// @name Length unit codes
/// Codes 11 to 22 are length units (the factor is the number of such units
/// in one metre); 24 and 25 are the vacuum wavelengths of the two lasers in
/// metres; 23 is refused by every conversion; 26 carries a factor of its own.
///@{
inline constexpr int32_t PI_UNIT_ANGSTROM = 11;        ///< ångström
inline constexpr int32_t PI_UNIT_CENTIMETRE = 12;      ///< centimetre
inline constexpr int32_t PI_UNIT_FOOT = 13;            ///< foot
inline constexpr int32_t PI_UNIT_INCH = 14;            ///< inch
inline constexpr int32_t PI_UNIT_METRE = 15;           ///< metre
inline constexpr int32_t PI_UNIT_MICROINCH = 16;       ///< micro-inch
inline constexpr int32_t PI_UNIT_MICROMETRE = 17;      ///< micrometre
inline constexpr int32_t PI_UNIT_MICROMETRE_2 = 18;    ///< micrometre (second code)
inline constexpr int32_t PI_UNIT_MILLIMETRE = 19;      ///< millimetre
inline constexpr int32_t PI_UNIT_MIL = 20;             ///< mil (0.001 inch)
inline constexpr int32_t PI_UNIT_NANOINCH = 21;        ///< nano-inch
inline constexpr int32_t PI_UNIT_NANOMETRE = 22;       ///< nanometre
inline constexpr int32_t PI_UNIT_REFUSED = 23;         ///< refused by both conversions
inline constexpr int32_t PI_UNIT_WAVE_24 = 24;         ///< vacuum wavelength of laser code 24
inline constexpr int32_t PI_UNIT_WAVE_25 = 25;         ///< vacuum wavelength of laser code 25
inline constexpr int32_t PI_UNIT_26 = 26;              ///< a factor of 0.0005, no unit of length
///@}

/// First code of the unit table.
inline constexpr int32_t PI_UNIT_FIRST = 11;
/// Last code of the unit table.
inline constexpr int32_t PI_UNIT_LAST = 26;
/// Last code of the length units proper (11 to 22).
inline constexpr int32_t PI_UNIT_LAST_LENGTH = 22;

/// The factor of unit `code` (11 to 26); 0 for a code outside the table.
double pi_unit_factor(int32_t code);
