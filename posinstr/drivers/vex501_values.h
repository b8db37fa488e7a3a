// The two-channel board's counts as millimetres (kinds 8 and 10), as pure
// functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A signed 32-bit count in millimetres at refractive index `index`, in the
// board's order of operations: w = 6.32992e-7 / index, then
// 2.0 * w * count / 512.0 * 1000.0.
double vex501_count_to_mm(int32_t count, double index);

// Converts the first `delivered` capture counts into `values`, never more
// than either span holds; returns the number converted.
std::size_t vex501_capture_to_mm(std::span<const int32_t> counts, std::size_t delivered, double index,
                                 std::span<double> values);
