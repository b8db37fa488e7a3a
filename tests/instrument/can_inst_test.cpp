// The CAN switch-on and switch-off end to end on the bridge simulator: a
// whole instrument of each family, each step's failure, and what a switch-off
// and a released slot leave behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "can/can_events.h"
#include "errors/err_codes.h"
#include "instrument/can_inst.h"
#include "light/can_agc.h"
#include "light/sleep_mode.h"
#include "support/test_support.h"
#include "tests/can/pdo_maker.h"
#include "tests/instrument/can_inst_fixture.h"

namespace {

using testing_support::CaptureMessages;

// Whether `needles` appear in `text` in this order.
::testing::AssertionResult in_order(const std::string& text, const std::vector<std::string>& needles) {
    size_t at = 0;
    for (const std::string& n : needles) {
        const size_t found = text.find(n, at);
        if (found == std::string::npos) return ::testing::AssertionFailure() << "\"" << n << "\" not in order in\n" << text;
        at = found + n.size();
    }
    return ::testing::AssertionSuccess();
}

// Every family switches its whole instrument on in the bridge's call order
// and off again; the record is gone afterwards.
TEST_F(CanInstrument, EveryFamilySwitchesOnAndOff) {
    const struct {
        int32_t systemType;
        int32_t pifocMode;
        bool sleeps;
    } cases[] = {
        {11, 1, false}, {13, 1, false}, {22, 1, false}, {28, 1, false}, {31, 1, false}, {34, 1, false},
        {29, 2, false}, {35, 2, false}, {23, 2, true},  {25, 2, true},  {26, 2, false}, {30, 0, true},
        {32, 0, true},  {33, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemType);
        instrument(c.systemType);
        CaptureMessages messages;
        ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR) << messages.text();
        EXPECT_TRUE(in_order(messages.text(), {"Found CAN bridge\n", "MAC address: 00 50 C2 01 02 03\n",
                                               "IP  address: 10.1.2.3\n",
                                               "Bridge firmware version: major = 1, minor = 12\n",
                                               "DLL version: major = 0, minor = 0\n",
                                               "Instrument CAN node status:\n", "Instrument ON\n"}));
        EXPECT_TRUE(in_order(log_since(), {"CAN_EnumerateBridges(127)", "CAN_Connect(10.1.2.3)",
                                           "CAN_GetFirmwareVersion()", "CAN_GetBridgeConfiguration()",
                                           "CAN_GetLastBridgeError()", "CAN_EnumerateNodes()",
                                           "CAN_RegisterEvents(handler, handler)"}));
        EXPECT_EQ(calls("CAN_SetBridgeConfiguration"), 0u) << "(127, 1000) read back";
        EXPECT_EQ(calls("CAN_Connect"), 1u);
        EXPECT_EQ(si_->instr.pifocMode, c.pifocMode);
        EXPECT_TRUE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE));
        EXPECT_EQ(sim_.handlers(), 3);
        EXPECT_EQ(sleep_mode_running(), c.sleeps);
        EXPECT_EQ(sim_.value(127, 0x2010, 2) & 0x2900, 0x2100u) << "trigger bits set, no PI scanner";
        // The wave monitor's laser is switched on and its configured value sent.
        std::vector<std::string> commands;
        wm_.with_state([&](kelm::sim::WaveMonitorState& w) {
            commands = w.commands;
            w.commands.clear();
        });
        if (c.systemType == 30) {
            EXPECT_TRUE(in_order(testing::PrintToString(commands), {"LO?", "LO=1", "CL=1250000", "MS?"}));
        } else if (c.systemType == 32 || c.systemType == 33) {
            EXPECT_TRUE(in_order(testing::PrintToString(commands), {"LO?", "LO=1", "SS=1.500000"}));
            EXPECT_EQ(si_->pzt, 0);
            EXPECT_EQ(si_->laps, 0);
        } else {
            EXPECT_TRUE(commands.empty());
        }

        clear_log();
        messages.clear();
        EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
        EXPECT_TRUE(messages.text().ends_with("Instrument OFF\n")) << messages.text();
        EXPECT_EQ(si_->canInfo, nullptr);
        EXPECT_FALSE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE));
        EXPECT_EQ(sim_.handlers(), 0);
        EXPECT_FALSE(sleep_mode_running());
        EXPECT_EQ(sim_.value(127, 0x2010, 2) & 0x100, 0u);
        EXPECT_TRUE(in_order(log_since(), {"CAN_RegisterEvents", "CAN_Disconnect()"}));
        EXPECT_EQ(sim_.connected_bridge(), -1);
    }
}

