#include "platform/signal_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kSlots = 8;
constexpr size_t kPathCapacity = 4096;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler may run on any thread at any moment: a slot's path is written
// before the slot is marked armed and never changes while armed.
struct Slot {
    std::atomic<bool> armed{false};
    char path[kPathCapacity];
};
Slot g_slots[kSlots];
std::mutex g_claim;  // lives as long as the process

extern "C" void remove_and_reraise(int sig) {
    for (Slot& slot : g_slots)
        if (slot.armed.load()) ::unlink(slot.path);
    // End as the signal would have ended the process.
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

void install_handlers_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kSignals) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = remove_and_reraise;
            sigemptyset(&action.sa_mask);
            for (int other : kSignals) sigaddset(&action.sa_mask, other);
            ::sigaction(sig, &action, nullptr);
        }
    });
}

}  // namespace

RemoveOnSignal::RemoveOnSignal(const std::string& native_path) : slot_(-1) {
    if (native_path.empty() || native_path.size() >= kPathCapacity) return;
    install_handlers_once();
    const std::lock_guard<std::mutex> lock(g_claim);
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i].armed.load()) continue;
        std::memcpy(g_slots[i].path, native_path.c_str(), native_path.size() + 1);
        g_slots[i].armed.store(true);
        slot_ = i;
        return;
    }
}

RemoveOnSignal::~RemoveOnSignal() {
    if (slot_ >= 0) g_slots[slot_].armed.store(false);
}

}  // namespace plat
