// Position instrument control: initialises and reads the position instrument
// named by a slot's posInstrType, keeps one position with a zero offset in
// the slot's posInstr state, and hands it out in a requested length unit.
//
// Threads: the state lives in the SystemInfo slot without a lock; call these
// from the one thread that works with the slot.
#pragma once

#include <cstdint>

#include "kelm/posinstr/pi_units.h"

struct SystemInfo;

/// @name Position instrument kinds (posInstrType)
///@{
inline constexpr int32_t PI_KIND_NONE = 0;              ///< no instrument
inline constexpr int32_t PI_KIND_CORVEL = 1;            ///< interferometer board read through the instrument board
inline constexpr int32_t PI_KIND_VEX = 2;               ///< interferometer board with overflow status
inline constexpr int32_t PI_KIND_HEID = 3;              ///< linear encoder over a serial link
inline constexpr int32_t PI_KIND_LCDMI = 4;             ///< LCDMI interferometer
inline constexpr int32_t PI_KIND_MICROLYNX = 5;         ///< no driver: refused
inline constexpr int32_t PI_KIND_ZENCODER = 6;          ///< the motion controller's Z axis encoder
inline constexpr int32_t PI_KIND_USDED2 = 7;            ///< encoder interface library
inline constexpr int32_t PI_KIND_VEX501 = 8;            ///< interferometer board, millimetres
inline constexpr int32_t PI_KIND_METRONICS = 9;         ///< readout over a serial link
inline constexpr int32_t PI_KIND_PXXVEX501 = 10;        ///< interferometer board behind the motion wrapper
inline constexpr int32_t PI_KIND_RENISHAW_STEPNET = 11; ///< encoder behind a CAN drive
inline constexpr int32_t PI_KIND_STEPNET = 12;          ///< CAN drive encoder
///@}

/// Number of kinds (0 to 12).
inline constexpr int32_t PI_KIND_COUNT = 13;

/// Opens (while posInstr.piHandle is closed) and initialises the device of
/// `info`'s kind and zeroes the position; the kinds zeroed at start (3, 6, 7,
/// 9) take their first reading as the zero offset. `flag` goes to the open
/// of kind 7, the init of kinds 8, 11 and 12 and both of kind 10.
/// @return NO_ERROR, ERR_NO_ACTIVE_DMI_FOR_INSTR (no record, kind 0 or 5, a
///         kind without a driver), or the failing step's error; every failure
///         is also reported as "pi_dmiCtrl_initDmi: <error name>".
int32_t pi_dmiCtrl_initDmi(SystemInfo* info, uint8_t flag);

/// Reads the device once and updates posInstr.piPosition (zero offset
/// applied). On failure the position is left as it was and the error is
/// also reported as "pi_dmiCtrl_readPos: <error name>".
int32_t pi_dmiCtrl_update(SystemInfo* info);

/// Initialises the instrument when it is not ready (without an extra read),
/// otherwise reads it, and stores the position converted into `unit` in
/// `*value`. `*value` is +∞ until a conversion succeeds.
/// @return ERR_NO_ACTIVE_DMI_FOR_INSTR without a record or with kind 0,
///         ERR_BAD_PARAM without `value`, else the result of the read.
int32_t pi_dmiCtrl_readPos(SystemInfo* info, int32_t unit, double* value);

/// The current posInstr.piPosition converted into `unit`: +∞ when the kind,
/// wave code or unit allows no conversion. Kinds 1 and 2 accept units 11 to
/// 26 except 23 (counts through the laser wavelength and the air index); the
/// millimetre kinds 3, 4 and 6 to 12 accept 11 to 22; kind 5 returns the
/// position unconverted.
double pi_dmiCtrl_toUnit(const SystemInfo* info, int32_t unit);
