/*
 * Wraps a BoardModel in a serial device and gives tests ways to reach it. Every access runs its
 * callback through serial_.with_model, on the typed model pointer. The fault setters only change
 * the model's BoardFaults.
 */
#include "sim/board/board_simulator.h"

#include <memory>

namespace kelm::sim {

namespace {

// Hands ownership of the new model to the caller while recording a plain pointer to it in model_,
// so later calls reach the BoardModel without a cast.
std::unique_ptr<BoardModel> make_model(int32_t board, BoardModel*& model) {
    auto m = std::make_unique<BoardModel>(board);
    model = m.get();
    return m;
}

}  // namespace

BoardSimulator::BoardSimulator(int32_t board) : board_(board), model_(nullptr), serial_(make_model(board, model_)) {}

void BoardSimulator::with_model(const std::function<void(BoardModel&)>& f) {
    serial_.with_model([&](DeviceModel&) { f(*model_); });
}

void BoardSimulator::with_state(const std::function<void(BoardState&)>& f) {
    with_model([&](BoardModel& m) { f(m.state()); });
}

std::vector<BoardRequest> BoardSimulator::requests() {
    std::vector<BoardRequest> out;
    with_model([&](BoardModel& m) { out = m.requests(); });
    return out;
}

// Counts every logged request, invalid ones included, since the last clear_requests. The count is
// re-read inside with_model each time the condition is checked.
bool BoardSimulator::wait_requests(std::size_t count, uint32_t timeout_ms) {
    return serial_.wait_until(
        [&] {
            std::size_t have = 0;
            with_model([&](BoardModel& m) { have = m.requests().size(); });
            return have >= count;
        },
        timeout_ms);
}

void BoardSimulator::clear_requests() {
    with_model([](BoardModel& m) { m.clear_requests(); });
}

// This and the other fault setters replace the pending count rather than adding to it.
void BoardSimulator::nak_next(uint32_t count) {
    with_model([&](BoardModel& m) { m.faults().nak = count; });
}

void BoardSimulator::bad_checksum_next(uint32_t count) {
    with_model([&](BoardModel& m) { m.faults().badChecksum = count; });
}

void BoardSimulator::wrong_echo_next(uint32_t count) {
    with_model([&](BoardModel& m) { m.faults().wrongEcho = count; });
}

void BoardSimulator::bad_length_next(uint32_t count, uint8_t lengthByte) {
    with_model([&](BoardModel& m) {
        m.faults().badLength = count;
        m.faults().badLengthByte = lengthByte;
    });
}

void BoardSimulator::events_before_next_answer(std::vector<BoardEvent> events) {
    with_model([&](BoardModel& m) { m.faults().eventsBeforeAnswer = std::move(events); });
}

void BoardSimulator::send_event(BoardEvent event) { serial_.send_unsolicited(BoardModel::event_packet(event)); }

}  // namespace kelm::sim
