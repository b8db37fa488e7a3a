// A calibration slot and a folder for the reader and writer tests: files
// written here are read into slot 1, messages are captured, and the slot is
// emptied again afterwards. A second slot takes what the writer wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "cal_slot_compare.h"
#include "calibration/sb_read_cal.h"
#include "calibration/sb_release.h"
#include "calibration/sb_write_cal.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "support/test_support.h"

// A folder in memory when the machine has one: the tests write many small
// files, and a busy disk's latency would dominate their run.
inline const char* cal_memory_tmp() { return plat::is_directory("/dev/shm") ? "/dev/shm" : nullptr; }

class CalSlotTest : public ::testing::Test {
protected:
    static constexpr int32_t kSlot = 1;
    static constexpr int32_t kOther = 2;
    CalSlotTest() {
        sb_release(&si);
        sb_release(&other);
    }
    ~CalSlotTest() override {
        sb_release(&si);
        sb_release(&other);
    }

    // Writes `text` to a file and reads it into the slot.
    int32_t read_text_file(const std::string& text, const std::string& name = "t.cal") {
        testing_support::write_file(dir.file(name), text);
        return sb_readCal(kSlot, dir.file(name).c_str());
    }
    std::string messages() const { return capture.text(); }

    // Writes the slot, reads the file into the other slot and compares the
    // two but for `unwritten` (see expect_same_slot); when nothing is left
    // out, writing the other slot gives the same bytes again.
    void expect_round_trip(std::string_view unwritten = {}) {
        const std::string first = dir.file("w1.cal");
        const std::string second = dir.file("w2.cal");
        sb_release(&other);
        ASSERT_EQ(sb_writeCal(kSlot, first.c_str()), NO_ERROR) << messages();
        ASSERT_EQ(sb_readCal(kOther, first.c_str()), NO_ERROR) << messages() << testing_support::read_file(first);
        SCOPED_TRACE(testing_support::read_file(first));
        expect_same_slot(si, other, unwritten);
        if (!unwritten.empty()) return;
        ASSERT_EQ(sb_writeCal(kOther, second.c_str()), NO_ERROR) << messages();
        EXPECT_EQ(testing_support::read_file(first), testing_support::read_file(second));
    }

    testing_support::ScopedEnv tmp{"TMPDIR", cal_memory_tmp() != nullptr ? cal_memory_tmp() : std::getenv("TMPDIR")};
    testing_support::TempDir dir;
    testing_support::CaptureMessages capture;
    SystemInfo& si = gl_sys_info[kSlot];
    SystemInfo& other = gl_sys_info[kOther];
};

#ifndef KELM_EXAMPLES_DIR
#error "KELM_EXAMPLES_DIR names the examples folder"
#endif
inline std::string cal_example(const char* name) { return std::string(KELM_EXAMPLES_DIR) + "/cal/" + name; }
