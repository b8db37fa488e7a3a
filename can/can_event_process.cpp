// Moving emergencies and decoding PDOs into the output queues, and the
// device table's test of the CAN network.
#include <new>

#include "calibration/cal_names.h"
#include "calibration/system_info.h"
#include "can/can_events.h"
#include "can/can_ndw_status.h"
#include "can/can_pdo_decode.h"
#include "can/can_queues.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "util/dev_table.h"

using kelm::can_detail::Lock;
using kelm::can_detail::LockHold;
using kelm::can_detail::queues;

namespace {

// Zoom and turret tracking; guarded by the CAN event lock.
PdoDecodeState g_decode_state;

template <typename Queue, typename Record>
void push_output(Queue& queue, const Record& record) {
    try {
        queue.push_back(record);
    } catch (const std::bad_alloc&) {
        gl_msg_print("can_process_events: out of memory, event dropped\n");
    }
}

// Takes the front of an input queue under its lock; the lock is released
// again before the record is handled, so no queue lock is ever held while
// an output queue grows.
template <typename Record>
bool pop_input(Lock lock, std::deque<Record>& queue, Record& out) {
    LockHold hold(lock);
    if (!hold.held() || queue.empty()) return false;
    out = queue.front();
    queue.pop_front();
    return true;
}

PdoDecodeFacts facts_of(const SystemInfo* si) {
    if (si == nullptr) return {};
    return PdoDecodeFacts{si->instrBdType == CAL_BOARD_CAN, si->systemType, si->turret};
}

int32_t device_poll(dev_handle_t, void* context) {
    return can_process_events(static_cast<const SystemInfo*>(context)) ? 1 : 0;
}

int32_t choose_can_test(int32_t, dev_handle_t, void*, dev_poll_fn* poll) {
    *poll = device_poll;
    return NO_ERROR;
}

// The device table can poll the network as soon as the CAN layer is linked.
[[maybe_unused]] const bool g_test_installed = (can_install_device_test(), true);

}  // namespace

void can_install_device_test() { dev_install_test(DEV_TYPE_CAN, choose_can_test); }

void can_move_emcy_events() {
    EmcyRecord emcy;
    while (pop_input(Lock::emcyQueue, queues().emcy, emcy)) {
        push_output(queues().canEvents, CanEventRecord{CAN_EVENT_EMERGENCY, emcy});
    }
}

void can_decode_pdos(const SystemInfo* si) {
    const PdoDecodeFacts facts = facts_of(si);
    PdoRecord pdo;
    while (pop_input(Lock::pdoQueue, queues().pdo, pdo)) {
        const PdoDecodeResult r = can_decode_pdo(facts, g_decode_state, pdo);
        if (r.ndw.present) can_ndw_store_status(r.ndw.homeStatus, r.ndw.moving);
        for (int32_t i = 0; i < r.count; ++i) {
            push_output(queues().instrEvents, InstrumentEventRecord{r.codes[static_cast<size_t>(i)], pdo});
        }
    }
}

bool can_process_events(const SystemInfo* si) {
    LockHold hold(Lock::canEvent);
    if (!hold.held()) return false;
    can_move_emcy_events();
    const bool canEvents = !queues().canEvents.empty();
    can_decode_pdos(si);
    return canEvents || !queues().instrEvents.empty();
}

void can_reset_zoom_tracking() {
    LockHold hold(Lock::canEvent);
    g_decode_state.zoomState = CAN_ZOOM_IDLE;
    g_decode_state.lastZoom = CAN_ZOOM_POSITION_NONE;
}

int32_t can_zoom_state() {
    LockHold hold(Lock::canEvent);
    return g_decode_state.zoomState;
}

int32_t can_last_zoom_position() {
    LockHold hold(Lock::canEvent);
    return g_decode_state.lastZoom;
}

void can_note_first_zoom_position(int32_t position) {
    LockHold hold(Lock::canEvent);
    if (g_decode_state.lastZoom == CAN_ZOOM_POSITION_NONE) g_decode_state.lastZoom = position;
}
