// The CAN switch-on and switch-off end to end on the bridge simulator: a
// whole instrument of each family, each step's failure, and what a switch-off
// and a released slot leave behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "can/can_events.h"
#include "calibration/cal_subrecords_alloc.h"
#include "errors/err_codes.h"
#include "instrument/can_inst.h"
#include "instrument/sb_inst.h"
#include "light/can_agc.h"
#include "light/sleep_mode.h"
#include "support/test_support.h"
#include "tests/can/pdo_maker.h"
#include "tests/instrument/can_inst_fixture.h"

namespace {

using testing_support::CaptureMessages;

// Whether `needles` appear in `text` in this order.
::testing::AssertionResult in_order(const std::string& text, const std::vector<std::string>& needles) {
    // Each search starts just past the previous match, so the needles must appear without
    // overlapping. For text "ab", {"a", "b"} succeeds, but {"b", "a"} fails because the search for
    // "a" starts at index 2.
    size_t at = 0;
    for (const std::string& n : needles) {
        const size_t found = text.find(n, at);
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "\"" << n << "\" not in order in\n" << text;
        }
        // Skipping the whole match means two equal needles need two separate occurrences in the
        // text.
        at = found + n.size();
    }
    return ::testing::AssertionSuccess();
}

// Every family switches its whole instrument on in the bridge's call order
// and off again; the record is gone afterwards.
TEST_F(CanInstrument, EveryFamilySwitchesOnAndOff) {
    // Each row gives the expected pifocMode and whether sleep mode runs after switch-on. Types 11,
    // 13, 22, 28, 31 and 34 expect 1, the fixture's castor set. Types 30, 32 and 33 expect 0, and
    // 23, 25, 29, 35 and 26 expect 2.
    const struct {
        int32_t systemType;
        int32_t pifocMode;
        bool sleeps;
    } cases[] = {
        {11, 1, false}, {13, 1, false}, {22, 1, false}, {28, 1, false}, {31, 1, false}, {34, 1, false},
        {29, 2, false}, {35, 2, false}, {23, 2, true},  {25, 2, true},  {26, 2, false}, {30, 0, true},
        {32, 0, true},  {33, 0, false},
    };
    // Each pass calls instrument(), which releases the slot and resets the simulator, so no state
    // from the previous type carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemType);
        instrument(c.systemType);
        CaptureMessages messages;
        // The capture starts before the switch-on, so the bridge lines it prints are all recorded.
        ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR) << messages.text();
        EXPECT_TRUE(in_order(messages.text(), {"Found CAN bridge\n", "MAC address: 00 50 C2 01 02 03\n",
                                               "IP  address: 10.1.2.3\n",
                                               "Bridge firmware version: major = 1, minor = 12\n",
                                               "DLL version: major = 0, minor = 0\n",
                                               "Instrument CAN node status:\n", "Instrument ON\n"}));
        // The log holds the simulator's recorded calls. clear_log() in instrument() sets the mark,
        // so only this switch-on's calls are checked.
        EXPECT_TRUE(in_order(log_since(), {"CAN_EnumerateBridges(127)", "CAN_Connect(10.1.2.3)",
                                           "CAN_GetFirmwareVersion()", "CAN_GetBridgeConfiguration()",
                                           "CAN_GetLastBridgeError()", "CAN_EnumerateNodes()",
                                           "CAN_RegisterEvents(handler, handler)"}));
        // The fixture's bridge already reads back the configuration (127, 1000), so nothing is
        // written. The other-configuration case below covers the write.
        EXPECT_EQ(calls("CAN_SetBridgeConfiguration"), 0u) << "(127, 1000) read back";
        EXPECT_EQ(calls("CAN_Connect"), 1u);
        EXPECT_EQ(si_->instr.pifocMode, c.pifocMode);
        EXPECT_TRUE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE));
        // The simulator counts three handlers while the instrument is on; switch-off must bring
        // the count back to zero.
        EXPECT_EQ(sim_.handlers(), 3);
        EXPECT_EQ(sleep_mode_running(), c.sleeps);
        // The mask 0x2900 keeps bits 8, 11 and 13. Expecting 0x2100 means bits 8 and 13 are set
        // and bit 11 is clear, because the fixture configures no PI scanner.
        EXPECT_EQ(sim_.value(127, 0x2010, 2) & 0x2900, 0x2100u) << "trigger bits set, no PI scanner";
        // The wave monitor's laser is switched on and its configured value sent.
        std::vector<std::string> commands;
        // The recorded commands are copied out and then cleared, so the next type starts with an
        // empty list.
        wm_.with_state([&](kelm::sim::WaveMonitorState& w) {
            commands = w.commands;
            w.commands.clear();
        });
        if (c.systemType == 30) {
            EXPECT_TRUE(in_order(testing::PrintToString(commands), {"LO?", "LO=1", "CL=1250000", "MS?"}));
        } else if (c.systemType == 32 || c.systemType == 33) {
            // SS=1.500000 carries the fixture's wmSysGain of 1.5f.
            EXPECT_TRUE(in_order(testing::PrintToString(commands), {"LO?", "LO=1", "SS=1.500000"}));
            // The fixture sets pzt and laps to 1 for types 32 and 33, so these zeros show that
            // switch-on cleared them.
            EXPECT_EQ(si_->pzt, 0);
            EXPECT_EQ(si_->laps, 0);
        } else {
            EXPECT_TRUE(commands.empty());
        }

        // The log mark and the capture are reset, so the switch-off's checks see only its own
        // output.
        clear_log();
        messages.clear();
        EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
        EXPECT_TRUE(messages.text().ends_with("Instrument OFF\n")) << messages.text();
        EXPECT_EQ(si_->canInfo, nullptr);
        EXPECT_FALSE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE));
        EXPECT_EQ(sim_.handlers(), 0);
        EXPECT_FALSE(sleep_mode_running());
        // Switch-off clears bit 8 (0x100) of the configuration word that switch-on set.
        EXPECT_EQ(sim_.value(127, 0x2010, 2) & 0x100, 0u);
        EXPECT_TRUE(in_order(log_since(), {"CAN_RegisterEvents", "CAN_Disconnect()"}));
        // A connected bridge of -1 means none is connected.
        EXPECT_EQ(sim_.connected_bridge(), -1);
    }
}

