/*
 * Keeps one atomic function pointer per upcall: installers store into it, and callers load it
 * afresh on each call. Installing, replacing or clearing an entry therefore takes effect from the
 * next call on any thread. Two helpers apply the two absence rules. call_or_fail prints "<name>:
 * not installed" and returns the given error code. call_or silently returns a fixed "nothing to
 * do" result.
 */
#include "util/upcalls.h"

#include <atomic>

#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

// Constant-initialised: an entry is null before any code runs.
std::atomic<upcall_light_mode_fn> g_light_mode{nullptr};
std::atomic<upcall_verify_pi_ramp_fn> g_verify_pi_ramp{nullptr};
std::atomic<upcall_set_exposure_fn> g_set_exposure{nullptr};
std::atomic<upcall_get_exposure_fn> g_get_exposure{nullptr};
std::atomic<upcall_agc_running_fn> g_agc_running{nullptr};
std::atomic<upcall_agc_stop_fn> g_agc_stop{nullptr};
std::atomic<upcall_agc_suspend_fn> g_agc_suspend{nullptr};
std::atomic<upcall_acq_lock_release_fn> g_acq_lock_release{nullptr};

// Calls the installed function, or reports the missing one and fails.
template <class Fn, class... Args>
int32_t call_or_fail(const std::atomic<Fn>& entry, const char* name, int32_t missing, Args... args) {
    // The entry is loaded once, so the test and the call use the same pointer even if another
    // thread changes it in between.
    if (const Fn fn = entry.load()) return fn(args...);
    // Prints the name the caller passed, e.g. "upcall_light_mode: not installed".
    gl_msg_print("%s: not installed\n", name);
    return missing;
}

// Calls the installed function, or gives `nothing` when there is nothing to do.
template <class Fn, class Result, class... Args>
Result call_or(const std::atomic<Fn>& entry, Result nothing, Args... args) {
    if (const Fn fn = entry.load()) return fn(args...);
    return nothing;
}

}  // namespace

void upcall_install_light_mode(upcall_light_mode_fn fn) { g_light_mode.store(fn); }
int32_t upcall_light_mode(SystemInfo* si, int32_t mode) {
    return call_or_fail(g_light_mode, "upcall_light_mode", ERR_NOT_IMPLEMENTED, si, mode);
}

void upcall_install_verify_pi_ramp(upcall_verify_pi_ramp_fn fn) { g_verify_pi_ramp.store(fn); }
int32_t upcall_verify_pi_ramp(SystemInfo* si, int32_t index) {
    return call_or_fail(g_verify_pi_ramp, "upcall_verify_pi_ramp", ERR_NOT_IMPLEMENTED, si, index);
}

// The two entries are stored one after the other; either may be null.
void upcall_install_exposure(upcall_set_exposure_fn set, upcall_get_exposure_fn get) {
    g_set_exposure.store(set);
    g_get_exposure.store(get);
}
int32_t upcall_set_exposure(int32_t exposure) {
    return call_or_fail(g_set_exposure, "upcall_set_exposure", ERR_NOT_IMPLEMENTED, exposure);
}
int32_t upcall_get_exposure(int32_t* exposure) {
    return call_or_fail(g_get_exposure, "upcall_get_exposure", ERR_NOT_IMPLEMENTED, exposure);
}

void upcall_install_agc_running(upcall_agc_running_fn fn) { g_agc_running.store(fn); }
// Not installed answers false: no light-control thread exists.
bool upcall_agc_running() { return call_or(g_agc_running, false); }

void upcall_install_agc_control(upcall_agc_stop_fn stop, upcall_agc_suspend_fn suspend) {
    g_agc_stop.store(stop);
    g_agc_suspend.store(suspend);
}
// int32_t{NO_ERROR} fixes the deduced Result to int32_t, matching the function's return type.
int32_t upcall_agc_stop() { return call_or(g_agc_stop, int32_t{NO_ERROR}); }
int32_t upcall_agc_suspend(bool suspend) { return call_or(g_agc_suspend, int32_t{NO_ERROR}, suspend); }

void upcall_install_acq_lock_release(upcall_acq_lock_release_fn fn) { g_acq_lock_release.store(fn); }
void upcall_acq_lock_release(SystemInfo* record) {
    // With no result to give, an empty entry makes this a silent no-op.
    if (const upcall_acq_lock_release_fn fn = g_acq_lock_release.load()) fn(record);
}
