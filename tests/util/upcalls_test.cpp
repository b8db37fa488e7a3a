// Every upcall without its implementation: the ones whose absence would
// change a result name themselves and fail; the ones whose absence means
// "nothing to do" succeed silently. Installed, each reaches its function.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "support/test_support.h"
#include "util/upcalls.h"

namespace {

using testing_support::CaptureMessages;

// One entry with nothing installed: its name, which also begins the expected message; a call that
// returns an int32; and the code expected.
struct Unfilled {
    const char* name;
    std::function<int32_t()> call;
    int32_t code;  // NO_ERROR: nothing to do, no message
};

// Each entry is called under its own capture. An entry expecting an error must print "<name>: not
// installed" once, and the others print nothing. upcall_agc_running returns a bool, mapped to 1 or
// 0. acq_lock_release returns nothing, so its lambda returns 0.
TEST(Upcalls, UnfilledEntriesFailByNameOrHaveNothingToDo) {
    SystemInfo si;
    int32_t exposure = 0;
    const Unfilled cases[] = {
        {"upcall_light_mode", [&] { return upcall_light_mode(&si, 1); }, ERR_NOT_IMPLEMENTED},
        {"upcall_verify_pi_ramp", [&] { return upcall_verify_pi_ramp(&si, 0); }, ERR_NOT_IMPLEMENTED},
        {"upcall_set_exposure", [] { return upcall_set_exposure(100); }, ERR_NOT_IMPLEMENTED},
        {"upcall_get_exposure", [&] { return upcall_get_exposure(&exposure); }, ERR_NOT_IMPLEMENTED},
        {"upcall_agc_stop", [] { return upcall_agc_stop(); }, NO_ERROR},
        {"upcall_agc_suspend", [] { return upcall_agc_suspend(true); }, NO_ERROR},
        {"upcall_agc_running", [] { return upcall_agc_running() ? 1 : 0; }, 0},
        {"upcall_acq_lock_release", [&] { upcall_acq_lock_release(&si); return 0; }, 0},
    };
    for (const Unfilled& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureMessages messages;
        EXPECT_EQ(c.call(), c.code);
        const std::string expected = c.code == NO_ERROR ? "" : std::string(c.name) + ": not installed\n";
        EXPECT_EQ(messages.text(), expected);
    }
}

// The installed lambdas have no captures, so they count through this global.
int32_t g_calls = 0;

// g_calls reaches 6. Light mode adds its mode, 2, and verify, set exposure, stop and suspend add
// one each. agc_running and the lock release add nothing.
TEST(Upcalls, InstalledEntriesAreReachedAndCanBeRemoved) {
    SystemInfo si;
    g_calls = 0;
    upcall_install_light_mode([](SystemInfo*, int32_t mode) -> int32_t { g_calls += mode; return NO_ERROR; });
    upcall_install_verify_pi_ramp([](SystemInfo*, int32_t) -> int32_t { ++g_calls; return ERR_INVALID_RAMP_INDEX; });
    upcall_install_exposure([](int32_t) -> int32_t { ++g_calls; return NO_ERROR; },
                            [](int32_t* e) -> int32_t { *e = 42; return NO_ERROR; });
    upcall_install_agc_running([] { return true; });
    upcall_install_agc_control([]() -> int32_t { ++g_calls; return ERR_INTERNAL_TQ; },
                               [](bool) -> int32_t { ++g_calls; return NO_ERROR; });
    // The lock release marks the record it is given, showing that the same SystemInfo reaches it.
    upcall_install_acq_lock_release([](SystemInfo* record) { record->acq.acqDevCount = 7; });

    int32_t exposure = 0;
    CaptureMessages messages;
    EXPECT_EQ(upcall_light_mode(&si, 2), NO_ERROR);
    EXPECT_EQ(upcall_verify_pi_ramp(&si, 0), ERR_INVALID_RAMP_INDEX);
    EXPECT_EQ(upcall_set_exposure(5), NO_ERROR);
    EXPECT_EQ(upcall_get_exposure(&exposure), NO_ERROR);
    EXPECT_EQ(exposure, 42);
    EXPECT_TRUE(upcall_agc_running());
    EXPECT_EQ(upcall_agc_stop(), ERR_INTERNAL_TQ);
    EXPECT_EQ(upcall_agc_suspend(false), NO_ERROR);
    upcall_acq_lock_release(&si);
    EXPECT_EQ(si.acq.acqDevCount, 7);
    EXPECT_EQ(g_calls, 6);
    EXPECT_EQ(messages.text(), "");

    // Installing nullptr removes each function, after which the entries behave as unfilled again.
    upcall_install_light_mode(nullptr);
    upcall_install_verify_pi_ramp(nullptr);
    upcall_install_exposure(nullptr, nullptr);
    upcall_install_agc_running(nullptr);
    upcall_install_agc_control(nullptr, nullptr);
    upcall_install_acq_lock_release(nullptr);
    EXPECT_EQ(upcall_light_mode(&si, 1), ERR_NOT_IMPLEMENTED);
    EXPECT_FALSE(upcall_agc_running());
}

}  // namespace
