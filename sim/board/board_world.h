// The board's part in a virtual instrument's simulated world: it keeps the
// world's state file (sim/world/world_text.h) as the board is told, the
// light level last set (LLC_SET, or the level of LLC_MODE_SET to the manual
// mode) as a percentage of the board's light range, and the ramps started.
// A switch to an automatic mode leaves the light as it was: the board's own
// regulation to a grey level is not simulated. The file is
// written at once (100 % before any level is set) and again whenever either
// changes; the frame grabber simulator reads it at each grab.
//
// The board's light range, as the board takes the level: boards 1 and 7 a
// 16-bit brightness up to 4095 and 3685, boards 3 and 6 a byte that dims
// the light from 10 (all of it) to 159 (none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/board_simulator.h"

namespace kelm::sim {

class BoardWorld {
public:
    // Installs the watcher on `sim`'s board, which must outlive it.
    BoardWorld(BoardSimulator& sim, std::string statePath);
};

// The light a board of type `board` gives for `level`, the bytes it stores
// for its LLC, in percent (0 to 100); 100 for a board without a light range.
double board_light_percent(int32_t board, const std::vector<uint8_t>& level);

}  // namespace kelm::sim
