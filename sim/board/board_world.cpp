#include "sim/board/board_world.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "sim/world/world_state_file.h"

namespace kelm::sim {

namespace {

// Boards 1 and 7: brightness counts up to their top; 3 and 6: a byte that
// dims the light across their range.
struct LightRange {
    bool brightness = false;
    double low = 0;
    double high = 0;
};

std::optional<LightRange> light_range(int32_t board) {
    switch (board) {
        case 1: return LightRange{true, 0, 4095};
        case 7: return LightRange{true, 0, 3685};
        case 3:
        case 6: return LightRange{false, 10, 159};
        default: return std::nullopt;
    }
}

// What the watcher last wrote, kept across requests; lives with the board's handlers.
struct Written {
    std::string path;
    std::optional<WorldState> last;
};

// In an automatic mode (LLC_MODE_SET's mode byte not 0) the byte after the
// mode is the grey level the board regulates to, not a light level: the
// light stays where the last manual level put it, as the board's own
// regulation is not simulated.
bool automatic_mode(const BoardState& s) {
    const auto it = s.values.find("LLC_MODE");
    return it != s.values.end() && !it->second.empty() && it->second[0] != 0;
}

WorldState state_of(const BoardState& s, const std::optional<WorldState>& last) {
    WorldState w;
    if (last) w.lightPercent = last->lightPercent;
    if (auto it = s.values.find("LLC"); it != s.values.end() && !automatic_mode(s))
        w.lightPercent = board_light_percent(s.board, it->second);
    w.rampStarts = s.rampStarts;
    return w;
}

void write_if_changed(Written& written, const WorldState& now) {
    if (written.last && written.last->lightPercent == now.lightPercent && written.last->rampStarts == now.rampStarts)
        return;
    if (!write_world_state(written.path, now)) {
        std::fprintf(stderr, "kelm-sim-device: cannot write %s\n", written.path.c_str());
        return;  // tried again at the next request
    }
    written.last = now;
}

}  // namespace

double board_light_percent(int32_t board, const std::vector<uint8_t>& level) {
    const auto range = light_range(board);
    if (!range || level.empty()) return 100.0;
    double p = 0;
    if (range->brightness) {
        const double raw = level.size() >= 2 ? level[0] * 256.0 + level[1] : level[0] * 256.0;
        p = 100.0 * (raw - range->low) / (range->high - range->low);
    } else {
        p = 100.0 * (range->high - level[0]) / (range->high - range->low);
    }
    return std::clamp(p, 0.0, 100.0);
}

BoardWorld::BoardWorld(BoardSimulator& sim, std::string statePath) {
    sim.with_model([&](BoardModel& m) {
        auto written = std::make_shared<Written>(Written{std::move(statePath), std::nullopt});
        write_if_changed(*written, state_of(m.state(), written->last));
        m.after_each_request([written](const BoardState& s) { write_if_changed(*written, state_of(s, written->last)); });
    });
}

}  // namespace kelm::sim
