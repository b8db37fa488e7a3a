// The function-key display's layout over any text: the layout writes the
// 80 positions and nothing beyond, an 80-character text comes back
// unchanged, and every other text leaves only its own characters and
// blanks on the display.
#include <array>
#include <string_view>

#include "fuzz_support.h"
#include "motion/pmac_label.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Guard bytes on both sides catch a write outside the display.
    std::array<char, kelm::kPmacLabelWidth + 2> buffer{};
    buffer.fill('\x7f');
    kelm::pmac_layout_label(text, std::span<char, kelm::kPmacLabelWidth>(buffer.data() + 1, kelm::kPmacLabelWidth));
    expect(buffer.front() == '\x7f' && buffer.back() == '\x7f', "nothing written outside the 80 positions");
    const std::string_view out(buffer.data() + 1, kelm::kPmacLabelWidth);
    if (text.size() == kelm::kPmacLabelWidth) {
        expect(out == text, "an 80-character text is sent unchanged");
        return 0;
    }
    for (char c : out) {
        expect(c == ' ' || text.find(c) != std::string_view::npos, "only the text's characters and blanks");
    }
    return 0;
}
