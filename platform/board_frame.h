// The frame of a board served by another process over a socket: a request
// is the device-control code and the 12-byte block sent, an answer the
// status (0 or a system error number) and the 12-byte block back. Both are
// 16 bytes, the word first and little-endian, so the two processes agree
// whatever machine they run on. Pure: no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kelm/platform/board_driver.h"

namespace plat {

// The size of every request and answer.
inline constexpr std::size_t BOARD_FRAME_SIZE = 4 + BOARD_BLOCK_SIZE;
// One request or answer as it travels.
using BoardFrame = std::array<uint8_t, BOARD_FRAME_SIZE>;

// The frame of `word` (a control code or a status) and `block`.
BoardFrame board_frame_encode(uint32_t word, std::span<const uint8_t, BOARD_BLOCK_SIZE> block);
// The word and the block of `frame`; false, leaving both alone, for bytes
// that are not one frame (another size).
bool board_frame_decode(std::span<const uint8_t> frame, uint32_t& word, std::span<uint8_t, BOARD_BLOCK_SIZE> block);
// The system error number an answer's status stands for: 0, the status
// when it is an error number (1 to 4095), else EIO (a peer that answers
// nonsense has failed).
int board_answer_error(uint32_t status);

}  // namespace plat
