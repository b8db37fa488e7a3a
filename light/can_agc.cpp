// The automatic light control's control operations: the process-wide state,
// applicability, start, stop, suspension and the upcalls it installs.
#include "light/can_agc.h"

#include <exception>
#include <mutex>

#include "calibration/sb_release.h"
#include "calibration/slot_lock.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_node_ids.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "light/can_agc_state.h"
#include "light/llc_channel.h"
#include "util/upcalls.h"

namespace kelm::light {

AgcState& agc_state() {
    static AgcState& s = *new AgcState;
    return s;
}

}  // namespace kelm::light

namespace {

using kelm::light::AgcState;
using kelm::light::agc_state;

constexpr uint32_t kStopWaitMs = 5000;
constexpr uint8_t kNoViewState = 255;

bool applicable(const SystemInfo* si) {
    return si != nullptr && si->instrBdType == CAL_BOARD_CAN && system_has(si->systemType, kNdWheel) &&
           si->focusNdw != 0;
}

// The slot asked about, or the one the AGC serves (the upcalls name none).
SystemInfo* slot_of(SystemInfo* si) { return si != nullptr ? si : agc_state().slot.load(); }

bool live_viewing(const SystemInfo& si) {
    std::lock_guard guard(sb_slot_lock(si));
    return si.acq.grabbing == 1;
}

// Called with `control` held, also across the join. That is safe only
// because the thread never takes `control`, directly or through an upcall
// (its frame hand-overs and wheel operations reach none), so a join never
// waits for a thread blocked on the lock its caller holds. Joining outside
// the lock would let a start or a second stop slip in between; the stop
// tests on held time hang if the thread ever takes it.
int32_t stop_thread(AgcState& s) {
    if (!s.hasThread.load()) return NO_ERROR;
    s.stop.set();
    if (s.thread.join_for(kStopWaitMs) != plat::WaitResult::signalled) {
        msg_stamped("%s: failed to stop thread within %g sec\n", "can_agc_stop_thread", kStopWaitMs / 1000.0);
        return ERR_INTERNAL_TQ;
    }
    s.thread = plat::Thread();
    s.hasThread.store(false);
    return NO_ERROR;
}

// Called with `control` held. The thread runs for `mode` (0: leaves the
// active mode as it is).
int32_t start_thread(AgcState& s, SystemInfo* si, int32_t mode = 0) {
    constexpr const char* op = "can_agc_start_thread";
    // A thread that ended on its own is joined here, so a new one can start;
    // one that still runs is never replaced.
    if (s.hasThread.load()) {
        if (!s.thread.finished()) {
            msg_stamped("%s: Failed to create AGC thread\n", op);
            return ERR_INTERNAL_TQ;
        }
        s.thread.join();
        s.thread = plat::Thread();
        s.hasThread.store(false);
    }
    s.stop.reset();
    s.slot.store(si);
    if (mode != 0) s.activeMode.store(mode);
    try {
        s.thread = plat::Thread([si] { can_agc_thread_func(si); });
    } catch (const std::exception&) {
        msg_stamped("%s: Failed to create AGC thread\n", op);
        if (mode != 0) s.activeMode.store(0);
        return ERR_INTERNAL_TQ;
    }
    s.hasThread.store(true);
    return NO_ERROR;
}

void clear_modes(AgcState& s) {
    s.activeMode.store(0);
    s.rememberedMode = 0;
    s.suspendCount = 0;
}

// Releasing the slot the AGC serves stops it first, so the thread never
// outlives its record.
void release_slot(SystemInfo& si) {
    AgcState& s = agc_state();
    std::lock_guard guard(s.control);
    if (s.slot.load() != &si) return;
    if (stop_thread(s) != NO_ERROR) return;  // keeps the thread; nothing is freed under it knowingly
    clear_modes(s);
    s.slot.store(nullptr);
}

void install_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        upcall_install_agc_running([] { return can_agc_running(); });
        upcall_install_agc_control([] { return can_agc_stop(nullptr); },
                                   [](bool suspend) { return can_agc_suspend(nullptr, suspend); });
        sb_add_release_hook(release_slot);
    });
}

}  // namespace

