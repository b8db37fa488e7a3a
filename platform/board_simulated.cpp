// Boards simulated inside the process, found by their number.
#include <cerrno>

#include "platform/board_driver.h"

namespace plat {

std::shared_ptr<SimulatedBoard> SimulatedBoards::find(int32_t number) {
    std::lock_guard lock(mutex_);
    const auto it = boards_.find(number);
    return it != boards_.end() ? it->second : nullptr;
}

void SimulatedBoards::install(int32_t number, std::shared_ptr<SimulatedBoard> board) {
    std::lock_guard lock(mutex_);
    if (board) {
        boards_[number] = std::move(board);
    } else {
        boards_.erase(number);
    }
}

void SimulatedBoards::remove_all() {
    std::lock_guard lock(mutex_);
    boards_.clear();
}

// The token is the board number: a request reaches whichever model has the
// number now, and a removed board answers ENODEV instead of crashing.
int SimulatedBoards::open(int32_t number, intptr_t& token) {
    const std::shared_ptr<SimulatedBoard> board = find(number);
    if (!board) return ENOENT;
    if (const int error = board->on_open(); error != 0) return error;
    token = number;
    return 0;
}

int SimulatedBoards::close(intptr_t token) {
    const std::shared_ptr<SimulatedBoard> board = find(static_cast<int32_t>(token));
    return board ? board->on_close() : ENODEV;
}

int SimulatedBoards::request(intptr_t token, uint32_t control_code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) {
    const std::shared_ptr<SimulatedBoard> board = find(static_cast<int32_t>(token));
    return board ? board->control(control_code, block) : ENODEV;
}

}  // namespace plat
