// Faults injected from kelm-virtual's command line, the board simulator's
// call log, the grabber lock of each instrument, and a simulator's end:
// an application under a faulty instrument reports the library's error
// and ends cleanly, the log holds what the board received in order, two
// instruments' applications hold their grabbers at once, and a simulator
// that ends is reported with how it ended. Every wait is for a line printed
// or a process ended, never for time.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/test_support.h"
#include "virtual/virtual_run.h"

namespace {

using testing_support::read_file;
using virtual_run::expect_nothing_left;
using virtual_run::Process;

const std::string kVirtual = KELM_VIRTUAL_PROGRAM;
const std::string kRampProbe = KELM_VIRTUAL_RAMP_PROBE;
const std::string kMeasure = KELM_VIRTUAL_MEASURE;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each of `expected` starts a line of `log` after the line the one before
// started; the log's last line starts with `last`.
void expect_in_order(const std::vector<std::string>& log, const std::vector<std::string>& expected,
                     const std::string& last) {
    std::size_t at = 0;
    for (const std::string& want : expected) {
        while (at < log.size() && !log[at].starts_with(want)) ++at;
        ASSERT_LT(at, log.size()) << "no \"" << want << "\" where expected";
        ++at;
    }
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().starts_with(last)) << log.back();
}

// The board stops answering at the ramp's start: the application gets the
// serial time-out, switches off (whose light command is not answered
// either) and ends; the log shows the ramp's upload, its start and the
// switch-off's command the board no longer answered.
TEST(VirtualFaults, BoardStopsAnsweringMidRamp) {
    testing_support::TempDir logs;
    Process run({kVirtual, "--logs", logs.path(), "--board-fault", "mid-ramp", "--family", "ftp", "--", kRampProbe});
    auto found = run.values();
    EXPECT_EQ(run.wait(), 1) << run.errors();
    EXPECT_EQ(found["inst_on"], "NO_ERROR");
    EXPECT_EQ(found["ramp_load"], "NO_ERROR");
    EXPECT_EQ(found["ramp_start"], "ERR_UZ_RECV_TIMEOUT");
    EXPECT_FALSE(found.contains("grab"));
    EXPECT_EQ(found["inst_off"], "ERR_UZ_RECV_TIMEOUT");
    EXPECT_EQ(found["end"], "1");
    EXPECT_NE(run.errors().find("ur_writeUZ failed: cmd=FTP_RAMP_START_CMD"), std::string::npos) << run.errors();
    expect_in_order(lines_of(read_file(logs.file("board.log"))), {"RAMP_LOAD 0,", "RAMP_DATA", "RAMP_START 0"},
                    "LLC_SET");
    found["KELM_VIRTUAL_DIR"] = found["dir"];
    expect_nothing_left(found);
}

// The grabber's frames never become ready: the copy times out, the
// instrument is switched off as usual. FTP's own grabber set-up keeps its
// camera with the fault added.
TEST(VirtualFaults, GrabberTimesOut) {
    for (const char* family : {"vega", "ftp"}) {
        SCOPED_TRACE(family);
        Process run({kVirtual, "--grabber-fault", "timeout", "--family", family, "--", kRampProbe});
        auto found = run.values();
        EXPECT_EQ(run.wait(), 1) << run.errors();
        EXPECT_EQ(found["inst_on"], "NO_ERROR");
        EXPECT_EQ(found["grab"], "NO_ERROR");
        EXPECT_EQ(found["copy"], "ERR_ACQ_TIMEOUT");
        EXPECT_EQ(found["inst_off"], "NO_ERROR");
        EXPECT_NE(run.errors().find("Timed Out Waiting for Frames"), std::string::npos) << run.errors();
        found["KELM_VIRTUAL_DIR"] = found["dir"];
        expect_nothing_left(found);
    }
}

// Bad fault options are refused: a kind kelm-virtual does not know on the
// command line (status 2), one the board simulator does not know at the
// start (status 3).
TEST(VirtualFaults, UnknownFaultsAreRefused) {
    Process grabber({kVirtual, "--grabber-fault", "slow", "--family", "vega"});
    EXPECT_EQ(grabber.wait(), 2);
    Process board({kVirtual, "--board-fault", "smoke", "--family", "vega"});
    EXPECT_EQ(board.wait(), 3);
    EXPECT_NE(board.errors().find("unknown fault \"smoke\""), std::string::npos) << board.errors();
    // Antares's bus board and the CAN families have no serial board to take it.
    for (const char* family : {"antares", "castor"}) {
        Process none({kVirtual, "--board-fault", "mid-ramp", "--family", family});
        EXPECT_EQ(none.wait(), 3) << family;
        EXPECT_NE(none.errors().find("no serial board"), std::string::npos) << none.errors();
    }
}

