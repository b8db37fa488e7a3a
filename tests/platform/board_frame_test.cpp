// The frame of boards served over sockets: its bytes on the wire, a round
// trip, other sizes refused, and the statuses an answer may carry.
#include "platform/board_frame.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

using plat::BOARD_BLOCK_SIZE;
using plat::BOARD_FRAME_SIZE;

// The frame is the 32-bit word in little-endian order followed by the block, 16 bytes in all.
// 0x9C4A2800 becomes 00 28 4A 9C, then A0 to AB. Decoding returns both parts.
TEST(BoardFrame, WordLittleEndianFirstThenTheBlock) {
    std::array<uint8_t, BOARD_BLOCK_SIZE> block{};
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0xA0 + i);
    const plat::BoardFrame frame = plat::board_frame_encode(0x9C4A2800u, block);
    const plat::BoardFrame expected = {0x00, 0x28, 0x4A, 0x9C, 0xA0, 0xA1, 0xA2, 0xA3,
                                       0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB};
    EXPECT_EQ(frame, expected);

    uint32_t word = 0;
    std::array<uint8_t, BOARD_BLOCK_SIZE> back{};
    ASSERT_TRUE(plat::board_frame_decode(frame, word, back));
    EXPECT_EQ(word, 0x9C4A2800u);
    EXPECT_EQ(back, block);
}

// Sizes 0, one short and one long are refused, and neither output is written: word stays 7 and
// block[0] stays 1.
TEST(BoardFrame, OtherSizesAreNoFrame) {
    for (const std::size_t size : {std::size_t{0}, BOARD_FRAME_SIZE - 1, BOARD_FRAME_SIZE + 1}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes(size, 0x5A);
        uint32_t word = 7;
        std::array<uint8_t, BOARD_BLOCK_SIZE> block{};
        block.fill(1);
        EXPECT_FALSE(plat::board_frame_decode(bytes, word, block));
        EXPECT_EQ(word, 7u) << "left alone";
        EXPECT_EQ(block[0], 1);
    }
}

// Statuses up to 4095 pass through as the same error number, while 4096 and above, including
// 0xFFFFFFFF, become EIO.
TEST(BoardFrame, AnswerStatusesAsSystemErrors) {
    const struct {
        uint32_t status;
        int error;
    } cases[] = {{0, 0}, {EBUSY, EBUSY}, {ENODEV, ENODEV}, {4095, 4095}, {4096, EIO}, {0xFFFFFFFFu, EIO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(plat::board_answer_error(c.status), c.error);
    }
}

}  // namespace
