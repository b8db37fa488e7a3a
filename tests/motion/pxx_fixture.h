// The wrapper-library backend end to end: a controller set up with the
// device word "PhasorixX" through the motion wrapper simulator, found
// through KELM_LIB_PATH, on the shared virtual clock (the open's worker and
// the device table's polling thread take part).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "mwi_fixture.h"
#include "platform/clock.h"
#include "util/app_hooks.h"
#include "util/dev_table.h"

// A library double as the simulator logs it.
inline std::string sim_double(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

class PxxTest : public MwiTest {
protected:
    void SetUp() override {
        use_simulator();
        config_ = dir_.file("stage.xml");
        testing_support::write_file(config_, "<stage/>\n");
        sb_release(&sys_);
    }
    void TearDown() override {
        sb_release(&sys_);
        u_app_hooks_reset();
        MwiTest::TearDown();
    }

    // mc_setup with the wrapper library; the calls and messages so far are
    // forgotten.
    int32_t setup() {
        sys_.motionCtrl[0].set(config_);
        sys_.motionCtrl[1].set("PhasorixX");
        const int32_t err = mc_setup(&sys_, 0);
        log_mark_ = sim_->call_log().size();
        return err;
    }
    // setup() that must succeed, messages cleared.
    McInfo* ready() {
        EXPECT_EQ(setup(), NO_ERROR) << messages_.text();
        messages_.clear();
        return sys_.motionCtrlInfo;
    }
    McInfo* info() { return sys_.motionCtrlInfo; }

    // The simulator's calls since the last look.
    std::string calls() {
        const std::string log = sim_->call_log();
        const std::string since = log.substr(std::min(log_mark_, log.size()));
        log_mark_ = log.size();
        return since;
    }
    // Lines of `calls` that start with `prefix`.
    static int count(const std::string& calls, const std::string& prefix) {
        int n = 0;
        for (size_t at = 0; (at = calls.find(prefix, at)) != std::string::npos; at += prefix.size()) {
            if (at == 0 || calls[at - 1] == '\n') ++n;
        }
        return n;
    }
    bool said(const std::string& text) const { return messages_.text().find(text) != std::string::npos; }

    // The clock first: everything after it may use it, and goes before it.
    plat::VirtualClock clock_{1'300'000'000, plat::VirtualClock::Mode::shared};
    plat::ScopedClock use_clock_{clock_};
    plat::ClockParticipant me_;
    testing_support::TempDir dir_;
    std::string config_;
    SystemInfo sys_{};
    size_t log_mark_ = 0;
};
