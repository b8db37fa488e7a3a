// A scripted stand-in for the driver row of any position-instrument kind:
// each operation records its call ("open 5", "init 0", "read", "close"),
// fails with the error scripted for it, and otherwise acts as a device
// would (open stores a handle and holds a block of memory until close gives
// it back, so a test sees what is still open), and reads hand out the
// scripted readings in turn, the last one again once they ran out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/pi_driver_stand_in.h"
#include "support/test_support.h"

struct StandInDevice {
    std::vector<std::string> calls;
    int32_t openError = 0;
    int32_t initError = 0;
    int32_t readError = 0;
    int32_t closeError = 0;
    int32_t initStatus = 0;
    int64_t handle = 77;
    double readIndex = 0.0;  // the index the last read was given
    std::deque<PiReading> readings;
    PiReading last;
    std::unique_ptr<int[]> openBlock;  // held while the device is open

    std::vector<std::string> take();
    // Appends a reading of a counting kind or of a value.
    void count(int32_t c, int32_t status = 0) { readings.push_back({c, 0.0, status}); }
    void value(double v, int32_t status = 0) { readings.push_back({0, v, status}); }
};

StandInDevice& stand_in();

// The lines captured so far, then forgets them.
std::vector<std::string> take_lines(testing_support::CaptureMessages& messages);
// The stand-in row (open, init, read, close all present).
const PiDriverOps& stand_in_ops();

// A fresh slot (the calibration reset's defaults) of one kind with the
// stand-in in the rows of every kind 1 to 12, and messages captured.
class StandInTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void use_kind(int32_t kind) { si_.posInstrType = kind; }
    std::vector<std::string> lines() { return take_lines(messages_); }

    SystemInfo si_{};
    testing_support::CaptureMessages messages_;
    std::vector<std::unique_ptr<ScopedPiDriverRow>> rows_;
};
