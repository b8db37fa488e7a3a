// The serial controller backend end to end: a McInfo of the serial kind
// whose port is the controller simulator's pseudo-terminal, on the line
// clock (serial time) and a simple virtual clock (the backend's pauses).
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "motion/backends/nova_backend.h"
#include "motion/backends/nova_link.h"
#include "motion/mc_info.h"
#include "motion/mc_ops.h"
#include "platform/clock.h"
#include "platform/line_clock.h"
#include "sim/motion/nova_controller_model.h"
#include "sim/serial/model_simulator.h"
#include "support/test_support.h"
#include "util/app_hooks.h"

using kelm::sim::NovaControllerModel;
using kelm::sim::NovaControllerState;
using kelm::sim::ReplyFault;

class NovaTest : public ::testing::Test {
protected:
    static constexpr int32_t kX = 0;
    static constexpr int32_t kY = 1;
    static constexpr int32_t kZ = 2;
    static constexpr int32_t kInactiveAxis = 4;

    void SetUp() override {
        info_ = mc_alloc_info();
        ASSERT_NE(info_, nullptr);
        info_->kind = MC_KIND_NOVA;
        info_->fwMajor = 2;
        info_->fwMinor = 3;
        info_->pollMs = 5;
        for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
            McAxis& a = info_->axes[i];
            a.active = i < 4 ? 1 : 0;  // axes 4 and 5 are not fitted
            a.steps = 200;
            a.microsteps = 10;
            a.pitch = 5.0f;  // 10000 counts per unit
            a.homeSearchDist = FLT_MAX;
            a.rawPos = MC_RAW_POS_NA;
            a.reportedPos = FLT_MAX;
            a.homeFound = 1;
            a.homeType = 1;
        }
        const char labels[MC_MAX_AXES + 1] = "XYZA56ab";
        for (int32_t i = 0; i < MC_MAX_AXES; ++i) info_->axes[i].label = labels[i];
        mc_find_axes(info_);
        gl_mc_ops = mc_filled_ops(g_mc_nova_ops);
        ASSERT_EQ(mc_open_comm_nova(nullptr, info_, sim_.device_path().c_str(), 0), NO_ERROR);
        messages_.clear();
    }
    void TearDown() override {
        if (info_->handle != MC_HANDLE_CLOSED) mc_close_comm_nova(info_);
        mc_free_info(info_);
        mc_install_reset_ops();
        u_app_hooks_reset();
    }

    // Runs `f` on the simulator's state with its thread held off.
    template <typename F>
    void with_model(F&& f) {
        sim_.with_state(std::forward<F>(f));
    }
    // The commands the controller received since the last look.
    std::vector<std::string> commands() {
        std::vector<std::string> out;
        with_model([&](NovaControllerState& s) {
            out = s.commands;
            s.commands.clear();
        });
        return out;
    }
    bool said(const std::string& text) const { return messages_.text().find(text) != std::string::npos; }
    // A line the controller sends on its own.
    void controller_sends(const std::string& text) { sim_.serial().send_unsolicited(NovaControllerModel::line(text)); }

    // Serial time first: the simulator takes it for its lifetime.
    plat::ScopedLineClock line_time_;
    plat::VirtualClock clock_{};
    plat::ScopedClock use_clock_{clock_};
    kelm::sim::ModelSimulator<NovaControllerModel> sim_;
    testing_support::CaptureMessages messages_;
    McInfo* info_ = nullptr;
};
