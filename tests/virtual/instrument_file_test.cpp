// kelm-virtual's scan of a calibration file: which simulators the
// instrument needs, and where the copy puts their ports.
#include <gtest/gtest.h>

#include <string>

#include "sim/virtual/instrument_file.h"

namespace {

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
        const auto needs = instrument_needs(c.text, error);
        ASSERT_TRUE(needs.has_value()) << error;
        EXPECT_EQ(needs->board, c.board);
        EXPECT_EQ(needs->waveMonitor, c.waveMonitor);
        EXPECT_EQ(needs->tempController, c.tempController);
    }
    for (const char* bad : {"Version Pulsar 2 Sirius\n", "Version Pulsar 2 10\n", "Version Pulsar 2 -1\n"}) {
        std::string error;
        EXPECT_FALSE(instrument_needs(bad, error).has_value()) << bad;
        EXPECT_NE(error.find("unknown board type"), std::string::npos) << error;
    }
}

TEST(VirtualInstrumentFile, PortsGoIntoTheirWordsAndNothingElseChanges) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(with_ports(c.text, ports), c.copy);
        EXPECT_EQ(with_ports(c.text, {}), c.text);
    }
}

}  // namespace
