// Unwrapping a wrapped phase map, and its phase counts for a data file.
// Pure functions, for smooth maps without noise: neighbouring points differ
// by less than half a wave.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace measure {

/// Phase counts per wave (2 pi) in a data file.
inline constexpr double kCountsPerWave = 4096.0;

/**
 * The unwrapped phase of a `width` x `height` map of wrapped phases
 * (radians, row by row; NaN marks a point without data): each region of
 * points with data joined through their four neighbours is followed outward
 * from its point nearest the map's centre, every step adding the neighbour's
 * difference taken into (-pi, pi]. Points without data stay NaN; a region
 * keeps its seed's wrapped value, so regions may differ by whole waves.
 * Empty when the map does not hold `width` x `height` values.
 */
std::vector<double> unwrap_phase(std::span<const double> wrapped, int32_t width, int32_t height);

/// Phase counts (kCountsPerWave per 2 pi, rounded) of a phase map in
/// radians; `no_data` for NaN and for counts at or beyond `no_data` or
/// below the 32-bit range (the data file's marker of a point without data).
std::vector<int32_t> phase_counts(std::span<const double> radians, int32_t no_data);

}  // namespace measure
