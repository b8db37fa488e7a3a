#include "sim/board/board_llc.h"

namespace kelm::sim {

namespace {

// Boards 1 and 7 carry the level in two bytes, 3 and 6 in one.
bool wide_level(int32_t board) { return board == 1 || board == 7; }

std::vector<uint8_t> encode(int32_t board, uint16_t raw) {
    if (wide_level(board)) return {static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)};
    return {static_cast<uint8_t>(raw)};
}

}  // namespace

LlcScript::LlcScript(BoardSimulator& sim) : sim_(sim), state_(std::make_shared<State>()) {
    sim_.with_model([state = state_](BoardModel& m) {
        // A change stores the parameters as the board would and restarts
        // the settling. A mode change carries the level after the mode
        // byte, which the board takes as its level too.
        for (const char* change : {"LLC_SET", "LLC_MODE_SET"}) {
            const std::string name = change;
            m.on(change, [state, name](BoardState& s, const BoardRequest& r) {
                if (name == "LLC_SET") {
                    s.set_value("LLC", r.params);
                } else {
                    if (r.params.size() > 1) s.set_value("LLC", {r.params.begin() + 1, r.params.end()});
                    s.set_value("LLC_MODE", r.params);
                }
                state->pollsLeft = state->settlePolls;
                return BoardReply::ack();
            });
        }
        m.on("LLC_STABLE", [state](BoardState&, const BoardRequest&) {
            ++state->stablePolls;
            if (state->pollsLeft == kNeverSettles) return BoardReply::data({0});
            if (state->pollsLeft > 0) {
                --state->pollsLeft;
                return BoardReply::data({0});
            }
            return BoardReply::data({1});
        });
        m.on("LLC_READ", [state](BoardState& s, const BoardRequest&) {
            ++state->reads;
            if (!state->scripted) {
                std::vector<uint8_t> stored = s.values["LLC"];
                stored.resize(wide_level(s.board) ? 2 : 1);
                return BoardReply::data(stored);
            }
            if (!state->readings.empty()) {
                state->last = state->readings.front();
                state->readings.pop_front();
            }
            return BoardReply::data(encode(s.board, state->last));
        });
    });
}

// Every access to the state holds the board off, as its handlers run on
// the board's thread.
void LlcScript::set_settle_polls(uint32_t polls) {
    sim_.with_model([&](BoardModel&) { state_->settlePolls = polls; });
}

void LlcScript::push_readings(const std::vector<uint16_t>& raw) {
    sim_.with_model([&](BoardModel&) {
        state_->scripted = true;
        state_->readings.insert(state_->readings.end(), raw.begin(), raw.end());
    });
}

uint32_t LlcScript::stable_polls() {
    uint32_t n = 0;
    sim_.with_model([&](BoardModel&) { n = state_->stablePolls; });
    return n;
}

uint32_t LlcScript::reads() {
    uint32_t n = 0;
    sim_.with_model([&](BoardModel&) { n = state_->reads; });
    return n;
}

}  // namespace kelm::sim
