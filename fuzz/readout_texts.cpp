// The position readouts' texts: the Heidenhain and Metronics reply parsers
// and the CAN drive's node-ID and scale-factor parsers over any text. The
// input's first byte picks the parser; the rest is the text.
#include <cmath>
#include <string_view>

#include "fuzz_support.h"
#include "posinstr/drivers/pi_readout_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::optional<ChosenInput> in = split_choice(data, size);
    if (!in) return 0;
    const std::string_view text = in->text();
    // The choice byte is taken modulo 4, so 0, 4, 8 pick the Heidenhain parser and 3, 7, 11 fall
    // to the scale parser in the default branch.
    switch (in->choice % 4) {
        case 0: {
            // 1234.5 is a sentinel that the parser must not overwrite when it rejects the reply.
            double v = 1234.5;
            const bool read = heid_parse_reply(text, &v);
            expect(read || v == 1234.5, "a failed reply leaves the value");
            break;
        }
        case 1: {
            const MetronicsReply r = metronics_parse_reply(text);
            expect((r.scan == MetronicsScan::empty) == text.empty(), "empty only for no text");
            expect((r.badChar != 0) == (r.scan == MetronicsScan::nonAscii), "a bad character only when non-ASCII");
            expect(r.scan != MetronicsScan::nonAscii || r.badChar >= 0x80, "the bad character is above 0x7F");
            expect(r.scan == MetronicsScan::ok || r.value == 0.0, "a value only when read");
            break;
        }
        case 2: {
            // A valid node ID is never 0, so this starting value shows whether a rejected word
            // wrote anything.
            uint8_t node = 0;
            const StepnetWord w = stepnet_parse_node_id(text, &node);
            expect(w != StepnetWord::ok || (node >= 1 && node <= 127), "node IDs 1 to 127");
            expect(w == StepnetWord::ok || node == 0, "no node unless valid");
            break;
        }
        default: {
            // A valid scale is never 0.0, so this starting value shows whether a rejected word
            // wrote anything.
            double scale = 0.0;
            const StepnetWord w = stepnet_parse_scale(text, &scale);
            expect(w != StepnetWord::ok || (std::isfinite(scale) && scale != 0.0), "finite non-zero scale");
            expect(w == StepnetWord::ok || scale == 0.0, "no scale unless valid");
            break;
        }
    }
    return 0;
}
