/*
 * Replaces the board's CORVEL_INIT and CORVEL_POS handlers with ones that read a State shared by
 * shared_ptr. The test side changes that State, and reads it, only inside with_model, since the
 * handlers run on the board's thread.
 */
#include "sim/board/board_corvel.h"

namespace kelm::sim {

CorvelScript::CorvelScript(BoardSimulator& sim) : sim_(sim), state_(std::make_shared<State>()) {
    // Each handler holds its own copy of the shared_ptr, so the State lives as long as the
    // handlers do, even after the script object is gone.
    sim_.with_model([state = state_](BoardModel& m) {
        m.on("CORVEL_INIT", [state](BoardState&, const BoardRequest&) {
            ++state->inits;
            return BoardReply::data({state->initStatus});
        });
        m.on("CORVEL_POS", [state](BoardState&, const BoardRequest&) {
            ++state->reads;
            // Once the queue is empty, `last` is repeated; before any push it is the default
            // reading, with count 0 and status {1, 0}.
            if (!state->readings.empty()) {
                state->last = state->readings.front();
                state->readings.pop_front();
            }
            const CorvelReading& r = state->last;
            // The count big-endian, then the two status bytes.
            return BoardReply::data({static_cast<uint8_t>(r.count >> 24), static_cast<uint8_t>(r.count >> 16),
                                     static_cast<uint8_t>(r.count >> 8), static_cast<uint8_t>(r.count),
                                     r.status[0], r.status[1]});
        });
    });
}

// Every access to the state holds the board off, as its handlers run on
// the board's thread.
void CorvelScript::set_init_status(uint8_t status) {
    sim_.with_model([&](BoardModel&) { state_->initStatus = status; });
}

void CorvelScript::push(CorvelReading reading) {
    sim_.with_model([&](BoardModel&) { state_->readings.push_back(reading); });
}

// Copies the count out under with_model rather than reading it directly, because the board thread
// may be changing it.
uint32_t CorvelScript::inits() {
    uint32_t n = 0;
    sim_.with_model([&](BoardModel&) { n = state_->inits; });
    return n;
}

uint32_t CorvelScript::reads() {
    uint32_t n = 0;
    sim_.with_model([&](BoardModel&) { n = state_->reads; });
    return n;
}

}  // namespace kelm::sim
