// The light-level controller of a board of type 1, 3, 6 or 7, beyond the
// stored level: LLC_STABLE reports settled only after a number of polls
// since the last level or mode change (or never), and LLC_READ can answer a
// scripted sequence of levels, as a drifting light does, the last one again
// once the script has run out. Without a script LLC_READ answers the level
// last set, as the board stores it: by LLC_SET, or the level that follows
// the mode byte in LLC_MODE_SET.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sim/board/board_simulator.h"

namespace kelm::sim {

class LlcScript {
public:
    // Installs the handlers on `sim`'s board, which must outlive it.
    explicit LlcScript(BoardSimulator& sim);

    // LLC_STABLE answers 0 this often after each change, then 1
    // (kNeverSettles: always 0).
    void set_settle_polls(uint32_t polls);
    // Appends readings (the board's raw values, as the board encodes them:
    // one byte on boards 3 and 6, 16 bits on boards 1 and 7).
    void push_readings(const std::vector<uint16_t>& raw);
    // Counts of the two queries answered so far.
    uint32_t stable_polls();
    uint32_t reads();

private:
    struct State {
        uint32_t settlePolls = 0;
        uint32_t pollsLeft = 0;
        std::deque<uint16_t> readings;
        bool scripted = false;
        uint16_t last = 0;
        uint32_t stablePolls = 0;
        uint32_t reads = 0;
    };
    BoardSimulator& sim_;
    std::shared_ptr<State> state_;  // shared with the handlers on the board's thread
};

}  // namespace kelm::sim
