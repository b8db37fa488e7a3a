// The CAN bridge simulator's set-up file (KELM_CAN_SCENARIO): any text is
// read or refused with a message; what is read, written back line by line,
// reads again as the same statements.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "sim/can/can_sim_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto statements = can_sim::parse_can_setup(text, error);
    expect(statements.has_value() == error.empty(), "a message exactly when the set-up is refused");
    if (!statements) {
        expect(error.starts_with("line "), "the message names the line");
        return 0;
    }
    std::string written;
    int previous = 0;
    for (const can_sim::SetupStatement& s : *statements) {
        expect(s.line > previous, "statements in the order of their lines", s.line);
        previous = s.line;
        written += can_sim::setup_line(s.action) + '\n';
    }
    const auto again = can_sim::parse_can_setup(written, error);
    expect(again.has_value() && again->size() == statements->size(), "the set-up written back reads again");
    for (size_t i = 0; i < statements->size(); ++i)
        expect((*again)[i].action == (*statements)[i].action, "each statement reads back the same",
               static_cast<int32_t>(i));
    return 0;
}