int32_t can_agc_init() {
    install_once();
    AgcState& s = agc_state();
    std::lock_guard guard(s.control);
    if (s.stopEventExists.load()) return NO_ERROR;
    s.stop.reset();
    s.stopEventExists.store(true);
    clear_modes(s);
    return NO_ERROR;
}

int32_t can_agc_free() {
    AgcState& s = agc_state();
    std::lock_guard guard(s.control);
    if (const int32_t rc = stop_thread(s); rc != NO_ERROR) return rc;
    s.stopEventExists.store(false);
    return NO_ERROR;
}

int32_t can_agc_start_thread(SystemInfo* si) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    AgcState& s = agc_state();
    std::lock_guard guard(s.control);
    return start_thread(s, si);
}

int32_t can_agc_stop_thread() {
    AgcState& s = agc_state();
    std::lock_guard guard(s.control);
    return stop_thread(s);
}

int32_t can_get_av_mode(SystemInfo* si, uint8_t* state) {
    if (si == nullptr || state == nullptr) return ERR_INVALID_PARAM;
    *state = kNoViewState;
    if (system_has(si->systemType, kAlignmentView)) {
        std::lock_guard guard(sb_slot_lock(*si));
        *state = si->acq.livePrimary == 0 ? 1 : 0;
        return NO_ERROR;
    }
    if (system_has(si->systemType, kAuxMotor) && si->can.hasAuxMotor != 0) {
        uint8_t position = 0;
        if (const int32_t rc = can_read_dmd_motor2_position(si, CAN_NODE_ID_AUX_MOTOR, &position); rc != NO_ERROR)
            return rc;
        *state = position == 1 ? 1 : 0;
    }
    return NO_ERROR;
}

int32_t can_agc_start(SystemInfo* si, int32_t mode) {
    if (!applicable(si)) {
        msg_stamped("%s: CAN AGC is not applicable\n", "can_agc_start");
        return NO_ERROR;
    }
    if (mode == 0) return ERR_INVALID_PARAM;
    uint8_t view = kNoViewState;
    if (const int32_t rc = can_get_av_mode(si, &view); rc != NO_ERROR) return rc;
    if (view == 1) return NO_ERROR;
    AgcState& s = agc_state();
    std::lock_guard guard(s.control);
    s.slot.store(si);
    s.rememberedMode = mode;
    if (s.suspendCount != 0 || !live_viewing(*si)) return NO_ERROR;
    return start_thread(s, si, mode);
}

int32_t can_agc_stop(SystemInfo* si) {
    si = slot_of(si);
    AgcState& s = agc_state();
    std::lock_guard guard(s.control);
    const bool stopping = applicable(si) && s.hasThread.load();
    if (stopping) {
        if (const int32_t rc = stop_thread(s); rc != NO_ERROR) return rc;
    }
    // Cleared with or without a thread: a mode remembered while live viewing
    // was off must not drive the wheel after a switch to manual, and a
    // suspension left by a failed start-up must not block the next one.
    clear_modes(s);
    if (!stopping) return NO_ERROR;
    uint16_t level = 0;
    const int32_t rc = can_read_ndw_llcLevel(si, &level, true);
    if (rc == NO_ERROR) llc_store_read(*si, llc_channel(*si).index, level);
    return rc;
}

int32_t can_agc_suspend(SystemInfo* si, bool suspend) {
    si = slot_of(si);
    if (!applicable(si)) return NO_ERROR;
    AgcState& s = agc_state();
    std::lock_guard guard(s.control);
    if (suspend) {
        ++s.suspendCount;
        if (s.suspendCount > 0 && s.hasThread.load()) {
            if (const int32_t rc = stop_thread(s); rc != NO_ERROR) return rc;
            s.rememberedMode = s.activeMode.exchange(0);
        }
    } else if (s.suspendCount > 0) {
        --s.suspendCount;
    }
    if (s.suspendCount == 0 && !s.hasThread.load() && s.rememberedMode != 0 && live_viewing(*si)) {
        return start_thread(s, si, s.rememberedMode);
    }
    return NO_ERROR;
}

int32_t can_agc_mode() { return agc_state().activeMode.load(); }

bool can_agc_running() { return agc_state().hasThread.load(); }