// A laser that is on already (bit 15 of the status) is not switched again.
TEST_F(CanInstrument, ALaserThatIsOnIsLeftAlone) {
    instrument(32);
    wm_.with_state([](kelm::sim::WaveMonitorState& w) { w.laserOn = w.laserWanted = true; });
    CaptureMessages messages;
    ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR) << messages.text();
    std::vector<std::string> commands;
    wm_.with_state([&](kelm::sim::WaveMonitorState& w) { commands = w.commands; });
    EXPECT_EQ(commands, (std::vector<std::string>{"LO?", "SS=1.500000"}));
    EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
}

struct StepFailure {
    const char* name;
    void (*arrange)(CanInstrument& t);
    int32_t expected;
    std::vector<std::string> messages;  // in this order
    uint64_t pausedMs;
};

class CanInstrumentSteps : public CanInstrument {
public:
    CanSim& sim() { return sim_; }
    int32_t bridge() const { return bridge_; }
    SystemInfo& si() { return *si_; }
};

// Each step's failure: its code, its line and "can_inst_on: <error>".
TEST_F(CanInstrumentSteps, EachStepFailsWithItsCode) {
    const StepFailure cases[] = {
        {"no MAC address", [](CanInstrument& t) { static_cast<CanInstrumentSteps&>(t).si().canInfo->macAddress[0] = 0xFF; },
         ERR_CAN_MACADDRESS_ERROR, {"can_inst_on: ERR_CAN_MACADDRESS_ERROR\n"}, 0},
        {"enumeration fails", [](CanInstrument& t) { static_cast<CanInstrumentSteps&>(t).sim().fail("CAN_EnumerateBridges", -1); },
         ERR_CAN_FINDING_BRIDGE, {"find_bridge: CAN_EnumerateBridges failed\n", "can_inst_on: ERR_CAN_FINDING_BRIDGE\n"}, 0},
        {"no bridges", [](CanInstrument& t) { static_cast<CanInstrumentSteps&>(t).sim().preset("bridge0.listed_from", "9"); },
         ERR_CAN_FINDING_BRIDGE, {"find_bridge: CAN_EnumerateBridges found no CAN bridges\n"}, 0},
        {"three misses",
         [](CanInstrument& t) {
             auto& s = static_cast<CanInstrumentSteps&>(t);
             s.sim().add_bridge({10, 9, 9, 9}, {0, 0x50, 0xC2, 9, 9, 9});
             s.sim().preset("bridge0.listed_from", "4");
         },
         ERR_CAN_MACADDRESS_ERROR, {"CAN bridge with MAC address 00 50 C2 01 02 03 not found on network\n"}, 4000},
        {"connect", [](CanInstrument& t) { static_cast<CanInstrumentSteps&>(t).sim().fail("CAN_Connect", -3); },
         ERR_CAN_FINDING_BRIDGE, {"can_inst_on: CAN_Connect canErr = -3\n"}, 0},
        {"firmware", [](CanInstrument& t) { static_cast<CanInstrumentSteps&>(t).sim().fail("CAN_GetFirmwareVersion", -2); },
         ERR_CAN_BRIDGE_ERROR, {"can_inst_on: CAN_GetFirmwareVersion canErr = -2\n"}, 0},
        {"configuration read",
         [](CanInstrument& t) { static_cast<CanInstrumentSteps&>(t).sim().fail("CAN_GetBridgeConfiguration", -4); },
         ERR_CAN_BRIDGE_ERROR, {"can_inst_on: CAN_GetBridgeConfiguration canErr = -4\n"}, 0},
        {"configuration write",
         [](CanInstrument& t) {
             auto& s = static_cast<CanInstrumentSteps&>(t);
             s.sim().set_bridge_config(s.bridge(), 5, 500);
             s.sim().fail("CAN_SetBridgeConfiguration", -1);
         },
         ERR_CAN_BRIDGE_ERROR, {"can_inst_on: CAN_SetBridgeConfiguration canErr = -1\n"}, 0},
        {"reconnect after configuration",
         [](CanInstrument& t) {
             auto& s = static_cast<CanInstrumentSteps&>(t);
             s.sim().set_bridge_config(s.bridge(), 5, 500);
             s.sim().fail_later("CAN_Connect", 1, -3);
         },
         ERR_CAN_FINDING_BRIDGE, {"can_inst_on: CAN_Connect canErr = -3\n"}, 2000},
        {"error read", [](CanInstrument& t) { static_cast<CanInstrumentSteps&>(t).sim().fail("CAN_GetLastBridgeError", -1); },
         ERR_CAN_BRIDGE_ERROR, {"can_inst_on: CAN_GetLastBridgeError canErr = -1\n"}, 0},
        {"reset fails",
         [](CanInstrument& t) {
             auto& s = static_cast<CanInstrumentSteps&>(t);
             s.sim().set_bridge_error(s.bridge(), 5, 1);
             s.sim().fail("CAN_ResetBridge", -1);
         },
         ERR_HW_FAIL, {"CAN_ResetBridge canErr -1\n", "can_inst_on: ERR_HW_FAIL\n"}, 0},
        {"never cleared",
         [](CanInstrument& t) {
             auto& s = static_cast<CanInstrumentSteps&>(t);
             s.sim().set_bridge_error(s.bridge(), 7, -1);
         },
         ERR_CAN_BRIDGE_ERROR,
         {"can_inst_on: Unable to reset bridge with no errors after 10 tries: CAN_GetLastBridgeError = 7\n",
          "can_inst_on: ERR_CAN_BRIDGE_ERROR\n"},
         20000},
        {"family", [](CanInstrument& t) { static_cast<CanInstrumentSteps&>(t).sim().set_node(64, false); },
         ERR_CAN_NODE_MISSING, {"Missing the CAN Focus & ND Wheel node\n", "can_inst_on: ERR_CAN_NODE_MISSING\n"}, 0},
    };
    for (const StepFailure& c : cases) {
        SCOPED_TRACE(c.name);
        instrument(23);
        c.arrange(*this);
        clear_log();
        const uint64_t start = clock_.elapsed_us();
        CaptureMessages messages;
        EXPECT_EQ(can_inst_on(si_.get()), c.expected);
        // Time stamps stand before the stamped lines only.
        std::string text = messages.text();
        for (size_t at = text.find("2011-"); at != std::string::npos; at = text.find("2011-")) text.erase(at, 20);
        EXPECT_TRUE(in_order(text, c.messages));
        EXPECT_EQ(clock_.elapsed_us() - start, c.pausedMs * 1000);
        EXPECT_FALSE(can_agc_running());
        EXPECT_EQ(can_agc_mode(), 0);
        if (c.expected == ERR_CAN_MACADDRESS_ERROR && c.pausedMs == 0) {
            EXPECT_EQ(calls("CAN_"), 0u) << "nothing asked of the network";
        }
        if (c.pausedMs == 4000) {
            EXPECT_EQ(si_->canInfo->ipAddress[0], 255);
        }
    }
}

