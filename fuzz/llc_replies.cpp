// The light instrument's reply grammars over bytes as a device could send
// them. The input: the variant (byte 0 bit 0) and the command answered
// (byte 0 / 2 among "F", "H", "D", "S100", "X"), then the reply's bytes,
// also read as single lines and as a number.
#include <array>
#include <string_view>

#include "board5/kochab_reply.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"

namespace {

// Feeds every byte to a single-line reader and starts a fresh reader whenever a step is anything
// but more. After each byte the line must stay under the variant's room and hold no CR. Variant 1
// must also hold no LF and never return bad.
void check_lines(int32_t variant, std::string_view bytes) {
    using namespace kelm::fuzz;
    const size_t room = variant == kLlcVariant1 ? kLlcLineRoom1 : kLlcLineRoom2;
    LlcLine line(variant);
    for (const char c : bytes) {
        const LlcLine::Step step = line.feed(static_cast<uint8_t>(c));
        expect(line.text().size() < room, "a line keeps within its room");
        expect(line.text().find('\r') == std::string_view::npos, "a CR is never text");
        expect(variant == kLlcVariant2 || line.text().find('\n') == std::string_view::npos,
               "variant 1 keeps no LF in a line");
        expect(step != LlcLine::Step::bad || variant == kLlcVariant2, "only variant 2 refuses a line end");
        if (step != LlcLine::Step::more) line = LlcLine(variant);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::optional<ChosenInput> in = split_choice(data, size);
    if (!in) return 0;
    constexpr std::array<std::string_view, 5> commands{"F", "H", "D", "S100", "X"};
    const int32_t variant = (in->choice & 1) != 0 ? kLlcVariant2 : kLlcVariant1;
    // Bits above bit 0 pick the command modulo five. For example, choice 7 is variant 2 (bit 0
    // set), and 7 / 2 = 3 selects "S100".
    const std::string_view command = commands[in->choice / 2 % commands.size()];
    // The text view keeps NUL bytes, so they reach the reply and line readers as ordinary bytes.
    const std::string_view bytes = in->text();

    LlcReply reply(variant, command);
    size_t used = 0;
    // used counts the bytes up to and including the one on which feed reports done, so bytes[used
    // - 1] is that last byte.
    for (const char c : bytes) {
        ++used;
        if (reply.feed(static_cast<uint8_t>(c))) break;
    }
    if (reply.complete()) {
        const int32_t result = reply.result();
        expect(result_in(result, {ERR_LLC_INSTR_COMM}), "reply result", result);
        expect(!reply.has_value() || result == NO_ERROR, "a value only with success", result);
        expect(!reply.has_value() || command != "H" || variant == kLlcVariant1, "variant 2's H has no value");
        expect(result != NO_ERROR || variant == kLlcVariant2 || bytes[used - 1] == '\n',
               "variant 1 ends at a LF", result);
    }
    check_lines(variant, bytes);
    // The number is parsed from all of the bytes, not just those the reply consumed.
    const int32_t value = llc_atoi(bytes);
    expect(bytes.find_first_of("0123456789") != std::string_view::npos || value == 0, "no digits give 0", value);
    return 0;
}