// A laser that is on already (bit 15 of the status) is not switched again.
TEST_F(CanInstrument, ALaserThatIsOnIsLeftAlone) {
    instrument(32);
    // Both flags are set before switch-on. The expected command list then holds no LO=1: only the
    // status query and the gain are sent.
    wm_.with_state([](kelm::sim::WaveMonitorState& w) { w.laserOn = w.laserWanted = true; });
    CaptureMessages messages;
    ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR) << messages.text();
    std::vector<std::string> commands;
    wm_.with_state([&](kelm::sim::WaveMonitorState& w) { commands = w.commands; });
    EXPECT_EQ(commands, (std::vector<std::string>{"LO?", "SS=1.500000"}));
    EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
}

// The family's own waits come on top.
constexpr uint64_t kAnyTime = UINT64_MAX;

// The step tables use captureless lambdas stored as plain function pointers. This subclass exposes
// the protected simulator, bridge index and slot to them.
class CanInstrumentSteps : public CanInstrument {
public:
    CanSim& sim() { return sim_; }
    int32_t bridge() const { return bridge_; }
    SystemInfo& si() { return *si_; }
};

// One row of the step-failure table: the arrange function that breaks one step, the code
// can_inst_on must return, and the lines that must appear in order. pausedMs is the virtual time
// the failure must take, or kAnyTime to skip the timing check.
struct StepFailure {
    const char* name;
    void (*arrange)(CanInstrumentSteps& t);
    int32_t expected;
    std::vector<std::string> messages;  // in this order
    uint64_t pausedMs;
};