// What the bridge asks for on the way: a configuration other than (127,
// 1000) is written and takes effect after a reconnect; pending errors are
// reset until they clear; a bridge found at the third enumeration.
TEST_F(CanInstrumentSteps, TheBridgeIsBroughtIntoAKnownState) {
    const struct {
        const char* name;
        void (*arrange)(CanInstrumentSteps& t);
        size_t connects;
        size_t resets;
        size_t enumerations;
        uint64_t pausedMs;
    } cases[] = {
        {"configured", [](CanInstrumentSteps&) {}, 1, 0, 1, 0},
        {"other configuration",
         [](CanInstrumentSteps& t) { t.sim().set_bridge_config(t.bridge(), 5, 500); }, 2, 0, 1, 2000},
        {"errors cleared after 3 resets",
         [](CanInstrumentSteps& t) { t.sim().set_bridge_error(t.bridge(), 9, 3); }, 4, 3, 1, 6000},
        {"found at the third",
         [](CanInstrumentSteps& t) {
             t.sim().add_bridge({10, 9, 9, 9}, {0, 0x50, 0xC2, 9, 9, 9});
             t.sim().preset("bridge0.listed_from", "3");
         },
         1, 0, 3, 4000},
    };
    uint64_t familyUs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        instrument(26);
        c.arrange(*this);
        clear_log();
        const uint64_t start = clock_.elapsed_us();
        CaptureMessages messages;
        ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR) << messages.text();
        EXPECT_EQ(calls("CAN_Connect("), c.connects);
        EXPECT_EQ(calls("CAN_ResetBridge()"), c.resets);
        EXPECT_EQ(calls("CAN_EnumerateBridges("), c.enumerations);
        EXPECT_EQ(calls("CAN_SetBridgeConfiguration("), c.connects - 1 - c.resets);
        EXPECT_EQ(sim_.bridge_config(bridge_), (std::pair<uint8_t, uint32_t>{127, 1000}));
        // The family's own waits come on top of the bridge's pauses.
        if (c.pausedMs == 0) familyUs = clock_.elapsed_us() - start;
        EXPECT_EQ(clock_.elapsed_us() - start, familyUs + c.pausedMs * 1000);
        EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
    }
}

}  // namespace
