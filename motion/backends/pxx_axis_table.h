// The wrapper library's axis description as the axis table holds it: a pure
// function of what the library reports for one axis, with the conversions
// between the library's accelerations, velocities and positions (doubles)
// and the table's controller units. No library call happens here, so every
// value a library could report can be tried on its own (fuzz/pxx_axis_table).
#pragma once

#include <cstdint>
#include <optional>

#include "kelm/motion/mc_info.h"

namespace kelm {

// The velocity scale of every axis the wrapper library serves.
inline constexpr int16_t kPxxVelocityScale = 16;
// The motor number of an axis the library reports without a node.
inline constexpr int16_t kPxxNoNode = -1;

// What the library reported for one axis. Each value holds what its call
// left in it (the calls' results are not examined, as for the library's
// own configuration tools).
struct PxxAxisReport {
    bool labelRead = false;  // false: GetLabel_MWI failed
    char label = 0;
    int16_t nodeId = 0;
    double pitch = 0;
    int16_t homeType = 0;
    double travelZero = 0;
    double travelMin = 0;
    double travelMax = 0;
    double acceleration = 0;
    double velocity = 0;
};

// Fills axis `index` (0..7) of the table from a report. Without a label the
// axis gets its fallback label ('1' for axis 0, from "123456789abcdefghijk")
// and stays inactive; otherwise it becomes active with steps and microsteps
// 1, velocity scale 16, the controller values of the reported acceleration
// and velocity, and motor number node ID + 1 (kPxxNoNode for node -1).
void pxx_fill_axis(McAxis& axis, int32_t index, const PxxAxisReport& report);

// The acceleration field of a reported acceleration: 977000000 / (a x scale)
// + 0.5, clamped into 1..32767 before it becomes an integer; a quotient that
// is not a number takes the slow end, 32767.
int16_t pxx_accel_field(double reported, int16_t scale);
// The velocity field of a reported velocity: v x scale x 32768 / 8000000 +
// 0.5, clamped into 1..16383; not a number takes the slow end, 1.
int16_t pxx_velocity_field(double reported, int16_t scale);

// What set_accel and set_velocity send for a controller value.
double pxx_accel_to_library(int32_t value, int16_t scale);
double pxx_velocity_to_library(int32_t value, int16_t scale);

// A library position as counts: nothing for "no value" (the largest
// double), a value that is not finite, or one whose truncation does not fit
// 32 bits.
std::optional<int32_t> pxx_counts_of(double position);

// The counts of a move of `units` at `counts_per_unit`, rounded half away
// from zero; nothing when they do not fit 32 bits (or are not a number).
std::optional<int32_t> pxx_move_counts(double units, double counts_per_unit);

// A reported real for a float field: saturated at the largest float, so a
// huge report never converts out of range; NaN stays NaN.
float pxx_float_field(double reported);

}  // namespace kelm