// Each step's failure: its code, its line and "can_inst_on: <error>".
TEST_F(CanInstrumentSteps, EachStepFailsWithItsCode) {
    // The pauses agree with the next test's counts, which imply about 2000 ms per extra attempt.
    // "reconnect after configuration" takes one reconnect (2000 ms). "never cleared" takes 10
    // resets (20000 ms). "three misses" takes two waits between three enumerations (4000 ms).
    const StepFailure cases[] = {
        {"no MAC address", [](CanInstrumentSteps& t) { t.si().canInfo->macAddress[0] = 0xFF; },
         ERR_CAN_MACADDRESS_ERROR, {"can_inst_on: ERR_CAN_MACADDRESS_ERROR\n"}, 0},
        {"enumeration fails", [](CanInstrumentSteps& t) { t.sim().fail("CAN_EnumerateBridges", -1); },
         ERR_CAN_FINDING_BRIDGE,
         {"find_bridge: CAN_EnumerateBridges failed\n", "can_inst_on: ERR_CAN_FINDING_BRIDGE\n"}, 0},
        {"no bridges", [](CanInstrumentSteps& t) { t.sim().preset("bridge0.listed_from", "9"); },
         ERR_CAN_FINDING_BRIDGE, {"find_bridge: CAN_EnumerateBridges found no CAN bridges\n"}, 0},
        {"three misses",
         [](CanInstrumentSteps& t) {
             // The second bridge has another MAC address. With the instrument's own bridge listed
             // only from the fourth enumeration, all three enumerations find just this one.
             t.sim().add_bridge({10, 9, 9, 9}, {0, 0x50, 0xC2, 9, 9, 9});
             t.sim().preset("bridge0.listed_from", "4");
         },
         ERR_CAN_MACADDRESS_ERROR, {"CAN bridge with MAC address 00 50 C2 01 02 03 not found on network\n"}, 4000},
        {"connect", [](CanInstrumentSteps& t) { t.sim().fail("CAN_Connect", -3); },
         ERR_CAN_FINDING_BRIDGE, {"can_inst_on: CAN_Connect canErr = -3\n"}, 0},
        {"firmware", [](CanInstrumentSteps& t) { t.sim().fail("CAN_GetFirmwareVersion", -2); },
         ERR_CAN_BRIDGE_ERROR, {"can_inst_on: CAN_GetFirmwareVersion canErr = -2\n"}, 0},
        {"configuration read",
         [](CanInstrumentSteps& t) { t.sim().fail("CAN_GetBridgeConfiguration", -4); },
         ERR_CAN_BRIDGE_ERROR, {"can_inst_on: CAN_GetBridgeConfiguration canErr = -4\n"}, 0},
        {"configuration write",
         [](CanInstrumentSteps& t) {
             // A configuration other than (127, 1000) forces the write, which is made to fail
             // here.
             t.sim().set_bridge_config(t.bridge(), 5, 500);
             t.sim().fail("CAN_SetBridgeConfiguration", -1);
         },
         ERR_CAN_BRIDGE_ERROR, {"can_inst_on: CAN_SetBridgeConfiguration canErr = -1\n"}, 0},
        {"reconnect after configuration",
         [](CanInstrumentSteps& t) {
             t.sim().set_bridge_config(t.bridge(), 5, 500);
             // The call failed on is CAN_Connect, the reconnect that follows the configuration
             // write. The 2000 ms pause expected for this row comes before it fails.
             t.sim().fail_later("CAN_Connect", 1, -3);
         },
         ERR_CAN_FINDING_BRIDGE, {"can_inst_on: CAN_Connect canErr = -3\n"}, 2000},
        {"error read", [](CanInstrumentSteps& t) { t.sim().fail("CAN_GetLastBridgeError", -1); },
         ERR_CAN_BRIDGE_ERROR, {"can_inst_on: CAN_GetLastBridgeError canErr = -1\n"}, 0},
        {"reset fails",
         [](CanInstrumentSteps& t) {
             // A pending bridge error makes switch-on reset the bridge, and that reset then fails.
             t.sim().set_bridge_error(t.bridge(), 5, 1);
             t.sim().fail("CAN_ResetBridge", -1);
         },
         ERR_HW_FAIL, {"CAN_ResetBridge canErr -1\n", "can_inst_on: ERR_HW_FAIL\n"}, 0},
        {"never cleared",
         [](CanInstrumentSteps& t) {
             // This row expects 10 reset attempts and a final bridge error of 7, the value set
             // here.
             t.sim().set_bridge_error(t.bridge(), 7, -1);
         },
         ERR_CAN_BRIDGE_ERROR,
         {"can_inst_on: Unable to reset bridge with no errors after 10 tries: CAN_GetLastBridgeError = 7\n",
          "can_inst_on: ERR_CAN_BRIDGE_ERROR\n"},
         20000},
        {"family", [](CanInstrumentSteps& t) { t.sim().set_node(64, false); },
         ERR_CAN_NODE_MISSING, {"Missing the CAN Focus & ND Wheel node\n", "can_inst_on: ERR_CAN_NODE_MISSING\n"}, 0},
        {"bridge status", [](CanInstrumentSteps& t) { t.sim().set_value(127, 0x2010, 1, 0, 1); },
         ERR_INST_POWER, {"Bridge Status: External 12V power fault\n", "can_inst_on: ERR_INST_POWER\n"}, kAnyTime},
        {"board type", [](CanInstrumentSteps& t) { t.si().instrBdType = 3; },
         ERR_WRONG_INSTR_BOARD, {"can_inst_on: ERR_WRONG_INSTR_BOARD\n"}, 0},
        {"no CAN record", [](CanInstrumentSteps& t) { sb_discard_can_info(t.si()); },
         ERR_HW_FAIL, {"can_inst_on: ERR_HW_FAIL\n"}, 0},
    };
    // instrument(23) rebuilds the slot and the simulator for every row, so each arrange function
    // breaks exactly one step of a fresh instrument.
    for (const StepFailure& c : cases) {
        SCOPED_TRACE(c.name);
        instrument(23);
        c.arrange(*this);
        clear_log();
        // The fixture's virtual clock is shared, so every wait inside can_inst_on shows up as
        // elapsed time and the pauses can be compared exactly.
        const uint64_t start = clock_.elapsed_us();
        CaptureMessages messages;
        EXPECT_EQ(can_inst_on(si_.get()), c.expected);
        // Time stamps stand before the stamped lines only.
        std::string text = messages.text();
        // Each stamp, 20 characters from its prefix, is cut out before the comparison. The search
        // restarts from the beginning each time because the erase shifts the remaining text.
        for (size_t at = text.find("2011-"); at != std::string::npos; at = text.find("2011-")) text.erase(at, 20);
        EXPECT_TRUE(in_order(text, c.messages));
        if (c.pausedMs != kAnyTime) {
            EXPECT_EQ(clock_.elapsed_us() - start, c.pausedMs * 1000);
        }
        // Whatever step fails, the automatic gain control must be left stopped and in mode 0.
        EXPECT_FALSE(can_agc_running());
        EXPECT_EQ(can_agc_mode(), 0);
        const std::string name = c.name;
        if (name == "no MAC address" || name == "board type" || name == "no CAN record") {
            // calls() counts substring occurrences, so "CAN_" matches every simulated library
            // call. These three rows must fail before any network call is made.
            EXPECT_EQ(calls("CAN_"), 0u) << "nothing asked of the network";
        }
        // Only the "three misses" row pauses 4000 ms. After its failed search, the record's first
        // IP byte must read 255.
        if (c.pausedMs == 4000) {
            EXPECT_EQ(si_->canInfo->ipAddress[0], 255);
        }
        si_->instrBdType = 8;
    }
}

