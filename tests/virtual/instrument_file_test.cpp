// kelm-virtual's scan of a calibration file: which simulators the
// instrument needs, the identity its board's EEPROM holds, and where the
// copy puts their ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/virtual/instrument_file.h"

namespace {

using kelm::virt::board_identity_values;
using kelm::virt::instrument_needs;
using kelm::virt::InstrumentPorts;
using kelm::virt::with_ports;

TEST(VirtualInstrumentFile, NeedsFromTheVersionWmCommAndTempSensorLines) {
    const struct {
        const char* text;
        int board;
        bool waveMonitor;
        bool tempController;
    } cases[] = {
        {"Vega 1 1 1\nVersion Pulsar 2 Vega\n", 3, false, false},
        {"version pulsar 2 WEZEN\r\nWMCOMM COM2\r\n", 1, true, false},
        {"Version Pulsar 2 7\nTempSensor euro2216e COM3\n", 7, false, true},
        {"Version Pulsar 2 ankaa\nTempSensor None COM3\nwmComm\n", 5, false, false},
        {"# Version Pulsar 2 Vega\nVersion GigE 1 CAN # a comment\n", 8, false, false},
        {"InstrComm COM1\n", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // On failure the optional is empty and error holds the reason, which the ASSERT prints.
        const auto needs = instrument_needs(c.text, error);
        ASSERT_TRUE(needs.has_value()) << error;
        EXPECT_EQ(needs->board, c.board);
        EXPECT_EQ(needs->waveMonitor, c.waveMonitor);
        EXPECT_EQ(needs->tempController, c.tempController);
    }
    // Unknown names and numbers such as 10 and -1 are refused with this message rather than given
    // a board type.
    for (const char* bad : {"Version Pulsar 2 Sirius\n", "Version Pulsar 2 10\n", "Version Pulsar 2 -1\n"}) {
        std::string error;
        EXPECT_FALSE(instrument_needs(bad, error).has_value()) << bad;
        EXPECT_NE(error.find("unknown board type"), std::string::npos) << error;
    }
}

// EE_SERIAL is the serial number's four bytes, high first: 10003 is 39*256+19, giving 0,0,39,19.
// EE_SYSDATE packs the system line's month and day as month*100+day in two bytes: 12 31 is 1231,
// which is 4*256+207.
TEST(VirtualInstrumentFile, IdentityFromTheSystemCameraAndLightLines) {
    using Values = std::vector<std::string>;
    const struct {
        const char* text;
        Values values;
    } cases[] = {
        {"Vega 01 01 10003\nVersion Pulsar 2 Vega\nCamera Type XC77CE\nLight White 0.55\n",
         {"EE_SYSTEM=4", "EE_INSTRBD=3", "EE_CAMERA=1", "EE_LIGHT=3", "EE_SERIAL=0,0,39,19", "EE_SYSDATE=0,101"}},
        // Older names, any case, a comment, a flag after the serial number.
        {"FTPSI 12 31 16909060 R # a comment\nversion pulsar 2 vega\ncamera type xc77\nLIGHT hene 0.6328\n",
         {"EE_SYSTEM=19", "EE_INSTRBD=3", "EE_CAMERA=1", "EE_LIGHT=1", "EE_SERIAL=1,2,3,4", "EE_SYSDATE=4,207"}},
        {"Lyra 1 1 70000\nCamera Type A504K\nLight LED 0.53 [0.625,0.02]\n",
         {"EE_SYSTEM=27", "EE_INSTRBD=0", "EE_CAMERA=32", "EE_LIGHT=5", "EE_SERIAL=0,1,17,112", "EE_SYSDATE=0,101"}},
        // What the file leaves out or names unknown stays 0.
        {"# Vega 1 1 5\nCamera Type Nothing\nLight\n", {"EE_SYSTEM=0", "EE_INSTRBD=0", "EE_CAMERA=0", "EE_LIGHT=0",
                                                       "EE_SERIAL=0,0,0,0", "EE_SYSDATE=0,0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto needs = instrument_needs(c.text, error);
        ASSERT_TRUE(needs.has_value()) << error;
        // The identity is built from the parsed needs, so a file that instrument_needs refuses has
        // no identity.
        EXPECT_EQ(board_identity_values(*needs), c.values);
    }
}

TEST(VirtualInstrumentFile, PortsGoIntoTheirWordsAndNothingElseChanges) {
    // The three ports go to the InstrComm, wmComm and TempSensor lines, in that order.
    const InstrumentPorts ports{"/v/board", "/v/wm", "/v/temp"};
    const struct {
        const char* text;
        const char* copy;
    } cases[] = {
        {"InstrComm               COM1\nwmComm  COM2:19200\n",
         "InstrComm               /v/board\nwmComm  /v/wm\n"},
        {"instrcomm COM1 # the board\r\nTempSensor  Euro2216e  COM3\r\nLight HeNe 0.6328\r\n",
         "instrcomm /v/board # the board\r\nTempSensor  Euro2216e  /v/temp\r\nLight HeNe 0.6328\r\n"},
        {"InstrComm # no port yet\n", "InstrComm /v/board # no port yet\n"},
        {"# InstrComm COM1\nVersion Pulsar 2 Vega", "# InstrComm COM1\nVersion Pulsar 2 Vega\nInstrComm               /v/board\n"},
    };
    // Only the port word changes, and a baud suffix goes with it; spacing, case, comments and line
    // ends stay. A missing port is put in before the comment. A file with no live InstrComm line
    // gets one appended after a newline.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(with_ports(c.text, ports), c.copy);
        // Empty ports leave every text as it was, and no InstrComm line is appended.
        EXPECT_EQ(with_ports(c.text, {}), c.text);
    }
}

}  // namespace
