// A CAN instrument of a given system type on the bridge simulator, switched
// on and off through the library: the shared virtual clock, deliveries
// inline, the device table initialised as the application does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "calibration/cal_subrecords_alloc.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/line_clock.h"
#include "sim/serial/model_simulator.h"
#include "sim/wavemon/wave_monitor_model.h"
#include "support/test_support.h"
#include "tests/can/can_sim_client.h"
#include "util/dev_table.h"

class CanInstrument : public ::testing::Test {
protected:
    static constexpr std::array<uint8_t, 4> kIp{10, 1, 2, 3};
    static constexpr std::array<uint8_t, 6> kMac{0, 0x50, 0xC2, 1, 2, 3};

    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.lib().error().text;
        // The directories are kept once asked for: one empty folder for the
        // whole program, so the ramp set finds no ramps.
        static const testing_support::TempDir& dirs = *new testing_support::TempDir;
        plat::set_env("TQ_CONFIG_DIR", dirs.path().c_str());
        plat::set_env("TQ_RAMPS_DIR", dirs.path().c_str());
        ASSERT_EQ(dev_init_cntrl(true), 0);
        si_.reset(sb_slot(0));
        sb_release(si_.get());
    }
    void TearDown() override {
        si_.reset();
        sim_.reset();
        dev_close_cntrl();
    }

    // A fresh simulated instrument of `systemType` (bridge firmware
    // `major`.`minor`) and a slot describing it as the calibration file's
    // defaults do.
    void instrument(int32_t systemType, uint8_t major = 1, uint8_t minor = 12) {
        sb_release(si_.get());
        sim_.reset();
        sim_.inline_delivery(true);
        bridge_ = sim_.add_bridge(kIp, kMac, major, minor);
        ASSERT_EQ(sim_.add_family(systemType), 0);
        SystemInfo& si = *si_;
        si.instrBdType = 8;
        si.systemType = systemType;
        si.pzt = si.laps = si.wand = si.zoomUsed = si.dualBrushMotor = si.focusNdw = 1;
        si.diffDiskRate = -1;
        si.diffDiskFraction = 0.85f;
        si.acq.modeRate[0] = 60;
        si.acq.grabRate = 60;
        si.llcChannel[0].freq = 35000;
        si.llcChannel[0].config = 1;
        si.llcRange[0] = 0;
        si.llcRange[1] = 65535;
        si.llcTarget = 140;
        si.sleepTimeout = 600;
        si.badPixels[0].x = -1;  // no bad pixels listed
        const bool castor = systemType == 11 || systemType == 13 || systemType == 22 || systemType == 28 ||
                            systemType == 31 || systemType == 34;
        if (castor) si.pzt = 0;
        if (systemType == 26) si.laps = 0;
        if (systemType == 23 || systemType == 30 || systemType == 33) si.ringSpot = 1;
        si.calFilePath.set("cal.txt");
        if (castor) {
            ASSERT_NE(sb_need_pifoc_info(si), nullptr);
        }
        wm_.with_state([](kelm::sim::WaveMonitorState& w) { w = kelm::sim::WaveMonitorState{}; });
        si.wmComm.set(wm_.device_path().c_str());
        si.wmMonOPD = 0.125;
        si.wmSysGain = 1.5f;
        CanInfo* info = sb_need_can_info(si);
        ASSERT_NE(info, nullptr);
        std::copy(kMac.begin(), kMac.end(), info->macAddress);
        clear_log();
    }

    std::string log_since() const { return sim_.log().substr(logMark_); }
    void clear_log() { logMark_ = sim_.log().size(); }
    // How often `call` appears in the log since clear_log().
    size_t calls(const std::string& call) const {
        const std::string log = log_since();
        size_t n = 0;
        for (size_t at = log.find(call); at != std::string::npos; at = log.find(call, at + 1)) ++n;
        return n;
    }

    // The wave monitor of types 30, 32 and 33 on a pseudo-terminal, on the
    // line clock.
    plat::ScopedLineClock lineTime_;
    kelm::sim::ModelSimulator<kelm::sim::WaveMonitorModel> wm_;
    plat::VirtualClock clock_{plat::VirtualClock::Mode::shared};
    plat::ScopedClock scopedClock_{clock_};
    plat::ClockParticipant participant_;
    CanSim sim_;
    int32_t bridge_ = -1;
    // The library's first slot (the ramp set is kept per slot); released,
    // never deleted.
    struct Release {
        void operator()(SystemInfo* si) const { sb_release(si); }
    };
    std::unique_ptr<SystemInfo, Release> si_;
    size_t logMark_ = 0;
};
