// A StepNet drive as the position readouts use it: status 0x2190 (16 bits;
// faulted when AND 0xA0), control 0x2194 (16 bits; a pulse of bit 2 clears
// the fault), position count 0x2240 (signed 32 bits, written to set it).
//
// Parameters (kelm_sim_preset "nodeNN.key" value):
//   fault_sticky   1: a fault reset leaves the fault standing (0)
// Counters: fault_resets (pulses of control bit 2, counted when the bit
// falls again).
#include "sim/can/can_sim_stepnet.h"

namespace can_sim {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kStatus = 0x2190;
constexpr uint16_t kControl = 0x2194;
constexpr uint16_t kPosition = 0x2240;
constexpr uint32_t kFaultBits = 0xA0;
constexpr uint32_t kResetBit = 1u << 2;

uint32_t on_stepnet_control(Node& n, const Bytes& v) {
    const bool bit2 = !v.empty() && (v[0] & kResetBit) != 0;
    const bool falling = !bit2 && n.param("control_bit2") != 0;
    n.params["control_bit2"] = bit2 ? 1 : 0;
    if (!falling) return 0;
    n.params["fault_resets"] = n.param("fault_resets") + 1;
    if (n.param("fault_sticky") == 0) n.set_value(kStatus, 0, n.value(kStatus, 0) & ~kFaultBits, 2);
    return 0;
}

}  // namespace

void stepnet(Node& n) {
    n.set_value(kStatus, 0, 0x0000, 2);
    n.set_value(kControl, 0, 0x0001, 2);  // enabled
    n.set_value(kPosition, 0, 0, 4);
    n.hooks[object_key(kControl, 0)].onWrite = on_stepnet_control;
}

}  // namespace can_sim