// What the bridge asks for on the way: a configuration other than (127,
// 1000) is written and takes effect after a reconnect; pending errors are
// reset until they clear; a bridge found at the third enumeration.
TEST_F(CanInstrumentSteps, TheBridgeIsBroughtIntoAKnownState) {
    const struct {
        const char* name;
        void (*arrange)(CanInstrumentSteps& t);
        // Each row gives the counts expected in the log after a successful switch-on, plus the
        // extra virtual time beyond the first row's.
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
    // familyUs is taken from the first row, whose pausedMs is 0. The later rows depend on it, so
    // that row must stay first.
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
        // Each configuration write and each reset is followed by a reconnect, so writes equal
        // connects minus the first connect and the resets. "other configuration" gives 2 - 1 - 0 =
        // 1. "errors cleared after 3 resets" gives 4 - 1 - 3 = 0.
        EXPECT_EQ(calls("CAN_SetBridgeConfiguration("), c.connects - 1 - c.resets);
        // Whatever the starting state, the bridge ends at the configuration (127, 1000).
        EXPECT_EQ(sim_.bridge_config(bridge_), (std::pair<uint8_t, uint32_t>{127, 1000}));
        // The family's own waits come on top of the bridge's pauses.
        if (c.pausedMs == 0) familyUs = clock_.elapsed_us() - start;
        // For example, "other configuration" must take exactly familyUs plus 2000 ms of virtual
        // time.
        EXPECT_EQ(clock_.elapsed_us() - start, familyUs + c.pausedMs * 1000);
        EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
    }
}

