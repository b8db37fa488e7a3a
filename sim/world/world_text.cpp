#include "sim/world/world_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelm::sim {

namespace {

std::string_view trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Calls `take(key, value)` for each line that is not blank or a comment:
// the key is its first word, the value the rest of the line, trimmed.
template <class Take>
void each_line(std::string_view text, Take take) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line[0] == '#') continue;
        const std::size_t blank = line.find_first_of(" \t");
        if (blank == std::string_view::npos) continue;
        take(line.substr(0, blank), trim(line.substr(blank)));
    }
}

// The whole of `text` as a finite number within low..high.
bool number(std::string_view text, double low, double high, double& out) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < low || v > high)
        return false;
    out = v;
    return true;
}

}  // namespace

WorldSetup parse_world(std::string_view text) {
    WorldSetup w;
    each_line(text, [&w](std::string_view key, std::string_view value) {
        if (key == "state") w.statePath = std::string(value);
        // Beyond a few turns a step means nothing more, and stays finite in sums.
        if (key == "phase_step_degrees") number(value, -3600.0, 3600.0, w.phaseStepDegrees);
        if (key == "modulation") number(value, 0.0, 1.0, w.modulation);
    });
    return w;
}

WorldState parse_world_state(std::string_view text) {
    WorldState s;
    each_line(text, [&s](std::string_view key, std::string_view value) {
        if (key == "light_percent") number(value, 0.0, 100.0, s.lightPercent);
        if (key == "ramp_starts") {
            uint32_t n = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec == std::errc() && end == value.data() + value.size()) s.rampStarts = n;
        }
    });
    return s;
}

std::string world_state_text(const WorldState& state) {
    char text[96];
    std::snprintf(text, sizeof text, "light_percent %.2f\nramp_starts %u\n", state.lightPercent,
                  static_cast<unsigned>(state.rampStarts));
    return text;
}

std::string world_text(const WorldSetup& setup) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "phase_step_degrees %g\nmodulation %g\n", setup.phaseStepDegrees,
                  setup.modulation);
    return "state " + setup.statePath + "\n" + numbers;
}

}  // namespace kelm::sim
