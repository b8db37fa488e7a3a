// The board protocol's pure decoders: event packets and error bytes for
// every board type, and the packet frame around any body.
#include <array>
#include <span>

#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "seriallink/uz_board_error.h"
#include "seriallink/uz_event.h"
#include "seriallink/uz_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::span<const uint8_t> bytes(data, size);
    // The input is read in triples of board, first byte and second byte, and one or two trailing
    // bytes only reach the framing check. For 5 bytes only i = 0 runs, because 3 + 2 is not below
    // 5.
    for (size_t i = 0; i + 2 < size; i += 3) {
        // The cast through int8_t makes the board signed, so it runs from -15 to 15: 0xF1 is -15,
        // and -15 % 16 stays -15, while 0x80 (-128) gives 0.
        const int32_t board = static_cast<int8_t>(bytes[i]) % 16;
        // The event's outputs are not checked afterwards; only the decoding call itself is
        // exercised.
        int32_t kind = -1;
        int32_t value = -1;
        uz_decode_event(board, bytes[i + 1], bytes[i + 2], &kind, &value);
        const int32_t error = uz_board_error(bytes[i + 1], board, false);
        expect(known_result(error), "board error is a library code", error);
        expect((error == NO_ERROR) == (bytes[i + 1] == 0), "only byte 0 is no error", error);
        uz_board_error_text(bytes[i + 2], board);
    }
    // The largest accepted body, 126 bytes, fills 128 of these 130 bytes together with its count
    // byte and checksum.
    std::array<uint8_t, 130> packet{};
    const size_t framed = uz_frame(bytes, packet);
    if (size <= 126) {
        expect(framed == size + 2, "a body of up to 126 bytes is framed");
        expect(packet[0] == size + 1, "count byte is body + 1");
        // A body of n bytes sits at 1..n after the count byte at 0, which puts the checksum at
        // index n + 1.
        expect(packet[size + 1] == uz_checksum(bytes), "checksum closes the packet");
    } else {
        expect(framed == 0, "a longer body is refused");
    }
    return 0;
}
