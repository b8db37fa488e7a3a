// The board's unsolicited output and command replies, pure over bytes: the
// characters 3 (reset) and 5 (emergency stop) change the controller state,
// and the drain reads waiting output in passes of at most 1024 characters
// until a pass reads nothing. The channel is a reader the caller gives, so
// the drain runs against the library or against bytes (fuzz/pmac_output).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace kelm {

// Characters of the board's unsolicited output.
inline constexpr char kPmacCharReset = 3;
inline constexpr char kPmacCharEstop = 5;
// Characters read at most in one pass of a drain.
inline constexpr int32_t kPmacDrainPass = 1024;

// The controller state (MC_STATE_...) after character `c`.
int32_t pmac_state_after(char c, int32_t state);

// The controller state after a command's reply (up to its NUL or its end).
int32_t pmac_scan_reply(std::span<const char> reply, int32_t state);

// Where a drain reads from.
class PmacOutputReader {
public:
    virtual ~PmacOutputReader() = default;
    // Whether output waits.
    virtual bool ready() = 0;
    // Reads one character; false when none came.
    virtual bool read_one(char* c) = 0;
};

// What a drain met.
struct PmacDrainResult {
    int32_t state = 0;       // the controller state after it
    int64_t read = 0;        // characters read
    int32_t passes = 0;      // passes that read something
    char lastEvent = 0;      // the last of 1, 2, 3, 4, 5 or 14 met; 0 none
    int32_t eventBelow2 = 0;  // the last event for a board below version 2
    int32_t eventFrom2 = 0;   // the last event for a board from version 2
};

// The event (MC_EVENT_..., 4, or 0 for none) character `c` of the
// unsolicited output means on a board of major version `major`: 1 position
// report, the function key 2 (below version 2) or 14 (from version 2),
// 3 reset, 4, 5 emergency stop.
int32_t pmac_event_of_char(char c, int32_t major);

// The last event the characters mean; 0 when none does.
int32_t pmac_decode_events(std::span<const char> bytes, int32_t major);

// Reads waiting output in passes of at most kPmacDrainPass characters until
// a pass reads nothing, starting from controller state `state`; calls
// `after_pass` after each pass that read something (the acknowledge).
PmacDrainResult pmac_drain(PmacOutputReader& reader, int32_t state, const std::function<void()>& after_pass);

}  // namespace kelm
