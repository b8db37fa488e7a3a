// The set-up of the model tests: the fake backend, a calibration slot,
// a configuration file of three axes and captured messages.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calibration/sb_release.h"
#include "errors/err_name.h"
#include "fake_backend.h"
#include "motion/mc_backend.h"
#include "motion/mc_model.h"
#include "support/test_support.h"
#include "util/dev_table.h"
#include "util/upcalls.h"

// Y is a copy of X under another name; "CONFIG bench 1 2" matches the fake's default name and
// version, so initialisation passes unless a test changes the fake.
inline constexpr const char* kStageConfig =
    "AXIS 0\nNAME X\nGOT_AXIS 1\nGOT_LIMITS 1\nHOME_TYPE 1\nSTEPS_PER_REV 200\nMICROSTEP 10\n"
    "PITCH_GEARRATIO 5 REVS_PER_IN\nTRAVEL 0 -2 2\nCONFIG bench 1 2\n"
    "AXIS 1\nCOPY 0\nNAME Y\n"
    "AXIS 2\nNAME Z\nGOT_AXIS 1\nGOT_LIMITS 1\nHOME_TYPE 5\nSTEPS_PER_REV 400\nMICROSTEP 8\n"
    "PITCH_GEARRATIO 2 REVS_PER_MM\nTRAVEL 0 -1 1\n";

class McModelTest : public ::testing::Test {
protected:
    // The fake is reset before anything can reach the backend, and both the global slot 0 and the
    // test's own slot start released.
    void SetUp() override {
        sb_release(&gl_sys_info[0]);
        gl_sys_info[0].calFilePath.set("cal.test");
        fake_reset();
        config_path_ = dir_.file("stage.cfg");
        testing_support::write_file(config_path_, kStageConfig);
        sb_release(&sys_);
    }
    void TearDown() override {
        if (sys_.motionCtrlInfo != nullptr) {
            // A test that failed midway may leave the controller registered; removing the entry
            // before freeing the record keeps the device table clean for the next test.
            if (sys_.motionCtrlInfo->handle != MC_HANDLE_CLOSED && dev_is_registered(sys_.motionCtrlInfo->handle)) {
                dev_remove_device(sys_.motionCtrlInfo->handle);
            }
            mc_free_info(sys_.motionCtrlInfo);
            sys_.motionCtrlInfo = nullptr;
        }
        sb_release(&sys_);
        while (dev_is_registered(fake().openHandle)) dev_remove_device(fake().openHandle);
        // The labels are global and would otherwise be sent by the next test's initialisation.
        mc_set_fkey_labels(nullptr);
        fake_unregister();
        sb_release(&gl_sys_info[0]);
    }

    // An initialised controller on the serial backend, calls forgotten.
    McInfo* init_serial() {
        sys_.motionCtrlInfo = mc_alloc_info();
        EXPECT_EQ(mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0), NO_ERROR) << messages_.text();
        // Discards the initialisation's calls and messages so a test sees only its own.
        fake().take();
        messages_.clear();
        return sys_.motionCtrlInfo;
    }

    testing_support::TempDir dir_;
    testing_support::CaptureMessages messages_;
    std::string config_path_;
    SystemInfo sys_{};
};

using Calls = std::vector<std::string>;