// The objective turret and the zoom changer of the brush-motor instruments:
// their kinds (numbered the other way round), positions and the light at 25 %.
TEST_F(CanInstrument, TurretAndZoomLines) {
    // The kinds run the other way round for the two devices. Turret 2 prints Encoded and 1
    // Motorized; zoom 1 prints Encoded and 2 Motorized; 0 prints no kind line. absent is a
    // substring that must not appear anywhere in the output.
    const struct {
        int32_t systemType;
        bool dualBrushMotor;
        int32_t turret;
        int32_t zoom;
        uint8_t turretStatus;
        uint8_t position;
        std::vector<std::string> lines;  // in this order
        const char* absent;
    } cases[] = {
        {11, true, 2, 1, 0x80, 3,
         {"Encoded objective turret\n", "Num objective turret positions = 5\n",
          "Current objective turret position = 3\n", "Encoded zoom changer\n", "Num zoom changer positions = 6\n"},
         "Motorized"},
        {13, true, 1, 2, 0x00, 3,
         {"Motorized objective turret\n", "Num objective turret positions = 5\n",
          "Current objective turret position = UNKNOWN\n", "Motorized zoom changer\n",
          "Num zoom changer positions = 6\n"},
         "Encoded"},
        {11, true, 2, 0, 0x80, 0, {"Current objective turret position = UNKNOWN\n"}, "zoom changer\n"},
        {22, true, 0, 0, 0x80, 3, {"Num objective turret positions = 5\n", "Num zoom changer positions = 6\n"},
         "objective turret\n"},
        {22, false, 2, 1, 0x80, 3, {"Instrument ON\n"}, "Num objective turret"},
        {29, true, 2, 2, 0x80, 4, {"Current objective turret position = 4\n", "Motorized zoom changer\n"},
         "Encoded zoom"},
    };
    // Status 0x80 lets the position be printed; 0x00 prints UNKNOWN. Position 0 also prints
    // UNKNOWN, as the third row shows. With dualBrushMotor off, as in the fifth row, no turret
    // count line appears.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.systemType << " turret " << c.turret << " zoom " << c.zoom);
        instrument(c.systemType);
        si_->dualBrushMotor = c.dualBrushMotor ? 1 : 0;
        si_->turret = c.turret;
        si_->zoom = c.zoom;
        // Both values are set after instrument(), which resets the simulator, and before switch-on
        // reads them.
        sim_.set_value(63, 0x2001, 0, c.turretStatus, 1);
        sim_.set_value(63, 0x2002, 0, c.position, 1);
        CaptureMessages messages;
        ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR) << messages.text();
        EXPECT_TRUE(in_order(messages.text(), c.lines));
        EXPECT_EQ(messages.text().find(c.absent), std::string::npos) << messages.text();
        // With both brush motors the light is set at switch-on, so the level is nonzero and the
        // previous level matches it.
        if (c.dualBrushMotor) {
            EXPECT_EQ(si_->light.channel[0].llcPrevLevel, si_->light.channel[0].llcLevel);
            EXPECT_NE(si_->light.channel[0].llcLevel, 0);
        }
        EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
    }
}