// The board's call log of a whole run, kept outside the instrument's
// folder: the identity read from the EEPROM before the supply check, the
// ramp uploaded and run (FTP), the light level set and read back (Vega),
// and the switch-off's light command last.
TEST(VirtualFaults, CallLogHoldsTheOrderOfOperations) {
    const struct {
        const char* family;
        std::string program;
        std::vector<std::string> order;
        const char* last;
    } cases[] = {
        {"vega", kMeasure,
         {"SYSERR", "EE_SYSTEM_READ", "EE_SERIAL_READ", "EE_SYSDATE_READ", "SW_VERSION", "POWER_CHK", "DD_VOLTCHK",
          "LLC_MODE_SET 1,", "LLC_MODE_SET 0,40", "LLC_READ"},
         "LLC_MODE_SET 1,"},
        {"ftp", kRampProbe,
         {"SYSERR", "EE_SYSTEM_READ", "EE_SERIAL_READ", "EE_SYSDATE_READ", "SW_VERSION", "POWER_CHK", "RAMP_DELETE 0",
          "RAMP_DELETE 11", "RAMP_LOAD 0,", "RAMP_DATA", "RAMP_COMPLETE", "RAMP_START 0", "RAMP_IDLE"},
         "LLC_SET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        testing_support::TempDir logs;
        const std::string folder = logs.file("made/by/kelm-virtual");
        Process run({kVirtual, "--logs", folder, "--family", c.family, "--", "/bin/sh", "-c",
                     "echo dir=$KELM_VIRTUAL_DIR; exec \"$0\"", c.program});
        auto found = run.values();
        ASSERT_EQ(run.wait(), 0) << run.errors();
        const std::vector<std::string> log = lines_of(read_file(folder + "/board.log"));
        expect_in_order(log, c.order, c.last);
        // Every identity read comes before the supply check.
        std::size_t last_eeprom = 0;
        std::size_t supply = log.size();
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i].starts_with("EE_")) last_eeprom = i;
            if (log[i] == "POWER_CHK" && supply == log.size()) supply = i;
        }
        EXPECT_LT(last_eeprom, supply);
        found["KELM_VIRTUAL_DIR"] = found["dir"];
        expect_nothing_left(found);
    }
}

// Two instruments' applications hold their frame grabbers at once: each
// instrument gives its command a runtime folder of its own, where the
// grabber's lock between processes lives.
TEST(VirtualFaults, TwoInstrumentsGrabAtTheSameTime) {
    Process first({kVirtual, "--family", "vega", "--", kRampProbe, "--hold"}, {}, true);
    Process second({kVirtual, "--family", "deneb", "--", kRampProbe, "--hold"}, {}, true);
    auto a = first.values("holding");
    auto b = second.values("holding");
    for (auto* found : {&a, &b}) {
        EXPECT_EQ((*found)["grabber"], "NO_ERROR");
        EXPECT_EQ((*found)["copy"], "NO_ERROR");
    }
    first.send_line("done");
    second.send_line("done");
    EXPECT_EQ(first.wait(), 0) << first.errors();
    EXPECT_EQ(second.wait(), 0) << second.errors();
    for (auto* found : {&a, &b}) {
        (*found)["KELM_VIRTUAL_DIR"] = (*found)["dir"];
        expect_nothing_left(*found);
    }
}

// Each serial simulator that ends under a running command, stopped or
// killed: reported by name and how it ended, the command and the other
// simulators stopped, its port gone with the folder.
TEST(VirtualFaults, EverySimulatorsEndIsReported) {
    const struct {
        const char* family;
        const char* which;  // BOARD, WAVEMON, TEMP
        int signal;
        const char* report;
    } cases[] = {
        {"vega", "BOARD", SIGTERM, "the board simulator (board type 3) (process %) exited with status 0"},
        {"deneb", "BOARD", SIGKILL, "the board simulator (board type 6) (process %) was killed by signal 9"},
        {"lyra", "WAVEMON", SIGTERM, "the wave monitor simulator (process %) exited with status 0"},
        {"ftp", "TEMP", SIGKILL, "the temperature controller simulator (process %) was killed by signal 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.which);
        const std::string which = c.which;
        Process run({kVirtual, "--family", c.family, "--", "/bin/sh", "-c",
                     "echo KELM_VIRTUAL_DIR=$KELM_VIRTUAL_DIR; echo PORT=$KELM_VIRTUAL_" + which +
                         "_PORT; echo SIM_PID=$KELM_VIRTUAL_" + which +
                         "_PID; echo BOARD_PID=$KELM_VIRTUAL_BOARD_PID; echo COMMAND_PID=$$; echo ready; "
                         "exec sleep 600"});
        const auto env = run.values("ready");
        ASSERT_FALSE(env.at("SIM_PID").empty());
        ASSERT_EQ(::kill(std::stoi(env.at("SIM_PID")), c.signal), 0);
        EXPECT_EQ(run.wait(), 4);
        std::string report = c.report;
        report.replace(report.find('%'), 1, env.at("SIM_PID"));
        EXPECT_NE(run.errors().find(report), std::string::npos) << run.errors();
        EXPECT_FALSE(plat::file_status(env.at("PORT").c_str()).has_value()) << env.at("PORT");
        expect_nothing_left(env);
    }
}

}  // namespace
