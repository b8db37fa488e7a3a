// The ND-wheel compound operations: a level write that re-arms the stopped
// event, and homing.
#include "calibration/system_info.h"
#include "can/can_events.h"
#include "can/can_ndw_status.h"
#include "can/can_node_groups.h"
#include "can/can_node_ops.h"
#include "can/can_sdo_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/named_objects.h"
#include "util/pause.h"

namespace {

constexpr int32_t kHomeCommand = 3;
// Poll interval; timeMs counts only these pauses, not the transfer time, so limitMs bounds the
// pause time.
constexpr int32_t kStepMs = 100;

// Brings the shared ND-wheel status up to date: by an SDO read of the
// wheel's status, or from the PDOs the wheel sent.
int32_t refresh(const SystemInfo* si, bool pollBySdo) {
    // Without SDO polling the status arrives by PDO: processing the pending events lets the
    // decoding store it.
    if (!pollBySdo) {
        can_process_events(si);
        return NO_ERROR;
    }
    uint8_t status = 0;
    const int32_t err = can_read_ndw_status(si, &status);
    // Only the home bits and the moving bit are kept; storing a cleared moving bit after a set one
    // raises the stopped event.
    if (err == NO_ERROR) can_ndw_store_status(status & CAN_NDW_HOME_MASK, status & CAN_NDW_MOVING_BIT);
    return err;
}

int32_t pause_and_refresh(const SystemInfo* si, bool pollBySdo, int32_t& timeMs) {
    u_pause_ms(kStepMs);
    timeMs += kStepMs;
    return refresh(si, pollBySdo);
}

}  // namespace

int32_t can_write_ndw_llcLevel(const SystemInfo* si, uint16_t level, bool inverted) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    if (!can_ndw_present(si, "can_write_ndw_llcLevel")) return ERR_CAN_NODE_NOT_AVAIL;
    // Pending events are handled before the reset, so a stop they report sets the event before it
    // is cleared, not after.
    can_process_events(si);
    plat::EventHandle stopped = plat::open_named_event(kCanNdwStoppedEventName);
    if (stopped) stopped->reset();
    const int32_t err = can_write_ndw_llcLevel_transfer(si, level, inverted);
    // On failure no move starts, so no stop would set the event; setting it here keeps waiters
    // from blocking. Without the event the write still goes ahead.
    if (err != NO_ERROR && stopped) stopped->set();
    return err;
}

int32_t can_home_ndw(const SystemInfo* si, bool pollBySdo, int32_t limitMs) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    if (!can_ndw_present(si, "can_home_ndw")) return ERR_CAN_NODE_NOT_AVAIL;
    // Marked searching before the command so the first loop waits even before the wheel reports; a
    // stale status would otherwise end it at once.
    can_ndw_set_home_status(CAN_NDW_HOME_SEARCHING);
    if (const int32_t err = can_write_ndw_control(si, kHomeCommand); err != NO_ERROR) return err;
    int32_t timeMs = 0;
    while ((can_ndw_home_status() & CAN_NDW_HOME_MASK) == CAN_NDW_HOME_SEARCHING) {
        // With limitMs 1000 the search gets at most 10 pauses; the move phase below spends what
        // remains of the same budget.
        if (timeMs >= limitMs) {
            gl_msg_print("%s: timeout waiting for home search, time=%d ms\n", "can_home_ndw", timeMs);
            return ERR_CAN_NDW_HOME_ERROR;
        }
        if (const int32_t err = pause_and_refresh(si, pollBySdo, timeMs); err != NO_ERROR) return err;
    }
    if ((can_ndw_home_status() & CAN_NDW_HOME_MASK) == CAN_NDW_HOME_FAILED) {
        gl_msg_print("%s: llcHomeStatus=%d\n", "can_home_ndw", can_ndw_home_status());
        return ERR_CAN_NDW_HOME_ERROR;
    }
    // The wheel now turns to its initial position.
    can_ndw_set_moving(CAN_NDW_MOVING_BIT);
    // The moving bit set just above makes this loop wait until a refreshed status clears it; the
    // check follows each pause.
    while (timeMs < limitMs) {
        if (const int32_t err = pause_and_refresh(si, pollBySdo, timeMs); err != NO_ERROR) return err;
        if ((can_ndw_moving() & CAN_NDW_MOVING_BIT) == 0) return NO_ERROR;
    }
    gl_msg_print("%s: timeout waiting for move to initial position, time=%d ms\n", "can_home_ndw", timeMs);
    return ERR_CAN_NDW_HOME_ERROR;
}
