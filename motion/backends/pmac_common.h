// What the PMAC backend's functions share: the device behind a record's
// handle, the drain of the board's unsolicited output, and the failure line.
#pragma once

#include <cstdint>

#include "motion/mc_info.h"
#include "motion/pmac_bind.h"
#include "motion/pmac_output.h"

namespace kelm {

// The device number behind an open record's handle.
int32_t pmac_device(const McInfo* info);
// The handle of `device`.
intptr_t pmac_handle(int32_t device);
// The record's board version.
PmacVersion pmac_version(const McInfo* info);

// Drains the board's unsolicited output (characters 3 and 5 set the
// controller state; interrupt 8 is acknowledged after each pass that read
// something, where the device's version has it). Returns what it met.
PmacDrainResult pmac_drain_output(McInfo* info, const PmacFunctions& f);

// Prints "<name>() failed - <error name>" for a failure; returns `err`.
int32_t pmac_failed(const char* name, int32_t err);

// The backend kind's checks for a slot: the readiness check, then a valid
// axis (below 8, or 8 where `all_ok`) that is active with a motor
// (ERR_MC_INVALID_AXIS, ERR_MC_AXIS_INACTIVE).
int32_t pmac_axis_check(McInfo* info, int32_t axis, bool all_ok);
// Whether axis `axis` (0..7) is active with a motor number.
bool pmac_has_motor(const McInfo* info, int32_t axis);
// The motor bit of axis `axis` (bit m - 1), 0 without a motor.
uint32_t pmac_motor_bit(const McInfo* info, int32_t axis);
// Every motor's bit.
inline constexpr int32_t kPmacAllMotors = -1;
// The motor bits of `axis`: kPmacAllMotors for MC_ALL_AXES, else its bit.
int32_t pmac_motor_bits(const McInfo* info, int32_t axis);
// The time-out of every action, ms.
inline constexpr int32_t kPmacActionMs = 5000;

// Writes a long variable of one map.
using PmacPutLong = int32_t (*)(McInfo* info, int32_t id, int32_t value);
// An action over motor bits: P27 = 0, `bits` and `concerned` written
// through `put` to identifiers `bits_id` and `concerned_id`, `action` run
// with wait; a non-zero P27 after it gives `refused`.
int32_t pmac_motor_action(McInfo* info, PmacPutLong put, int32_t bits_id, int32_t bits, int32_t concerned_id,
                          int32_t concerned, int32_t action, int32_t refused);

}  // namespace kelm
