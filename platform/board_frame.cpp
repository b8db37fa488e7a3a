/*
 * Packs and unpacks the 16-byte frames exchanged with a board's serving process: a 4-byte word,
 * least significant byte first, then the 12-byte block. Decoding refuses any other length.
 */
#include "platform/board_frame.h"

#include <algorithm>
#include <cerrno>

namespace plat {

namespace {

// The highest system error number (Linux keeps them below 4096).
constexpr uint32_t k_last_error = 4095;

}  // namespace

BoardFrame board_frame_encode(uint32_t word, std::span<const uint8_t, BOARD_BLOCK_SIZE> block) {
    BoardFrame frame{};
    // Shifting by 8*i puts the low byte first; word 0x01020304 becomes bytes 04 03 02 01.
    for (std::size_t i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(word >> (8 * i));
    std::copy(block.begin(), block.end(), frame.begin() + 4);
    return frame;
}

bool board_frame_decode(std::span<const uint8_t> frame, uint32_t& word, std::span<uint8_t, BOARD_BLOCK_SIZE> block) {
    if (frame.size() != BOARD_FRAME_SIZE) return false;
    word = 0;
    for (std::size_t i = 0; i < 4; ++i) word |= static_cast<uint32_t>(frame[i]) << (8 * i);
    std::copy(frame.begin() + 4, frame.end(), block.begin());
    return true;
}

int board_answer_error(uint32_t status) {
    // Statuses 0 to 4095 pass unchanged; 4096 and above become EIO.
    if (status <= k_last_error) return static_cast<int>(status);
    return EIO;
}

}  // namespace plat
