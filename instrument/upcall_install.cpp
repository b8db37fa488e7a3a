/*
 * Installs the light-mode and PI-ramp-verification upcalls once per process through
 * std::call_once, and records in an atomic flag that installation has run.
 */
#include "instrument/upcall_install.h"

#include <atomic>
#include <mutex>

#include "light/llc.h"
#include "ramps/set/ramp_slots.h"
#include "util/upcalls.h"

namespace {
std::atomic<bool> g_installed{false};
}  // namespace

void install_instrument_upcalls() {
    static std::once_flag once;
    std::call_once(once, [] {
        upcall_install_light_mode(ac_llc_mode);
        upcall_install_verify_pi_ramp(rr_verify_pi_ramp_index);
    });
    g_installed.store(true);
}

bool instrument_upcalls_installed() { return g_installed.load(); }
