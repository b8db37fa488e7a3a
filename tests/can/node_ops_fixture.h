// A CAN instrument on the bridge simulator: every node model present, the
// bridge connected, a virtual clock installed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "can/can_dll.h"
#include "can/can_node_ids.h"
#include "platform/clock.h"
#include "tests/can/can_sim_client.h"

class CanNodeFixture : public ::testing::Test {
protected:
    // The same address is used for the simulated bridge and for connecting, so the two must stay
    // identical.
    static constexpr std::array<uint8_t, 4> kIp{10, 1, 2, 3};

    void SetUp() override {
        // If the simulator library did not load, the test stops here with the library's error
        // text.
        ASSERT_TRUE(sim_.ready()) << sim_.lib().error().text;
        sim_.reset();
        bridge_ = sim_.add_bridge(kIp, {0, 0x50, 0xC2, 1, 2, 3}, 1, 12);
        const struct {
            uint8_t node;
            const char* model;
        } nodes[] = {{CAN_NODE_ID_RAMP, "bridge"},  {CAN_NODE_ID_LED, "led"},     {CAN_NODE_ID_TRIPLEPZT, "pzt"},
                     {CAN_NODE_ID_LARGEAP, "pzt"},  {CAN_NODE_ID_BRUSHMOTOR, "brushmotor"},
                     {CAN_NODE_ID_FOCUS_NDW, "motor"}, {CAN_NODE_ID_AUX_MOTOR, "motor"},
                     {CAN_NODE_ID_DD_RS, "motor"},  {CAN_NODE_ID_DD_ZOOM, "motor"}, {CAN_NODE_ID_DMI, "dmi"}};
        // Each model must be added without error; the failing model is named.
        for (const auto& n : nodes) ASSERT_EQ(sim_.add_model(n.node, n.model), 0) << n.model;
        connect();
        si_ = std::make_unique<SystemInfo>();
        si_->instrBdType = 8;
        si_->systemType = 23;
        // The info record is initialised first, then given the same 1.12 firmware as the simulated
        // bridge, so the two agree.
        can_info_init(info_);
        info_.firmwareMajor = 1;
        info_.firmwareMinor = 12;
        si_->canInfo = &info_;
        CanRunState& can = si_->can;
        // All node presence flags start at 1, so a node wrapper refuses only when a test clears
        // its flag.
        can.hasTriplePzt = can.hasLargeAp = can.hasZoomDiffuser = can.hasRingSpotDiffuser = can.hasFocusNdw = 1;
        can.hasAuxMotor = can.hasDualBrushMotor = 1;
    }

    void connect() {
        const CanDll* dll = can_dll();
        ASSERT_NE(dll, nullptr);
        ASSERT_EQ(dll->CAN_Connect(can_ip_to_word(kIp.data())), CAN_STATUS_OK);
    }

    // A fresh simulated instrument of `systemType` and a slot describing it
    // as the calibration file's defaults do.
    void instrument(int32_t systemType) {
        // Rebuilds the simulator with the family's node set for the given system type and
        // reconnects before the slot is filled in.
        sim_.reset();
        sim_.add_bridge(kIp, {0, 0x50, 0xC2, 1, 2, 3}, 1, 12);
        ASSERT_EQ(sim_.add_family(systemType), 0);
        connect();
        si_->canInfo = nullptr;  // the fixture's own record, not the slot's
        sb_release(si_.get());
        si_->instrBdType = 8;
        si_->systemType = systemType;
        si_->pzt = si_->laps = si_->wand = si_->zoomUsed = si_->dualBrushMotor = si_->focusNdw = 1;
        si_->diffDiskRate = -1;
        si_->diffDiskFraction = 0.85f;
        si_->acq.modeRate[0] = 60;
        si_->llcChannel[0].freq = 35000;
        si_->llcChannel[0].config = 1;
        can_info_init(info_);
        info_.firmwareMajor = 1;
        info_.firmwareMinor = 12;
        si_->canInfo = &info_;
        // For these six system types pzt is cleared.
        const bool castor = systemType == 11 || systemType == 13 || systemType == 22 || systemType == 28 ||
                            systemType == 31 || systemType == 34;
        if (castor) si_->pzt = 0;
        if (systemType == 26) si_->laps = 0;
        if (systemType == 23 || systemType == 30 || systemType == 33) si_->ringSpot = 1;
    }

    // The SDO calls logged since the last clear_log().
    std::string log_since() const { return sim_.log().substr(logMark_); }
    // Records the current end of the simulator log, so log_since() returns only the calls made
    // after this point.
    void clear_log() { logMark_ = sim_.log().size(); }

    // The members are initialised in declaration order, so clock_ must stay above scopedClock_,
    // which is built from it.
    CanSim sim_;
    // The handle returned when SetUp adds the bridge; it is -1 until then.
    int32_t bridge_ = -1;
    std::unique_ptr<SystemInfo> si_;
    // si_->canInfo points at this record, so changing its firmware fields changes what the
    // operations see.
    CanInfo info_{};
    plat::VirtualClock clock_;
    plat::ScopedClock scopedClock_{clock_};
    size_t logMark_ = 0;
};
