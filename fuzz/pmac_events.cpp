// The board's event characters over any bytes: the decoded event is the
// event of the last event character for the board's version, and the
// drain's two per-version events agree with it.
#include <span>

#include "fuzz_support.h"
#include "pmac_bytes_reader.h"
#include "motion/mc_info.h"
#include "motion/pmac_output.h"

namespace {

// The event of one character as the board's protocol says.
int32_t expected_event(uint8_t c, int32_t major) {
    if (c == (major < 2 ? 2 : 14)) return 2;
    return c == 1 || c == 3 || c == 4 || c == 5 ? c : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::optional<ChosenInput> in = split_choice(data, size);
    if (!in) return 0;
    const int32_t major = in->choice % 4;
    const std::span<const char> bytes = in->chars();
    const int32_t event = kelm::pmac_decode_events(bytes, major);
    int32_t last = 0;
    for (auto it = bytes.rbegin(); it != bytes.rend() && last == 0; ++it) {
        last = expected_event(static_cast<uint8_t>(*it), major);
    }
    expect(event == last, "the last event character wins", event);
    expect(event >= 0 && event <= 5, "an event of 0 to 5", event);
    PmacBytesReader reader(in->bytes);
    const kelm::PmacDrainResult r = kelm::pmac_drain(reader, MC_STATE_READY, {});
    expect((major < 2 ? r.eventBelow2 : r.eventFrom2) == event, "the drain decodes the same event", event);
    return 0;
}