// The bridge-configuration word of newer firmware: bit 11 follows the PI
// digital scanner, bits 8 and 13 are set; older firmware's is untouched.
TEST_F(CanInstrument, ConfigurationWord) {
    // Firmware 1.12 rewrites the word and 1.11 leaves it alone. For 0x0801 with no PI scanner, bit
    // 11 is cleared, bits 8 and 13 are set and bit 0 is kept, giving 0x2101.
    const struct {
        uint8_t minor;
        int32_t piType;  // 0: no PI scanner
        uint16_t before;
        uint16_t after;
        const char* line;
    } cases[] = {
        {12, 0, 0x0000, 0x2100, nullptr},
        {12, 0, 0x0801, 0x2101, "Disabling PI digital scanner triggering mode\n"},
        {12, 2, 0x0000, 0x2900, "Enabling PI digital scanner triggering mode\n"},
        {11, 0, 0x0801, 0x0801, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "1." << int{c.minor} << " PI " << c.piType << " word " << c.before);
        instrument(26, 1, c.minor);
        // sb_need_pifoc_info creates or returns the slot's PI record; a nonzero type counts as a
        // PI scanner being fitted.
        if (c.piType != 0) sb_need_pifoc_info(*si_)->type = c.piType;
        sim_.set_value(127, 0x2010, 2, c.before, 2);
        CaptureMessages messages;
        ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR) << messages.text();
        EXPECT_EQ(sim_.value(127, 0x2010, 2), c.after);
        // Each of the two lines must appear only when the row's expected line starts with it, so a
        // row with no line expects neither.
        for (const char* l : {"Enabling PI", "Disabling PI"}) {
            const bool expected = c.line != nullptr && std::string(c.line).starts_with(l);
            EXPECT_EQ(messages.text().find(l) != std::string::npos, expected) << messages.text();
        }
        EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
        // On newer firmware, switch-off clears only bit 8: 0x2900 becomes 0x2800. On older
        // firmware the word keeps its starting value.
        EXPECT_EQ(sim_.value(127, 0x2010, 2), c.minor > 11 ? (c.after & ~0x100u) : c.before);
    }
}

// After the switch-on the device table wakes on a PDO of the instrument; the
// last PZT node checked stays selected; the light-mode upcall reached the
// light-level control.
TEST_F(CanInstrument, OnAnInstrumentServesEventsAndLight) {
    instrument(23);
    CaptureMessages messages;
    ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR) << messages.text();
    // Type 23 has both PZT nodes, and the large-aperture node is checked last, so it stays
    // selected.
    EXPECT_EQ(si_->can.rampMux, 1) << "both PZT nodes: the large aperture last";
    EXPECT_EQ(si_->light.channel[0].llcMode, 1) << "ac_llc_mode through the light-mode upcall";
    EXPECT_EQ(messages.text().find("not installed"), std::string::npos);
    dev_info_t found{};
    // With no PDO yet, the device table has nothing to report for CAN.
    EXPECT_EQ(dev_data_read(DEV_TYPE_CAN, &found, false), DEV_NOTHING_FOUND);
    sim_.inject_pdos({make_pdo(0x1C9, {1})});
    // One injected PDO is enough to wake the table. The entry's context is the slot itself.
    EXPECT_EQ(dev_data_read(DEV_TYPE_CAN, &found, false), DEV_TYPE_CAN);
    EXPECT_EQ(found.context, si_.get());
    EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);

    // instrument() releases the slot, so the second type starts from fresh defaults.
    instrument(26);
    ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR);
    // With no large aperture, the selection ends at 0.
    EXPECT_EQ(si_->can.rampMux, 0) << "no large aperture";
    EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
}

// Switched off, the CAN record is gone: a new switch-on fails cleanly until
// the calibration file is read again.
TEST_F(CanInstrument, OnOffOnFailsWithoutTheRecord) {
    instrument(23);
    ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR);
    EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR);
    EXPECT_EQ(si_->canInfo, nullptr);
    CaptureMessages messages;
    // Switch-off discarded the CAN record, so the second switch-on stops at the missing record
    // with ERR_HW_FAIL and registers nothing.
    EXPECT_EQ(can_inst_on(si_.get()), ERR_HW_FAIL);
    EXPECT_NE(messages.text().find("can_inst_on: ERR_HW_FAIL\n"), std::string::npos);
    EXPECT_FALSE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE));
    // A switch-off with no record must still return NO_ERROR.
    EXPECT_EQ(can_inst_off(si_.get()), NO_ERROR) << "a second switch-off is harmless";
}

