// The interferometer board behind an instrument board of type 3, answering
// CORVEL_INIT and CORVEL_POS from a script: the init's status byte, and a
// sequence of readings (count and two status bytes) given out one per
// CORVEL_POS, the last one again once the script has run out. A board
// without a script keeps answering its stored values.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "sim/board/board_simulator.h"

namespace kelm::sim {

struct CorvelReading {
    uint32_t count = 0;
    uint8_t status[2] = {1, 0};  // first byte 0: not valid; second byte 1: error
};

class CorvelScript {
public:
    // Installs the script's handlers on `sim`'s board, which must outlive it.
    explicit CorvelScript(BoardSimulator& sim);

    void set_init_status(uint8_t status);
    // Appends readings to the script.
    void push(CorvelReading reading);
    // Counts of the two commands answered so far.
    uint32_t inits();
    uint32_t reads();

private:
    struct State {
        uint8_t initStatus = 0;
        std::deque<CorvelReading> readings;
        CorvelReading last;
        uint32_t inits = 0;
        uint32_t reads = 0;
    };
    BoardSimulator& sim_;
    std::shared_ptr<State> state_;  // shared with the handlers on the board's thread
};

}  // namespace kelm::sim
