/*
 * Unwraps a wrapped phase map by a breadth-first flood fill from seeds ordered nearest the centre
 * first, then turns radians into rounded phase counts. Each region takes its starting value from
 * its first seed; later seeds already reached are skipped, so each point with data is set once.
 */
#include "phase_unwrap.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>

namespace measure {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// `d` taken into (-pi, pi] by whole waves.
double wrapped_difference(double d) { return d - kTwoPi * std::round(d / kTwoPi); }

// The points with data, nearest the centre first: the seeds of the regions.
std::vector<size_t> seeds_by_distance(std::span<const double> wrapped, int32_t width, int32_t height) {
    std::vector<size_t> seeds;
    for (size_t p = 0; p < wrapped.size(); ++p)
        if (!std::isnan(wrapped[p])) seeds.push_back(p);
    const auto distance = [&](size_t p) {
        // Coordinates are doubled so the centre falls on a whole number: width 4 gives dx of -3,
        // -1, 1 and 3 for columns 0 to 3.
        const int64_t dx = 2 * static_cast<int64_t>(p % static_cast<size_t>(width)) - (width - 1);
        const int64_t dy = 2 * static_cast<int64_t>(p / static_cast<size_t>(width)) - (height - 1);
        return dx * dx + dy * dy;
    };
    // The stable sort keeps ties in row order, so the same seeds are chosen on every run.
    std::stable_sort(seeds.begin(), seeds.end(), [&](size_t a, size_t b) { return distance(a) < distance(b); });
    return seeds;
}

}  // namespace

std::vector<double> unwrap_phase(std::span<const double> wrapped, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 ||
        wrapped.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return {};
    }
    const size_t w = static_cast<size_t>(width);
    std::vector<double> out(wrapped.size(), std::numeric_limits<double>::quiet_NaN());
    std::deque<size_t> front;
    for (const size_t seed : seeds_by_distance(wrapped, width, height)) {
        if (!std::isnan(out[seed])) continue;  // reached from an earlier seed
        out[seed] = wrapped[seed];
        front.push_back(seed);
        while (!front.empty()) {
            const size_t p = front.front();
            front.pop_front();
            const size_t column = p % w;
            // At an edge a missing neighbour becomes p itself, which the check below skips.
            const size_t neighbours[4] = {column > 0 ? p - 1 : p, column + 1 < w ? p + 1 : p, p >= w ? p - w : p,
                                          p + w < wrapped.size() ? p + w : p};
            for (const size_t n : neighbours) {
                if (n == p || std::isnan(wrapped[n]) || !std::isnan(out[n])) continue;
                // E.g. wrapped 3.0 at p and -3.0 at n: the difference -6.0 plus one wave gives
                // 0.283, so out[n] is out[p] + 0.283.
                out[n] = out[p] + wrapped_difference(wrapped[n] - wrapped[p]);
                front.push_back(n);
            }
        }
    }
    return out;
}

std::vector<int32_t> phase_counts(std::span<const double> radians, int32_t no_data) {
    std::vector<int32_t> counts(radians.size(), no_data);
    for (size_t p = 0; p < radians.size(); ++p) {
        // Pi radians becomes 2048 counts, half a wave.
        const double value = std::round(radians[p] * kCountsPerWave / kTwoPi);
        // NaN fails both comparisons; so does anything beyond 32 bits.
        if (value >= -2147483648.0 && value < static_cast<double>(no_data)) counts[p] = static_cast<int32_t>(value);
    }
    return counts;
}

}  // namespace measure
