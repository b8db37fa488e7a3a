// What a move sends and what it leaves in the axis table, shared by the
// backends: the user value through the axis's forward correction table,
// the counts of a value, and the raw position after the move started.
#pragma once

#include <cstdint>
#include <optional>

#include "motion/mc_info.h"

// The user value of a move as the controller takes it: mapped through the
// forward correction table when the axis has one (absolute: the target;
// relative: the mapped step from the current position). ERR_MC_RANGE for
// a value outside the table.
int32_t mc_corrected_move(McInfo* info, int32_t axis, double value, double* out);

// The counts of a move of `units` at `counts_per_unit`, rounded half away
// from zero; nothing when they do not fit 32 bits (or are not a number).
std::optional<int32_t> mc_move_counts(double units, double counts_per_unit);

// The raw position after a move of `counts` was started: the counts
// (absolute), or added to a known position (relative); not available when
// unknown or beyond 32 bits.
int32_t mc_raw_after_move(const McAxis& axis, int32_t counts);

// The counts a move of user value `value` on `axis` sends: through the
// correction table, then converted. ERR_MC_RANGE outside the table or
// beyond 32 bits, or the position read's error.
int32_t mc_move_target_counts(McInfo* info, int32_t axis, double value, int32_t* counts);

// A move of `counts` has started on the axis: it is moving, and its raw
// position is the one after the move.
void mc_move_started(McAxis& axis, int32_t counts);
