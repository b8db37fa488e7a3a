/*
 * Interprets single characters of the board's output. Reset and emergency stop change the
 * controller state, and some characters map to events depending on the board version. pmac_drain
 * applies both rules to each character a reader yields, one bounded pass at a time.
 */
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
        // Bytes after the reply's NUL are not scanned.
        if (c == '\0') break;
        state = pmac_state_after(c, state);
    }
    return state;
}

namespace {

// Accepts both 2 and 14 whatever the version, so lastEvent records either function-key character.
bool is_event_char(char c) { return (c >= 1 && c <= 5) || c == 14; }

constexpr char kCharFkeyBelow2 = 2;
constexpr char kCharFkeyFrom2 = 14;
constexpr int32_t kEventFkey = 2;

}  // namespace

int32_t pmac_event_of_char(char c, int32_t major) {
    // Example: character 2 on major 1 gives event 2. On major 2 the same character matches neither
    // test and gives 0, while 14 gives 2.
    if (c == (major < 2 ? kCharFkeyBelow2 : kCharFkeyFrom2)) return kEventFkey;
    if (c == 1 || c == 3 || c == 4 || c == 5) return c;
    return 0;
}

int32_t pmac_decode_events(std::span<const char> bytes, int32_t major) {
    int32_t event = 0;
    for (char c : bytes) {
        // A later event overrides an earlier one; only the last survives.
        if (const int32_t e = pmac_event_of_char(c, major); e != 0) event = e;
    }
    return event;
}

PmacDrainResult pmac_drain(PmacOutputReader& reader, int32_t state, const std::function<void()>& after_pass) {
    PmacDrainResult result;
    result.state = state;
    for (;;) {
        int32_t count = 0;
        char c = 0;
        // A pass ends after 1024 characters, when nothing is ready, or when a read fails. The
        // outer loop ends only on a pass that reads nothing.
        while (count < kPmacDrainPass && reader.ready() && reader.read_one(&c)) {
            ++count;
            result.state = pmac_state_after(c, result.state);
            if (is_event_char(c)) result.lastEvent = c;
            // Both version rules are recorded, so the caller can pick the result that fits its
            // board's major version.
            if (const int32_t e = pmac_event_of_char(c, 1); e != 0) result.eventBelow2 = e;
            if (const int32_t e = pmac_event_of_char(c, 2); e != 0) result.eventFrom2 = e;
        }
        if (count == 0) return result;
        result.read += count;
        ++result.passes;
        if (after_pass) after_pass();
    }
}

}  // namespace kelm
