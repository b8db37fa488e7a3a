// The PMAC board's unsolicited output and command replies over any bytes.
// The input: the controller state to start from (byte 0 modulo 3), then
// the board's output, drained through a reader that serves it one
// character at a time and reports nothing more once it is used up; the
// same bytes are scanned as a command's reply.
#include <span>

#include "fuzz_support.h"
#include "pmac_bytes_reader.h"
#include "motion/mc_info.h"
#include "motion/pmac_output.h"

namespace {

// The state the characters 3 and 5 leave, as the board's protocol says.
int32_t expected_state(std::span<const uint8_t> bytes, int32_t state, bool stop_at_nul) {
    for (uint8_t b : bytes) {
        if (stop_at_nul && b == 0) break;
        if (b == 3) state = MC_STATE_RESET;
        if (b == 5) state = MC_STATE_ESTOP;
    }
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::optional<ChosenInput> in = split_choice(data, size);
    if (!in) return 0;
    const int32_t start = in->choice % 3;
    const std::span<const uint8_t> output = in->bytes;

    kelm::fuzz::PmacBytesReader reader(output);
    int32_t acknowledged = 0;
    const kelm::PmacDrainResult r = kelm::pmac_drain(reader, start, [&] { ++acknowledged; });
    const auto n = static_cast<int64_t>(output.size());
    expect(r.read == n, "every waiting character is read", static_cast<int32_t>(r.read));
    expect(r.passes == (n + kelm::kPmacDrainPass - 1) / kelm::kPmacDrainPass, "passes of 1024 at most", r.passes);
    expect(acknowledged == r.passes, "one acknowledge per pass that read something", acknowledged);
    expect(r.state == expected_state(output, start, false), "state from the characters 3 and 5", r.state);

    const int32_t scanned = kelm::pmac_scan_reply(in->chars(), start);
    expect(scanned == expected_state(output, start, true), "a reply is scanned up to its end", scanned);
    return 0;
}
