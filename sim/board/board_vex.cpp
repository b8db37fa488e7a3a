// Board 7's displacement interferometer laser: locked (stable) unless a test
// says otherwise, and a measurement error (an interrupted beam) latched until
// the board resets the interferometer.
#include "sim/board/board_model.h"

namespace kelm::sim {

void install_vex_handlers(BoardModel& m) {
    BoardState& s = m.state();
    s.set_value("READ_VEX_LOCKEDP", {1});
    s.set_value("READ_VEX_MEASERR", {0});
    m.on("RESET_VEX", [](BoardState& state, const BoardRequest&) {
        state.set_value("READ_VEX_MEASERR", {0});
        return BoardReply::ack();
    });
}

}  // namespace kelm::sim
