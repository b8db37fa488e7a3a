// Shared set-up of the configuration-file tests: a temporary folder, a
// calibration slot 0 that counts as read, and captured messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calibration/sb_release.h"
#include "motionconfig/mc_config.h"
#include "support/test_support.h"

class McConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        sb_release(&gl_sys_info[0]);
        gl_sys_info[0].calFilePath.set("cal.test");
        config_ = std::make_unique<McConfig>();
        mc_config_defaults(config_.get());
    }
    void TearDown() override { sb_release(&gl_sys_info[0]); }

    // Writes `text` as the configuration file and reads it into a record
    // with the defaults.
    int32_t parse(const std::string& text) {
        mc_config_defaults(config_.get());
        const std::string path = dir_.file("stage.cfg");
        testing_support::write_file(path, text);
        messages_.clear();
        return mc_parse_config(path.c_str(), config_.get());
    }
    McConfig& config() { return *config_; }
    std::string messages() const { return messages_.text(); }
    static std::string line_message(const char* error, int line) {
        return "-***- " + std::string(error) + " in Line " + std::to_string(line) + " of configuration file -***-\n";
    }

    testing_support::TempDir dir_;
    testing_support::CaptureMessages messages_;

private:
    std::unique_ptr<McConfig> config_;
};
