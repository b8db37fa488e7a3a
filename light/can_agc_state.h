// The process-wide state of the automatic light control, shared by its
// control operations and its thread. The control operations hold `control`
// (they may run on the application's and the acquisition manager's
// threads); the thread never takes it, not even through an upcall, so a
// stop may hold it while joining. What the thread reads or writes is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/event.h"
#include "platform/thread.h"

struct SystemInfo;

namespace kelm::light {

struct AgcState {
    std::mutex control;                 // serialises the control operations
    plat::Event stop{plat::Event::Reset::manual, false};
    std::atomic<bool> stopEventExists{false};  // made by can_agc_init, closed by can_agc_free
    plat::Thread thread;                // guarded by `control`
    std::atomic<bool> hasThread{false}; // a thread handle exists
    std::atomic<int32_t> activeMode{0};
    int32_t rememberedMode = 0;         // guarded by `control`
    int32_t suspendCount = 0;           // guarded by `control`
    std::atomic<SystemInfo*> slot{nullptr};  // the slot the AGC serves
};

// Lives for the process: the thread and the upcalls may use it at any time.
AgcState& agc_state();

}  // namespace kelm::light
