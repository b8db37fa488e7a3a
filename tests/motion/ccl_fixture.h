// Closed-loop axes against the CAN bridge simulator: amplifier nodes 16 to
// 24 and the interferometer (node 48) modelled, the bridge connected, a
// virtual clock installed and messages captured.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "can/can_dll.h"
#include "can/can_node_ids.h"
#include "errors/err_codes.h"
#include "motion/mc_ccl.h"
#include "motion/mc_info.h"
#include "platform/clock.h"
#include "support/test_support.h"
#include "tests/can/can_sim_client.h"

// The simulated CAN instrument of the closed-loop tests.
class CclBench {
public:
    static constexpr std::array<uint8_t, 4> kIp{10, 1, 2, 4};
    static constexpr std::array<uint8_t, 5> kAmplifiers{16, 18, 20, 22, 24};
    static constexpr uint32_t kAbort = 0x06020000;

    // A fresh simulator with the amplifiers and the interferometer, connected.
    void start() {
        ASSERT_TRUE(sim_.ready()) << sim_.lib().error().text;
        sim_.reset();
        sim_.add_bridge(kIp, {0, 0x50, 0xC2, 1, 2, 4}, 1, 12);
        for (uint8_t node : kAmplifiers) ASSERT_EQ(sim_.add_model(node, "amplifier"), 0);
        ASSERT_EQ(sim_.add_model(CAN_NODE_ID_DMI, "dmi"), 0);
        const CanDll* dll = can_dll();
        ASSERT_NE(dll, nullptr);
        ASSERT_EQ(dll->CAN_Connect(can_ip_to_word(kIp.data())), CAN_STATUS_OK);
        mark_ = sim_.log().size();
    }

    // The simulator's log lines since the last mark, then marks its end.
    std::vector<std::string> take_log() {
        const std::string log = sim_.log();
        std::vector<std::string> lines;
        size_t at = mark_;
        while (at < log.size()) {
            const size_t end = log.find('\n', at);
            lines.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? log.size() : end + 1;
        }
        mark_ = log.size();
        return lines;
    }

    // The nodes of the SDO transfers since the last mark, in order.
    std::vector<int> take_sdo_nodes() {
        static const std::regex kSdo(R"(CAN_SDO(Read|Write)\((\d+),)");
        std::vector<int> nodes;
        for (const std::string& line : take_log()) {
            std::smatch m;
            if (std::regex_search(line, m, kSdo)) nodes.push_back(std::stoi(m[2].str()));
        }
        return nodes;
    }

    // Disarms every transfer fault.
    void disarm() const {
        for (const char* name : {"CAN_SDORead", "CAN_SDOWrite"}) {
            sim_.fail_later(name, 0, 0, 0);
            sim_.sdo_abort(name, 0, 0);
        }
    }

    CanSim sim_;
    size_t mark_ = 0;
};

// A controller record of eight closed-loop axes X, Y, Z, pitch, roll, A
// (no amplifier), T and B (indices 6 and 7), all active with home OK,
// belonging to a CAN installation with the Z external closed loop.
class CclTest : public ::testing::Test {
protected:
    static constexpr int32_t kX = 0, kY = 1, kZ = 2, kPitch = 3, kRoll = 4, kOther = 5;

    void SetUp() override {
        bench_.start();
        si_.instrBdType = CAN_INSTR_BOARD;
        si_.zExternalClosedLoop = 1;
        info_ = mc_alloc_info();
        ASSERT_NE(info_, nullptr);
        const char labels[MC_MAX_AXES] = {'X', 'Y', 'Z', 'P', 'R', 'A', 'T', 'B'};
        for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
            McAxis& a = info_->axes[i];
            a.label = labels[i];
            a.active = 1;
            a.can_closed_loop = 1;
            a.cclHomeOk = 1;
        }
        mc_find_axes(info_);
        info_->sysInfo = &si_;
        si_.motionCtrlInfo = info_;
        bench_.take_log();
        messages_.clear();
    }
    void TearDown() override {
        bench_.disarm();
        sb_release(&si_);
    }

    CanSim& sim() { return bench_.sim_; }
    int64_t now() { return static_cast<int64_t>(clock_.wall_time()); }

    plat::VirtualClock clock_;
    plat::ScopedClock scopedClock_{clock_};
    CclBench bench_;
    SystemInfo si_{};
    McInfo* info_ = nullptr;
    testing_support::CaptureMessages messages_;
};
