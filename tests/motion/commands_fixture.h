// The set-up of the stage-command tests: the scripted backend behind a
// serial controller of six axes (X, Y, Z, pitch, roll, T), all homed, on a
// virtual clock, with the application's abort query under the test's hand.
#pragma once

#include <atomic>
#include <cfloat>
#include <cmath>
#include <optional>

#include "errors/err_codes.h"
#include "model_fixture.h"
#include "motion/commands/mc_commands.h"
#include "platform/clock.h"
#include "util/app_hooks.h"

// X: 10000 counts per inch, travel [-2, 2]; the rotary axes copy it.
inline constexpr const char* kSixAxisConfig =
    "AXIS 0\nNAME X\nGOT_AXIS 1\nGOT_LIMITS 1\nHOME_TYPE 1\nSTEPS_PER_REV 200\nMICROSTEP 10\n"
    "PITCH_GEARRATIO 5 REVS_PER_IN\nTRAVEL 0 -2 2\nCONFIG bench 1 2\n"
    "AXIS 1\nCOPY 0\nNAME Y\n"
    "AXIS 2\nNAME Z\nGOT_AXIS 1\nGOT_LIMITS 1\nHOME_TYPE 5\nSTEPS_PER_REV 400\nMICROSTEP 8\n"
    "PITCH_GEARRATIO 2 REVS_PER_MM\nTRAVEL 0 -1 1\n"
    "AXIS 3\nCOPY 0\nNAME P\nAXIS 4\nCOPY 0\nNAME R\nAXIS 5\nCOPY 0\nNAME T\n";

inline constexpr int32_t kX = 0;
inline constexpr int32_t kY = 1;
inline constexpr int32_t kZ = 2;
inline constexpr int32_t kP = 3;
inline constexpr int32_t kR = 4;
inline constexpr int32_t kT = 5;

inline std::atomic<int32_t> g_commands_abort{0};

class McCommands : public McModelTest {
protected:
    void SetUp() override {
        McModelTest::SetUp();
        testing_support::write_file(config_path_, kSixAxisConfig);
        for (uint8_t& h : fake().homeState) h = 1;
        info_ = init_serial();
        ASSERT_NE(info_, nullptr);
        use_clock_.emplace(clock_);
        // Programmed moves start with the joysticks off (the bracket's work).
        gl_mc_ops.disable_joy(info_, MC_ALL_AXES);
        fake().take();
        g_commands_abort = 0;
        u_app_hooks_set(AppHooks{[](int32_t) { return g_commands_abort.load(); }, nullptr, nullptr});
    }
    void TearDown() override {
        u_app_hooks_reset();
        use_clock_.reset();
        McModelTest::TearDown();
    }

    // The stacks are back where they started.
    void expect_stacks_popped() {
        EXPECT_EQ(info_->joyStackIndex, -1);
        EXPECT_EQ(info_->posReportStackIndex, -1);
    }
    // The joysticks on, as an application leaves them between moves.
    void joysticks_on() {
        gl_mc_ops.enable_joy(info_, MC_ALL_AXES);
        fake().take();
    }
    // A target array with no target.
    static std::array<float, MC_MAX_AXES> no_targets() {
        std::array<float, MC_MAX_AXES> t;
        t.fill(FLT_MAX);
        return t;
    }

    plat::VirtualClock clock_;
    std::optional<plat::ScopedClock> use_clock_;
    McInfo* info_ = nullptr;
};

// The calls of one status poll of a wait: the controller, then every axis.
inline const Calls kPoll = {"get_status 9", "get_status 8"};

inline Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
