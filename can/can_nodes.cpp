/*
 * Checks the instrument's CAN nodes through the bridge library's function table. find_node asks
 * whether a node answers, and wait_for_node_operational polls its state until it is OK.
 * get_operational_node runs both in turn and then reads the node's product ID.
 * can_init_node_availability gets every node's state in one enumeration, stores the dual brush
 * motor and triple PZT presence flags in the SystemInfo and prints a report. Failures print the
 * function and node name and become false, or a mapped error code for the enumeration.
 */
#include "can/can_nodes.h"

#include <array>

#include "calibration/cal_read_checks.h"
#include "calibration/system_info.h"
#include "can/can_dll.h"
#include "can/can_node_ids.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "util/vendor_binding.h"
#include "util/pause.h"

namespace {

// Ten polls with a 200 ms pause between them, so the wait is about 1800 ms plus the ten calls
// before a timeout.
constexpr int32_t kStatePolls = 10;
constexpr int32_t kStatePollMs = 200;

const char* yes_no(bool b) { return b ? "Yes" : "No"; }
// Appended to a report line when the node is not needed, giving for example "No, Ignore".
const char* ignore_if(bool required) { return required ? "" : ", Ignore"; }

}  // namespace

bool find_node(uint8_t node, const char* name) {
    const CanDll* dll = can_dll();
    // A library that cannot be loaded counts as the node not being found, and nothing is printed
    // here.
    if (dll == nullptr) return false;
    uint8_t status = 0;
    const int32_t err = kelm::vendor_blocking_call(dll->CAN_FindNode, node, &status);
    if (err != CAN_STATUS_OK) {
        gl_msg_print("%s: Error finding node %s: CAN_FindNode canErr = %d\n", "find_node", name, err);
        return false;
    }
    // The call itself succeeded, but the node reported a status other than OK.
    if (status != CAN_NODE_STATE_OK) {
        gl_msg_print("%s: Error finding node %s: CAN_FindNode status = %d\n", "find_node", name, status);
        return false;
    }
    return true;
}

bool wait_for_node_operational(uint8_t node, const char* name) {
    const CanDll* dll = can_dll();
    if (dll == nullptr) return false;
    uint8_t state = 0;
    for (int32_t poll = 1; poll <= kStatePolls; ++poll) {
        const int32_t err = kelm::vendor_blocking_call(dll->CAN_GetNodeState, node, &state);
        if (err != CAN_STATUS_OK) {
            gl_msg_print("%s: Error waiting for node %s operational: CAN_GetNodeState canErr = %d\n",
                        "wait_for_node_operational", name, err);
            return false;
        }
        if (state == CAN_NODE_STATE_OK) return true;
        // There is no pause after the last poll, so a node that never becomes operational costs
        // nine pauses rather than ten.
        if (poll < kStatePolls) {
            u_pause_ms(kStatePollMs);
        }
    }
    // `state` still holds the value from the last poll, which is printed to show how far the node
    // got.
    gl_msg_print("%s: Timeout waiting for node %s operational: CAN_GetNodeState status = %d\n",
                "wait_for_node_operational", name, state);
    return false;
}

bool get_operational_node(const SystemInfo* si, uint8_t node, const char* name, uint32_t* productId) {
    // Short-circuit order: the wait runs only after the node was found, and the product ID is read
    // only after both steps succeed.
    if (!find_node(node, name) || !wait_for_node_operational(node, name)) return false;
    uint32_t id = 0;
    if (const int32_t err = can_read_productID(si, node, &id); err != NO_ERROR) {
        gl_msg_print("%s: Error getting node %s product ID: %s\n", "get_operational_node", name, err_name(err));
        return false;
    }
    // `productId` may be null when the caller only needs the check, and it is written only on
    // success.
    if (productId != nullptr) *productId = id;
    return true;
}

bool can_dual_brush_motor_required(const SystemInfo* si) {
    // A null SystemInfo counts as the board not being required.
    return si != nullptr && sb_has_dual_brush_motor_board(*si);
}

int32_t can_init_node_availability(SystemInfo* si) {
    // Cleared first, so a failed load or enumeration leaves both flags at 0.
    si->can.hasDualBrushMotor = 0;
    si->can.hasTriplePzt = 0;
    int32_t loadErr = NO_ERROR;
    const CanDll* dll = can_dll(&loadErr);
    if (dll == nullptr) return loadErr;
    // One state per node, indexed by node ID, so each ID passed to present() must be below
    // CAN_NODE_COUNT.
    std::array<uint8_t, CAN_NODE_COUNT> states{};
    if (const int32_t err = kelm::vendor_blocking_call(dll->CAN_EnumerateNodes, states.data()); err != CAN_STATUS_OK) {
        gl_msg_print("%s: CAN_EnumerateNodes canErr = %d\n", "can_init_node_availability", err);
        // The library status is mapped to an error code, and the presence flags stay 0.
        return can_map_status(err);
    }
    auto present = [&](uint8_t node) { return states[node] == CAN_NODE_STATE_OK; };
    si->can.hasDualBrushMotor = present(CAN_NODE_ID_BRUSHMOTOR) ? 1 : 0;
    si->can.hasTriplePzt = present(CAN_NODE_ID_TRIPLEPZT) ? 1 : 0;
    gl_msg_print("Instrument CAN node status:\n");
    // Ramper and LED presence is only printed and is not stored in the SystemInfo.
    gl_msg_print("  Ramper           : %s  \n", yes_no(present(CAN_NODE_ID_RAMP)));
    gl_msg_print("  LED              : %s  \n", yes_no(present(CAN_NODE_ID_LED)));
    gl_msg_print("  Dual Brush Motor : %s%s\n", yes_no(si->can.hasDualBrushMotor != 0),
                ignore_if(can_dual_brush_motor_required(si)));
    // The triple PZT line gets ", Ignore" when si->pzt is 0.
    gl_msg_print("  Triple PZT       : %s%s\n", yes_no(si->can.hasTriplePzt != 0), ignore_if(si->pzt != 0));
    return NO_ERROR;
}
