#include "light/sleep_mode.h"

#include <array>
#include <mutex>

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_activity.h"
#include "can/can_events.h"
#include "errors/msg.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace {

constexpr uint32_t kNoticeMs = 1000;
constexpr uint32_t kStopWaitMs = 5000;
constexpr uint64_t k100nsPerSecond = 10'000'000;

// The objects the thread waits on. They exist before any thread starts and
// live for the process, so a stop or an activity signal never finds them
// missing and no thread ever sees them destroyed.
struct SleepObjects {
    plat::WaitableTimer timer;
    plat::Event exit{plat::Event::Reset::manual, false};
    plat::Event wakeUp{plat::Event::Reset::manual, true};
    plat::Event sleep{plat::Event::Reset::manual, false};
    std::mutex control;  // guards `thread`
    plat::Thread thread;
};

SleepObjects& objects() {
    static SleepObjects& o = *new SleepObjects;
    return o;
}

bool signalled(plat::WaitAnyResult r) { return r.result == plat::WaitResult::signalled; }

void run(uint16_t timeoutSeconds) {
    SleepObjects& o = objects();
    plat::Event& activity = can_activity_event();
    can_activity_enable(true);
    const uint64_t due = uint64_t{timeoutSeconds} * k100nsPerSecond;
    while (!o.exit.is_set()) {
        o.timer.set_after_100ns(due);
        std::array<plat::Event*, 3> timing{&o.exit, &activity, &o.timer};
        const plat::WaitAnyResult r = plat::wait_any(timing, plat::WAIT_FOREVER);
        if (!signalled(r) || r.index == 0) break;
        if (r.index == 1) {
            activity.reset();
            continue;
        }
        // Time is up. The wake-up is reset now, so one that comes right
        // after the confirmation is not lost.
        o.wakeUp.reset();
        o.sleep.reset();
        std::array<plat::Event*, 2> notice{&o.exit, &o.sleep};
        plat::WaitAnyResult n{};
        do {
            can_push_instrument_event(SLEEP_MODE_EVENT_CODE);
            n = plat::wait_any(notice, kNoticeMs);
        } while (n.result == plat::WaitResult::timed_out);
        if (!signalled(n) || n.index == 0) break;
        std::array<plat::Event*, 2> asleep{&o.exit, &o.wakeUp};
        const plat::WaitAnyResult w = plat::wait_any(asleep, plat::WAIT_FOREVER);
        if (!signalled(w) || w.index == 0) break;
        o.wakeUp.reset();
        o.sleep.reset();
    }
    o.timer.cancel();
    can_activity_enable(false);
}

}  // namespace

bool sleep_mode_applicable(const SystemInfo* si) {
    if (si == nullptr || si->instrBdType != CAL_BOARD_CAN || si->sleepTimeout == 0) return false;
    return system_has(si->systemType, kSleepMode);
}

void sleep_mode_start(SystemInfo* si) {
    if (si == nullptr) return;
    SleepObjects& o = objects();
    std::lock_guard guard(o.control);
    if (o.thread.joinable()) {
        if (!o.thread.finished()) return;
        // Ended on its own after a stop that gave up waiting: joined here,
        // so that a new one can start.
        o.thread.join();
    }
    o.exit.reset();
    o.sleep.reset();
    o.wakeUp.set();
    can_activity_event().reset();
    const uint16_t timeout = si->sleepTimeout;
    try {
        o.thread = plat::Thread([timeout] { run(timeout); });
    } catch (const std::exception&) {
        gl_msg_print("Failed to start Sleep Mode thread\n");
    }
}

bool sleep_mode_stop() {
    SleepObjects& o = objects();
    std::lock_guard guard(o.control);
    if (!o.thread.joinable()) return false;
    o.exit.set();
    if (o.thread.join_for(kStopWaitMs) != plat::WaitResult::signalled) return false;
    return true;
}

bool sleep_mode_running() {
    SleepObjects& o = objects();
    std::lock_guard guard(o.control);
    return o.thread.joinable() && !o.thread.finished();
}

void sleep_mode_confirm_sleep() { objects().sleep.set(); }

void sleep_mode_wake_up() { objects().wakeUp.set(); }
