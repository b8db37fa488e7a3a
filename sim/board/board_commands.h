// The simulated boards' own command tables and packet helpers, written from
// the board protocol: the simulator never takes the library's tables, so a
// wrong row on either side shows up in a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelm::sim {

struct BoardCommand {
    int32_t board = 0;
    uint8_t code = 0;
    std::string_view name;  // without the board prefix and "_CMD"; empty for board 6's code 0
    uint8_t request = 0;    // length byte of a request; 0: the board sends it only
    uint8_t answer = 0;     // length byte of a data answer; 0: acknowledged
};

// The command with `code` on `board`, or null.
const BoardCommand* board_command(int32_t board, uint8_t code);
// Every command of `board` (all boards when 0), in code order.
std::span<const BoardCommand> board_commands();

inline constexpr uint8_t kBoardAck = 0xFF;
inline constexpr uint8_t kBoardNak = 0xFE;
// I/O registers the board has.
inline constexpr uint16_t kBoardIoFirst = 4096;
inline constexpr uint16_t kBoardIoLast = 6143;

// Sum of the bytes modulo 256.
uint8_t board_sum(std::span<const uint8_t> bytes);
// [body size + 1][body][sum of body].
std::string board_frame(std::span<const uint8_t> body);

inline uint16_t board_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t board_u32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace kelm::sim
