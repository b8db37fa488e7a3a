// The two-channel VEX board on both of its transports, for tests that run
// the same cases over each: kind 8 as node 48 of the CAN bridge simulator,
// kind 10 behind the motion wrapper simulator with the wrapper backend
// open. Each fixture presets the board the same way and counts its resets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "motion/mwi_bind.h"
#include "posinstr/drivers/pi_pxx_vex501.h"
#include "posinstr/drivers/pi_vex501.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "tests/can/node_ops_fixture.h"
#include "tests/motion/pxx_fixture.h"

// No value: what a capture leaves where it converts nothing.
inline constexpr double kNoValue = std::numeric_limits<double>::infinity();
// A ready board: reference and both measurement signals present.
inline constexpr uint32_t kBoardReady = 0x106;

// A board count in millimetres, computed here from the board's constants.
inline double board_mm(int32_t count, double index = 1.0) {
    return 2.0 * (6.32992e-7 / index) * count / 512.0 * 1000.0;
}

// Messages with each leading time stamp replaced by "T".
inline std::string unstamped(const std::string& text) {
    static const std::regex stamp(R"((^|\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(text, stamp, "$1T");
}

class Vex501Can : public CanNodeFixture {
protected:
    static constexpr int32_t kKind = PI_KIND_VEX501;
    static constexpr const char* kWord = "VEX501";
    static constexpr const char* kParamWord = "VEX501";
    static constexpr const char* kInitName = "pi_vex501_init";
    static constexpr const char* kCloseWord = "VEX 501";

    void SetUp() override {
        CanNodeFixture::SetUp();
        si_->posInstrType = kKind;
        si_->posInstrArg[0].set("13");
    }
    SystemInfo* info() { return si_.get(); }
    int64_t open_handle() const { return 1; }
    std::string messages() const { return unstamped(messages_.text()); }
    void clear_messages() { messages_.clear(); }

    int32_t open() { return pi_vex501_open(info()); }
    int32_t init(uint8_t flag) { return pi_vex501_init(info(), flag); }
    int32_t read(double index, double* value) { return pi_vex501_read_pos(info(), index, value); }
    int32_t capture(double index, double* values, int32_t length) {
        return pi_vex501_read_capture_buffer(info(), index, values, length);
    }
    int32_t close() { return pi_vex501_close(info()); }

    void status(uint32_t word) { sim_.set_value(48, 0x1002, 0, word, 4); }
    void count(uint8_t channel, int32_t value) { sim_.set_value(48, 0x6020, channel, static_cast<uint32_t>(value), 4); }
    int32_t count_of(uint8_t channel) { return static_cast<int32_t>(sim_.value(48, 0x6020, channel)); }
    // The buffer's length and its values, each sent big-endian.
    void capture_counts(const std::vector<int32_t>& counts) {
        std::vector<uint8_t> bytes;
        for (const int32_t c : counts)
            for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(c) >> shift));
        sim_.set_value(48, 0x2002, 3, static_cast<uint32_t>(counts.size()), 4);
        sim_.set_object(48, 0x2002, 4, bytes);
    }
    void never_ready() { ASSERT_TRUE(sim_.preset("node48.reset_sticky", "1")); }
    // Resets since the last look: a reset writes 0x8000 to 0x2100.
    int resets() {
        const bool reset = sim_.value(48, 0x2100, 0) == 0x8000;
        sim_.set_value(48, 0x2100, 0, 0, 2);
        return reset ? 1 : 0;
    }

    testing_support::CaptureMessages messages_;
};

class PxxVex501 : public PxxTest {
protected:
    static constexpr int32_t kKind = PI_KIND_PXXVEX501;
    static constexpr const char* kWord = "PXX VEX501";
    static constexpr const char* kParamWord = "PXXVEX501";
    static constexpr const char* kInitName = "pi_pxx_vex501_init";
    static constexpr const char* kCloseWord = "PXX VEX 501";

    void SetUp() override {
        PxxTest::SetUp();
        ASSERT_NE(ready(), nullptr);
        sys_.posInstrType = kKind;
        sys_.posInstrArg[0].set("13");
    }
    SystemInfo* info() { return &sys_; }
    int64_t open_handle() const { return sys_.motionCtrlInfo->handle; }
    std::string messages() const { return unstamped(messages_.text()); }
    void clear_messages() { messages_.clear(); }

    int32_t open() { return pi_pxx_vex501_open(info()); }
    int32_t init(uint8_t flag) { return pi_pxx_vex501_init(info(), flag); }
    int32_t read(double index, double* value) { return pi_pxx_vex501_read_pos(info(), index, value); }
    int32_t capture(double index, double* values, int32_t length) {
        return pi_pxx_vex501_read_capture_buffer(info(), index, values, length);
    }
    int32_t close() { return pi_pxx_vex501_close(info()); }

    void preset(const char* key, const std::string& value) { ASSERT_TRUE(sim_->preset(key, value.c_str())) << key; }
    void status(uint32_t word) { preset("dmi_status", std::to_string(word)); }
    void count(uint8_t channel, int32_t value) {
        preset("dmi_count", std::to_string(channel) + "," + std::to_string(value));
    }
    int32_t count_of(uint8_t channel) {
        int32_t value = 0;
        EXPECT_EQ(mwi()->GetDmiPosition_MWI(open_handle(), channel, &value), 0);
        return value;
    }
    void capture_counts(const std::vector<int32_t>& counts) {
        std::string text;
        for (const int32_t c : counts) {
            if (!text.empty()) text += ',';
            text += std::to_string(c);
        }
        preset("dmi_capture", text);
    }
    void never_ready() { preset("dmi_reset_sticky", "1"); }
    int resets() { return PxxTest::count(calls(), "DmiReset_MWI()"); }
};
