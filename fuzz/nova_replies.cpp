// The serial motion controller's reply decoders over lines as a device
// could send them: the checksum test, the number fields of every reply
// layout, the six positions and the configuration line with its bounded
// name. A decoder either takes a whole line or leaves its outputs alone.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "motion/backends/nova_protocol.h"
#include "motion/mc_info.h"

namespace {

constexpr uint16_t kUntouched = 0xBEEF;

// The fields of `line` after `code` decoded as `N` numbers; decoded numbers
// print back to a line that decodes to them.
template <size_t N>
void check_numbers(std::string_view line, std::string_view code) {
    using namespace kelm::fuzz;
    std::array<uint16_t, N> values;
    values.fill(kUntouched);
    const bool ok = kelm::nova_decode_u16(line, code, values);
    if (!ok) {
        for (uint16_t v : values) expect(v == kUntouched, "a refused line writes nothing");
        return;
    }
    expect(kelm::nova_line_is(line, code), "a decoded line starts with its code");
    // The numbers printed again decode to themselves.
    std::string printed(code);
    for (uint16_t v : values) {
        printed += ' ';
        printed += std::to_string(v);
    }
    std::array<uint16_t, N> again{};
    expect(kelm::nova_decode_u16(printed, code, again) && again == values, "decoded numbers print back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const bool sum_ok = kelm::nova_checksum_ok(line);
    expect(!sum_ok || !line.empty(), "an empty line has no checksum");
    if (sum_ok) {
        const auto c = static_cast<uint8_t>(line.back());
        expect(c >= 0x40 && c <= 0x7F, "a checksum character lies in 0x40-0x7F");
    }
    const std::string_view text = sum_ok ? line.substr(0, line.size() - 1) : line;
    check_numbers<7>(text, "RS");
    check_numbers<7>(text, "RE");
    check_numbers<2>(text, "RR");
    check_numbers<2>(text, "FH");
    check_numbers<2>(text, "HS");
    check_numbers<2>(text, "GC");
    check_numbers<1>(text, "ZH");
    check_numbers<1>(text, "RF");

    std::array<int32_t, kelm::kNovaAxes> positions;
    positions.fill(7);
    if (!kelm::nova_decode_positions(text, positions)) {
        for (int32_t p : positions) expect(p == 7, "refused positions write nothing");
    }

    char name[MC_CONFIG_NAME_SIZE + 8];
    std::memset(name, 'z', sizeof name);
    uint16_t major = kUntouched;
    uint16_t minor = kUntouched;
    const bool config = kelm::nova_decode_config(text, std::span(name, MC_CONFIG_NAME_SIZE), major, minor);
    if (config) {
        expect(std::memchr(name, '\0', MC_CONFIG_NAME_SIZE) != nullptr, "the name ends within the record");
    } else {
        expect(major == kUntouched && minor == kUntouched && name[0] == 'z', "a refused line writes nothing");
    }
    for (size_t i = MC_CONFIG_NAME_SIZE; i < sizeof name; ++i) expect(name[i] == 'z', "nothing past the name");
    return 0;
}
