// The motion wrapper library's simulator, loaded from the folder of the
// full simulator or of one of its variants.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sim/shlib/sim_library.h"
#include "support/test_support.h"

// The folder the tests' KELM_LIB_PATH names, with an optional variant.
inline std::string mwi_sim_folder(const char* variant = nullptr) {
    const char* base = std::getenv("KELM_LIB_PATH");
    std::string folder = base != nullptr ? base : "";
    if (variant != nullptr) folder += std::string("/") + variant;
    return folder;
}

class MwiTest : public ::testing::Test {
protected:
    // Points KELM_LIB_PATH at `variant` (null: the full simulator) and loads
    // the simulator found there.
    void use_simulator(const char* variant = nullptr) {
        sim_.reset();
        path_.reset();  // restores the old value before the new one is set
        path_ = std::make_unique<testing_support::ScopedEnv>("KELM_LIB_PATH", mwi_sim_folder(variant).c_str());
        sim_ = std::make_unique<kelm_sim::SimulatorLibrary>("MotionWrapperInterface.dll");
        ASSERT_TRUE(sim_->is_open()) << sim_->error().text;
        sim_->reset();
    }
    void TearDown() override {
        sim_.reset();
        path_.reset();
    }

    std::unique_ptr<testing_support::ScopedEnv> path_;
    std::unique_ptr<kelm_sim::SimulatorLibrary> sim_;
    testing_support::CaptureMessages messages_;
};
