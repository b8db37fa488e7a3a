// The servo amplifier of a closed-loop stage axis (nodes 16 to 24): the
// drive-profile objects the motion layer reads and writes, a fault that a
// rising edge of controlword bit 7 clears, and a target reached that can
// come after a number of statusword reads.
//
// Parameters (kelm_sim_preset "nodeNN.key" value):
//   fault_sticky   1: a fault reset leaves the fault standing (0)
//   target_reads   statusword reads that report the target not reached
//                  before bit 10 shows (none)
// Counters: fault_resets (rising edges of controlword bit 7).
//
// The following error (0x60F4) may be set longer than four bytes: a
// sequence of values, one per read, the last one staying.
#include "sim/can/can_sim_amplifier.h"

#include "sim/shlib/sim_countdown.h"

namespace can_sim {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kStatusRegister = 0x1002;
constexpr uint16_t kFollowingError = 0x60F4;
constexpr uint32_t kFaultReset = 1u << 7;
constexpr uint32_t kStatusFault = 1u << 3;
constexpr uint32_t kTargetReached = 1u << 10;
constexpr uint32_t kRegisterFault = 1u << 19;
constexpr size_t kValueBytes = 4;

void clear_bits(Node& n, uint16_t index, uint32_t bits, uint32_t size) {
    n.set_value(index, 0, n.value(index, 0) & ~bits, size);
}

uint32_t on_control(Node& n, const Bytes& v) {
    const bool bit7 = !v.empty() && (v[0] & kFaultReset) != 0;
    const bool rising = bit7 && n.param("control_bit7") == 0;
    n.params["control_bit7"] = bit7 ? 1 : 0;
    if (!rising) return 0;
    n.params["fault_resets"] = n.param("fault_resets") + 1;
    if (n.param("fault_sticky") == 0) {
        clear_bits(n, kStatusword, kStatusFault, 2);
        clear_bits(n, kStatusRegister, kRegisterFault, 4);
    }
    return 0;
}

uint32_t on_status(Node& n, Bytes& v) {
    const auto it = n.params.find("target_reads");
    if (it == n.params.end()) return 0;
    const uint32_t word = n.value(kStatusword, 0);
    if (kelm_sim::count_down(it->second) > 0) {
        n.set_value(kStatusword, 0, word & ~kTargetReached, 2);
    } else {
        n.set_value(kStatusword, 0, word | kTargetReached, 2);
        n.params.erase(it);
    }
    v = *n.object(kStatusword, 0);
    return 0;
}

// A sequence gives its first value; the next read drops it.
uint32_t on_following_error(Node& n, Bytes& v) {
    if (n.param("error_shown") != 0 && v.size() > kValueBytes) v.erase(v.begin(), v.begin() + kValueBytes);
    n.params["error_shown"] = v.size() > kValueBytes ? 1 : 0;
    return 0;
}

}  // namespace

void amplifier(Node& n) {
    n.set_value(0x1018, 2, 0x00020192, 4);       // identity: product
    n.set_value(kControlword, 0, 0x000F, 2);     // enabled, operating
    n.set_value(kStatusword, 0, 0x0437, 2);      // operation enabled, target reached
    n.set_value(kStatusRegister, 0, 0, 4);
    n.set_value(0x6063, 0, 0, 4);                // position actual value
    n.set_value(0x6067, 0, 10, 4);               // position window
    n.set_value(kFollowingError, 0, 0, 4);
    n.set_value(0x21D6, 0, 0, 2);                // external loop: bit 1 on
    n.hooks[object_key(kControlword, 0)].onWrite = on_control;
    n.hooks[object_key(kStatusword, 0)].onRead = on_status;
    n.hooks[object_key(kFollowingError, 0)].onRead = on_following_error;
}

}  // namespace can_sim
