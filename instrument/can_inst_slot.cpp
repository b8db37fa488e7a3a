#include "instrument/can_inst_slot.h"

#include <mutex>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_events.h"
#include "light/sleep_mode.h"
#include "seriallink/wm_comm.h"
#include "util/dev_table.h"

namespace {

struct OnSlots {
    std::mutex lock;
    SystemInfo* on[kSysInfoSlots + 1] = {};  // room for a test's own record
};

OnSlots& on_slots() {
    static auto* const slots = new OnSlots;  // lives as long as the process
    return *slots;
}

bool take(SystemInfo* si) {
    OnSlots& s = on_slots();
    std::lock_guard guard(s.lock);
    for (SystemInfo*& p : s.on) {
        if (p == si) {
            p = nullptr;
            return true;
        }
    }
    return false;
}

// Releasing a slot whose instrument is on: nothing may keep using the record.
// The automatic light control stops through its own hook. The wave monitor's
// port the switch-on opened is closed, so the next switch-on can open it.
void release_slot(SystemInfo& si) {
    if (take(&si)) can_inst_detach(&si);
    if (si.instrBdType != CAL_BOARD_CAN || !sb_handle_is_open(si.link.wmPort)) return;
    auto port = static_cast<sio_handle_t>(si.link.wmPort);
    (void)wm_comm_close(&port);
    si.link.wmPort = kSysInfoClosedHandle;
}

}  // namespace

void can_inst_register_release() {
    static const bool registered = sb_add_release_hook(release_slot);
    (void)registered;
}

void can_inst_note_on(SystemInfo* si) {
    can_inst_register_release();
    OnSlots& s = on_slots();
    std::lock_guard guard(s.lock);
    for (SystemInfo* p : s.on) {
        if (p == si) return;
    }
    for (SystemInfo*& p : s.on) {
        if (p == nullptr) {
            p = si;
            return;
        }
    }
}

void can_inst_note_off(SystemInfo* si) { (void)take(si); }

void can_inst_detach(SystemInfo* si) {
    if (sleep_mode_running()) (void)sleep_mode_stop();
    // Waits for a poll of the device running on the polling thread.
    if (dev_is_registered(CAN_EVENT_DEVICE_HANDLE)) (void)dev_remove_device(CAN_EVENT_DEVICE_HANDLE);
    (void)can_register_events(si, 0);
}
