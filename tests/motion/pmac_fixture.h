// The PMAC backend against the simulator of its communication library,
// found through KELM_LIB_PATH: a controller record of the PMAC kind with
// axes X (motor 1), Y (motor 2), Z (no motor) and an inactive fourth axis.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "errors/err_codes.h"
#include "motion/mc_info.h"
#include "motion/mc_pmac.h"
#include "platform/clock.h"
#include "sim/shlib/sim_library.h"
#include "support/test_support.h"

class PmacRealTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim_ = std::make_unique<kelm_sim::SimulatorLibrary>("PComm32.dll");
        ASSERT_TRUE(sim_->is_open()) << sim_->error().text;
        sim_->reset();
        info_ = fresh_info();
    }
    void TearDown() override {
        for (McInfo* info : infos_) {
            if (info->handle != MC_HANDLE_CLOSED) mc_close_comm_pmac(info);
            mc_free_info(info);
        }
        sim_->reset();
    }

    // A PMAC record with the fixture's axes, freed at the end.
    McInfo* fresh_info() {
        McInfo* info = mc_alloc_info();
        info->kind = MC_KIND_PMAC;
        const char labels[] = "XYZR";
        const int16_t motors[] = {1, 2, 0, 4};
        for (int i = 0; i < 4; ++i) {
            McAxis& a = info->axes[i];
            a.label = labels[i];
            a.active = i < 3 ? 1 : 0;
            a.motorNum = motors[i];
            a.steps = 200;
            a.microsteps = 10;
            a.pitch = 1000.0f;
            a.velScale = 16;
            a.mode = MC_MODE_RELATIVE;
            a.rawPos = MC_RAW_POS_NA;
        }
        infos_.push_back(info);
        return info;
    }
    // Opens `info` (the fixture's by default) on the device word.
    int32_t open(const char* word = "PMAC", McInfo* info = nullptr) {
        const int32_t err = mc_open_comm_pmac(nullptr, info != nullptr ? info : info_, word, 0);
        log_mark_ = sim_->call_log().size();
        return err;
    }
    void preset(const std::string& key, const std::string& value) {
        ASSERT_TRUE(sim_->preset(key.c_str(), value.c_str())) << key << " " << value;
    }
    // The simulator's calls since the last look.
    std::string calls() {
        const std::string log = sim_->call_log();
        const std::string since = log.substr(std::min(log_mark_, log.size()));
        log_mark_ = log.size();
        return since;
    }
    bool said(const std::string& text) const { return messages_.text().find(text) != std::string::npos; }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
        return n;
    }

    std::unique_ptr<kelm_sim::SimulatorLibrary> sim_;
    std::vector<McInfo*> infos_;
    McInfo* info_ = nullptr;
    size_t log_mark_ = 0;
    testing_support::CaptureMessages messages_;
};

// The same on the shared virtual clock: the action polls pass in its time.
class PmacTest : public PmacRealTimeTest {
protected:
    uint64_t now_ms() { return clock_.monotonic_us() / 1000; }

    plat::VirtualClock clock_{1'300'000'000, plat::VirtualClock::Mode::shared};
    plat::ScopedClock use_clock_{clock_};
    plat::ClockParticipant me_;
};
