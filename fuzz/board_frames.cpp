// The frame of boards served over sockets, cut from any bytes: a frame of
// the right size decodes and encodes back to itself, any other size is no
// frame, and every answer's status is 0 or a system error number.
#include <algorithm>
#include <array>
#include <span>

#include "fuzz_support.h"
#include "platform/board_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::span<const uint8_t> bytes(data, size);
    uint32_t word = 0;
    std::array<uint8_t, plat::BOARD_BLOCK_SIZE> block{};
    const bool whole = plat::board_frame_decode(bytes, word, block);
    expect(whole == (size == plat::BOARD_FRAME_SIZE), "only 16 bytes are a frame");
    for (size_t at = 0; at + plat::BOARD_FRAME_SIZE <= size; at += plat::BOARD_FRAME_SIZE) {
        const auto frame = bytes.subspan(at, plat::BOARD_FRAME_SIZE);
        expect(plat::board_frame_decode(frame, word, block), "a frame decodes");
        const plat::BoardFrame again = plat::board_frame_encode(word, block);
        expect(std::equal(again.begin(), again.end(), frame.begin()), "a frame encodes back to itself");
        const int error = plat::board_answer_error(word);
        expect(error >= 0 && error <= 4095, "a status is a system error number", error);
        expect((error == 0) == (word == 0), "only status 0 is success", error);
    }
    return 0;
}