// Releasing the slot of an instrument that is on takes everything away that
// serves the record before it goes.
TEST_F(CanInstrument, ReleasingASlotThatIsOn) {
    instrument(23);
    ASSERT_EQ(can_inst_on(si_.get()), NO_ERROR);
    ASSERT_TRUE(sleep_mode_running());
    ASSERT_TRUE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE));
    // Releasing the slot must stop sleep mode, the event registration, the handlers and the gain
    // control before the record goes. The checks after it cover each of these.
    sb_release(si_.get());
    EXPECT_FALSE(sleep_mode_running());
    EXPECT_FALSE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE));
    EXPECT_EQ(sim_.handlers(), 0);
    EXPECT_FALSE(can_agc_running());
    EXPECT_EQ(si_->canInfo, nullptr);
}

// The dispatcher's CAN row: switch-on with the configuration checks,
// supply check, reconnect and switch-off.
TEST_F(CanInstrument, ThroughTheDispatcher) {
    // Frame grabber 8, camera 12 and light 1 pass the dispatcher's configuration checks; the next
    // test shows camera 0 refused.
    instrument(26);
    si_->frameGrabberType = 8;
    si_->cameraType = 12;
    si_->lightType = 1;
    CaptureMessages messages;
    ASSERT_EQ(sb_inst_on(si_.get(), 0), NO_ERROR) << messages.text();
    EXPECT_EQ(si_->instr.instrOn, 1);
    EXPECT_EQ(sb_inst_power_check(si_.get(), 0, 0, 1), NO_ERROR);
    // A bridge status of 0x0C is reported as a -12V power trip.
    sim_.set_value(127, 0x2010, 1, 0x0C, 1);
    EXPECT_EQ(sb_inst_power_check(si_.get(), 1, 1, 1), ERR_INST_POWER);
    EXPECT_NE(messages.text().find("Bridge Status: -12V power trip\n"), std::string::npos);
    // The status is set to 0x08 before the reconnect below.
    sim_.set_value(127, 0x2010, 1, 0x08, 1);

    clear_log();
    const uint64_t start = clock_.elapsed_us();
    ASSERT_EQ(sb_inst_reconnect(si_.get()), NO_ERROR) << messages.text();
    EXPECT_TRUE(in_order(log_since(), {"CAN_ResetBridge()", "CAN_EnumerateBridges", "CAN_Connect"}));
    // The reconnect resets the bridge before enumerating and connecting again, and must wait at
    // least 6000 ms of virtual time.
    EXPECT_GE(clock_.elapsed_us() - start, 6000u * 1000);
    EXPECT_TRUE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE)) << "the device entry is made again";

    EXPECT_EQ(sb_inst_off(si_.get()), NO_ERROR);
    EXPECT_EQ(si_->instr.instrOn, 0);
    EXPECT_EQ(si_->canInfo, nullptr);

    // A reset the bridge refuses ends the reconnect.
    instrument(26);
    // The slot is fresh but never switched on; a reset that the bridge refuses still ends the
    // reconnect with ERR_HW_FAIL.
    sim_.fail("CAN_ResetBridge", -1);
    EXPECT_EQ(sb_inst_reconnect(si_.get()), ERR_HW_FAIL);
}

// A camera the checks refuse after a good CAN switch-on: the family stays
// on, and sb_inst_off switches it off.
TEST_F(CanInstrument, CameraRefusalThenSwitchOff) {
    instrument(26);
    si_->frameGrabberType = 8;
    si_->cameraType = 0;
    si_->lightType = 1;
    CaptureMessages messages;
    // The checks run after the CAN family is already on, so the refusal leaves instrOn at 0 while
    // familyOn stays 1.
    EXPECT_EQ(sb_inst_on(si_.get(), 0), ERR_SB_INST_CONFIG);
    EXPECT_EQ(si_->instr.instrOn, 0);
    EXPECT_EQ(si_->instr.familyOn, 1);
    EXPECT_TRUE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE));
    clear_log();
    // sb_inst_off still disconnects the bridge and discards the record when only the family is on.
    EXPECT_EQ(sb_inst_off(si_.get()), NO_ERROR);
    EXPECT_NE(log_since().find("CAN_Disconnect()"), std::string::npos);
    EXPECT_EQ(si_->instr.familyOn, 0);
    EXPECT_EQ(si_->canInfo, nullptr);
    EXPECT_FALSE(dev_is_registered(CAN_EVENT_DEVICE_HANDLE));
}

}  // namespace
