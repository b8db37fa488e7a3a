/*
 * Keeps process-wide atomic flags and hook pointers; each call-in loads its hook once and returns
 * NO_ERROR while none is installed.
 */
#include "can/can_seams.h"

#include <atomic>

#include "errors/err_codes.h"

namespace {

std::atomic<bool> g_agc_running{false};
std::atomic<can_pi_ramp_verifier> g_verifier{nullptr};

}  // namespace

bool can_agc_running() { return g_agc_running.load(); }
void can_agc_set_running(bool running) { g_agc_running.store(running); }

void can_set_pi_ramp_verifier(can_pi_ramp_verifier verifier) { g_verifier.store(verifier); }

int32_t can_verify_pi_ramp(SystemInfo* si, int32_t index) {
    // Taking the pointer into a local once makes the null check and the call use the same hook
    // even if another thread replaces it in between.
    const can_pi_ramp_verifier verify = g_verifier.load();
    return verify != nullptr ? verify(si, index) : NO_ERROR;
}

namespace {

std::atomic<can_llc_mode_fn> g_llc_mode{nullptr};

}  // namespace

void can_set_llc_mode_hook(can_llc_mode_fn hook) { g_llc_mode.store(hook); }

int32_t can_llc_mode(SystemInfo* si, int32_t mode) {
    const can_llc_mode_fn f = g_llc_mode.load();
    return f != nullptr ? f(si, mode) : NO_ERROR;
}
