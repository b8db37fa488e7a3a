#include "util/app_hooks.h"

#include <atomic>

namespace {

int32_t never_abort(int32_t) { return 0; }
int32_t reserved_zero() { return 0; }
void idle_nothing() {}

// One atomic per entry: waits on any thread read the table while the
// application may install a new one; every entry is always callable.
constinit std::atomic<app_abort_query_fn> g_abortQuery{never_abort};
constinit std::atomic<app_reserved_fn> g_reserved{reserved_zero};
constinit std::atomic<app_idle_fn> g_idle{idle_nothing};

}  // namespace

AppHooks u_app_hooks_get() {
    return AppHooks{g_abortQuery.load(std::memory_order_acquire),
                    g_reserved.load(std::memory_order_acquire),
                    g_idle.load(std::memory_order_acquire)};
}

void u_app_hooks_set(const AppHooks& hooks) {
    g_abortQuery.store(hooks.abortQuery != nullptr ? hooks.abortQuery : never_abort,
                       std::memory_order_release);
    g_reserved.store(hooks.reserved != nullptr ? hooks.reserved : reserved_zero,
                     std::memory_order_release);
    g_idle.store(hooks.idle != nullptr ? hooks.idle : idle_nothing, std::memory_order_release);
}

void u_app_hooks_reset() { u_app_hooks_set(AppHooks{nullptr, nullptr, nullptr}); }

bool u_app_abort_requested() { return g_abortQuery.load(std::memory_order_acquire)(0) != 0; }

void u_app_idle() { g_idle.load(std::memory_order_acquire)(); }
