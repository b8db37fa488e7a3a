#include "platform/mapping_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kSlots = 16;

// The handler may run on any thread: a slot is armed by a non-zero begin,
// written after its end, and cleared before the mapping goes away.
struct Slot {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> lost{false};
};
Slot g_slots[kSlots];
std::mutex g_claim;  // lives as long as the process
std::atomic<bool> g_installed{false};
struct sigaction g_previous {};
uintptr_t g_page = 4096;

extern "C" void on_sigbus(int sig, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot& slot : g_slots) {
        const uintptr_t begin = slot.begin.load();
        const uintptr_t end = slot.end.load();
        if (begin == 0 || address < begin || address >= end) continue;
        // Zero pages from the faulting page on: the read that faulted is
        // repeated on them and the reader sees the text end.
        const uintptr_t page = address & ~(g_page - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                   -1, 0) != MAP_FAILED) {
            slot.lost.store(true);
            errno = saved_errno;
            return;
        }
    }
    // Not ours: what would have happened without the guard.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN &&
               g_previous.sa_handler != nullptr) {
        g_previous.sa_handler(sig);
    } else {
        // The fault repeats on return and ends the process as it would have.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(SIGBUS, &fallback, nullptr);
    }
    errno = saved_errno;
}

}  // namespace

void guard_mapped_inputs() {
    static std::once_flag once;
    std::call_once(once, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0) g_page = static_cast<uintptr_t>(page);
        struct sigaction action {};
        action.sa_sigaction = on_sigbus;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
        g_installed.store(true);
    });
}

bool mapped_inputs_guarded() { return g_installed.load(); }

int guard_mapping(void* begin, size_t bytes) {
    if (!g_installed.load()) return -1;
    const std::lock_guard<std::mutex> lock(g_claim);
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        if (slot.begin.load() != 0) continue;
        slot.lost.store(false);
        slot.end.store(reinterpret_cast<uintptr_t>(begin) + bytes);
        slot.begin.store(reinterpret_cast<uintptr_t>(begin));
        return i;
    }
    return -1;
}

bool mapping_lost(int slot) { return slot >= 0 && slot < kSlots && g_slots[slot].lost.load(); }

void unguard_mapping(int slot) {
    if (slot >= 0 && slot < kSlots) g_slots[slot].begin.store(0);
}

}  // namespace plat
