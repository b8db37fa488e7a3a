/*
 * Answers the PIFOC current commands from a State that the board-thread handlers and the test-side
 * accessors share through a shared pointer. Each handler either records the request's parameter
 * bytes, counts the request, or takes the next scripted reading and encodes it most significant
 * byte first.
 */
#include "sim/board/board_pifoc.h"

namespace kelm::sim {
namespace {

// Writes the low `bytes` bytes of value, most significant first: 0x01020304 with 2 bytes gives 03
// 04.
void put_be(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Moves the script's front into `last` and returns it. Once the script is empty, `last` is
// repeated; before any entry it is the default-constructed value, with status and counts 0.
template <typename T>
const T& next(std::deque<T>& script, T& last) {
    if (!script.empty()) {
        last = script.front();
        script.pop_front();
    }
    return last;
}

}  // namespace

PifocScript::PifocScript(BoardSimulator& sim) : sim_(sim), state_(std::make_shared<State>()) {
    sim_.with_model([state = state_](BoardModel& m) {
        m.on("PC_ADC_SET", [state](BoardState&, const BoardRequest& r) {
            state->adcSets.push_back(r.params);
            return BoardReply::ack();
        });
        m.on("RAMP_COMP_LOAD", [state](BoardState&, const BoardRequest& r) {
            state->compLoads.push_back(r.params);
            return BoardReply::ack();
        });
        m.on("PC_RAMP_DONE", [state](BoardState&, const BoardRequest&) {
            ++state->rampDones;
            return BoardReply::ack();
        });
        m.on("PC_ADC_READ", [state](BoardState&, const BoardRequest&) {
            ++state->adcReads;
            const PifocAdcReading& r = next(state->readings, state->lastReading);
            std::vector<uint8_t> bytes{r.status};
            put_be(bytes, static_cast<uint32_t>(r.count), 4);
            return BoardReply::data(std::move(bytes));
        });
        // Answer body after the echo: 1 status byte, two 2-byte words and five 4-byte values, 25
        // bytes in all.
        m.on("PC_READ", [state](BoardState&, const BoardRequest&) {
            const PifocScanCurrents& c = next(state->currents, state->lastCurrents);
            std::vector<uint8_t> bytes{c.status};
            for (uint16_t w : c.words) put_be(bytes, w, 2);
            for (int32_t v : {c.values[0], c.values[1], c.first, c.mid, c.last}) {
                put_be(bytes, static_cast<uint32_t>(v), 4);
            }
            return BoardReply::data(std::move(bytes));
        });
    });
}

// Every access to the state holds the board off, as its handlers run on
// the board's thread.
void PifocScript::push_reading(PifocAdcReading reading) {
    sim_.with_model([&](BoardModel&) { state_->readings.push_back(reading); });
}

void PifocScript::push_currents(PifocScanCurrents currents) {
    sim_.with_model([&](BoardModel&) { state_->currents.push_back(currents); });
}

template <typename T>
T PifocScript::read(T State::*member) {
    // Copies the member out inside with_model, so the caller gets a copy rather than a reference
    // into the shared state.
    T value{};
    sim_.with_model([&](BoardModel&) { value = (*state_).*member; });
    return value;
}

std::vector<std::vector<uint8_t>> PifocScript::adc_sets() { return read(&State::adcSets); }
std::vector<std::vector<uint8_t>> PifocScript::comp_loads() { return read(&State::compLoads); }
uint32_t PifocScript::adc_reads() { return read(&State::adcReads); }
uint32_t PifocScript::ramp_dones() { return read(&State::rampDones); }

}  // namespace kelm::sim
