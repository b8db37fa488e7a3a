/*
 * Builds the board command table from the list file and offers lookup by board and code, plus the
 * checksum and framing of board packets.
 */
#include "sim/board/board_commands.h"

namespace kelm::sim {

namespace {

// Each BOARD_CMD row of the included list expands to one aggregate initializer, in the list's
// order.
constexpr BoardCommand k_commands[] = {
#define BOARD_CMD(board, code, name, request, answer) {board, code, name, request, answer},
#include "sim/board/board_command_list.inc"
#undef BOARD_CMD
};

}  // namespace

std::span<const BoardCommand> board_commands() { return k_commands; }

// A linear scan that returns the first row matching both board and code.
const BoardCommand* board_command(int32_t board, uint8_t code) {
    for (const BoardCommand& c : k_commands) {
        if (c.board == board && c.code == code) return &c;
    }
    return nullptr;
}

uint8_t board_sum(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    return static_cast<uint8_t>(sum & 0xFFu);
}

std::string board_frame(std::span<const uint8_t> body) {
    std::string out;
    // The body {1, 2} is framed as bytes 3, 1, 2, 3: the length byte, the body, then the sum.
    out.push_back(static_cast<char>(body.size() + 1));
    out.append(reinterpret_cast<const char*>(body.data()), body.size());
    out.push_back(static_cast<char>(board_sum(body)));
    return out;
}

}  // namespace kelm::sim
