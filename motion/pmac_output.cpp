#include "motion/pmac_output.h"

#include "motion/mc_info.h"

namespace kelm {

int32_t pmac_state_after(char c, int32_t state) {
    if (c == kPmacCharReset) return MC_STATE_RESET;
    if (c == kPmacCharEstop) return MC_STATE_ESTOP;
    return state;
}

int32_t pmac_scan_reply(std::span<const char> reply, int32_t state) {
    for (char c : reply) {
        if (c == '\0') break;
        state = pmac_state_after(c, state);
    }
    return state;
}

namespace {

bool is_event_char(char c) { return (c >= 1 && c <= 5) || c == 14; }

}  // namespace

PmacDrainResult pmac_drain(PmacOutputReader& reader, int32_t state, const std::function<void()>& after_pass) {
    PmacDrainResult result;
    result.state = state;
    for (;;) {
        int32_t count = 0;
        char c = 0;
        while (count < kPmacDrainPass && reader.ready() && reader.read_one(&c)) {
            ++count;
            result.state = pmac_state_after(c, result.state);
            if (is_event_char(c)) result.lastEvent = c;
        }
        if (count == 0) return result;
        result.read += count;
        ++result.passes;
        if (after_pass) after_pass();
    }
}

}  // namespace kelm
