// The bridge's reset and its status check: the bridge status byte, then the
// fault byte of the selected PZT node, each tested in a fixed order.
#include <cstdint>

#include "calibration/system_info.h"
#include "can/can_bridge.h"
#include "can/can_dll.h"
#include "can/can_node_ops.h"
#include "can/can_sdo_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "util/vendor_binding.h"

namespace {

struct FaultTest {
    uint8_t bit;
    bool faultWhenSet;  // false: the fault is the bit being clear
    const char* message;
};

// clang-format off
constexpr FaultTest kBridgeFaults[] = {
    {0x08, false, "Bridge Status: External 12V power fault\n"},
    {0x04, true,  "Bridge Status: -12V power trip\n"},
    {0x02, true,  "Bridge Status: +12V power trip\n"},
};
constexpr FaultTest kPztFaults[] = {
    {0x01, true, "Triple PZT node: Large aperture channel A fault\n"},
    {0x02, true, "Triple PZT node: Large aperture channel B fault\n"},
    {0x04, true, "Triple PZT node: Large aperture channel C fault\n"},
    {0x10, true, "Triple PZT node: High voltage supply under-voltage fault\n"},
    {0x20, true, "Triple PZT node: High voltage supply over-voltage fault\n"},
    {0x40, true, "Triple PZT node: VSync lost\n"},
};
// clang-format on

// The first fault of `table` that `byte` shows: printed, ERR_INST_POWER.
template <size_t N>
int32_t first_fault(const FaultTest (&table)[N], uint8_t byte) {
    for (const FaultTest& t : table) {
        if (((byte & t.bit) != 0) == t.faultWhenSet) {
            gl_msg_print("%s", t.message);
            return ERR_INST_POWER;
        }
    }
    return NO_ERROR;
}

}  // namespace

int32_t can_reset_bridge(SystemInfo* si) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    int32_t loadErr = NO_ERROR;
    const CanDll* dll = can_dll(&loadErr);
    if (dll == nullptr) return loadErr;
    if (const int32_t status = kelm::vendor_blocking_call(dll->CAN_ResetBridge); status != CAN_STATUS_OK) {
        gl_msg_print("CAN_ResetBridge canErr %d\n", status);
        return ERR_HW_FAIL;
    }
    return NO_ERROR;
}

int32_t can_check_bridge_status(SystemInfo* si) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    uint8_t status = 0;
    if (const int32_t err = can_read_bridge_status(si, &status); err != NO_ERROR) return err;
    if (const int32_t err = first_fault(kBridgeFaults, status); err != NO_ERROR) return err;
    if (si->can.hasTriplePzt == 0 && si->can.hasLargeAp == 0) return NO_ERROR;
    uint8_t faults = 0;
    if (const int32_t err = can_read_pztramp_errchk(si, &faults); err != NO_ERROR) return err;
    return first_fault(kPztFaults, faults);
}
