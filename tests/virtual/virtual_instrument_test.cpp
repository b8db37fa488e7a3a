// kelm-virtual end to end: the command it runs sees the instrument's
// environment and talks to the board simulator on its port; the command's
// end, Ctrl-C and SIGTERM leave no folder and no process behind; two
// instruments run side by side; a simulator that dies is reported and
// everything else is stopped. Every wait is for an event (a line printed, a
// process ended), never for time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "board5/kochab_link.h"
#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "support/test_support.h"
#include "virtual/virtual_run.h"

namespace {

using testing_support::read_file;
using virtual_run::expect_nothing_left;
using virtual_run::Process;

const std::string kVirtual = KELM_VIRTUAL_PROGRAM;
const std::string kProbe = KELM_VIRTUAL_PROBE;
const std::string kSwitchProbe = KELM_VIRTUAL_SWITCH_PROBE;
const std::string kReady = "# kelm-virtual: ready; Ctrl-C stops it";

// Every serial family: the probe reads the copied calibration file through
// the configuration folder, finds the board simulator on the port the copy
// names and the CAN library through KELM_LIB_PATH.
TEST(VirtualInstrument, RunsTheCommandAgainstEachSerialFamily) {
    const struct {
        const char* family;
        int board;
    } cases[] = {{"wezen", 1}, {"vega", 3}, {"rigel", 3}, {"lyra", 3}, {"deneb", 6}, {"ftp", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        Process run({kVirtual, "--board-value", "SW_VERSION=42", "--family", c.family, "--", kProbe});
        auto found = run.values();
        ASSERT_EQ(run.wait(), 0) << run.errors();
        EXPECT_EQ(found["board_type"], std::to_string(c.board));
        EXPECT_EQ(found["port"], found["env_port"]);
        EXPECT_TRUE(found["port"].starts_with(found["dir"] + "/")) << found["port"];
        EXPECT_TRUE(found["lib_path"].starts_with(found["dir"] + "/")) << found["lib_path"];
        EXPECT_EQ(found["can_library"], "loaded");
        EXPECT_EQ(found["board_version"], "42");
        found["KELM_VIRTUAL_DIR"] = found["dir"];
        found["BOARD_PID"] = found["board_pid"];
        expect_nothing_left(found);
    }
}

// Every family switches on and off: the serial board simulator holds the
// calibration file's identity and healthy supplies from the start, Antares's
// bus board is served on a socket; Wezen's
// and FTP's PIFOC find their ramps, FTP its materials file and a grabber of
// one camera mode, in the instrument's own files; the CAN families' bridge
// simulator its bridge and nodes in their CAN set-up (can.txt).
// The grabber's lock between processes lives in a folder of the test's
// own, so no other test's grabber holds it.
TEST(VirtualInstrument, EachFamilySwitchesOnAndOff) {
    testing_support::TempDir runtime;
    const std::string lock_folder = "XDG_RUNTIME_DIR=" + runtime.path();
    for (const char* family :
         {"wezen", "vega", "rigel", "lyra", "deneb", "ftp", "antares", "castor", "acrux", "vegacan"}) {
        SCOPED_TRACE(family);
        Process run({kVirtual, "--family", family, "--", kSwitchProbe}, {lock_folder});
        auto found = run.values();
        EXPECT_EQ(run.wait(), 0) << run.errors();
        EXPECT_EQ(found["grabber"], "NO_ERROR");
        EXPECT_EQ(found["inst_on"], "NO_ERROR");
        EXPECT_EQ(found["inst_off"], "NO_ERROR");
        found["KELM_VIRTUAL_DIR"] = found["dir"];
        expect_nothing_left(found);
    }
}

// A board value given on the command line wins over the file's identity:
// the switch-on then finds the EEPROM differs and fails cleanly.
TEST(VirtualInstrument, ABoardValueOverridesTheFilesIdentity) {
    testing_support::TempDir runtime;
    Process run({kVirtual, "--board-value", "EE_SERIAL=0,0,0,200", "--family", "vega", "--", kSwitchProbe},
                {"XDG_RUNTIME_DIR=" + runtime.path()});
    auto found = run.values();
    EXPECT_EQ(run.wait(), 1);
    EXPECT_EQ(found["inst_on"], "ERR_SB_INST_CONFIG");
    EXPECT_FALSE(found.contains("inst_off"));
    EXPECT_NE(run.errors().find("Cal file says 10003, instrument EEPROM says 200"), std::string::npos) << run.errors();
    found["KELM_VIRTUAL_DIR"] = found["dir"];
    expect_nothing_left(found);
}

// A CAN instrument has no board port: only its library folder and, where it
// has one, the wave monitor's port.
TEST(VirtualInstrument, CanFamilyHasItsLibrariesAndWaveMonitor) {
    Process run({kVirtual, "--family", "vegacan"});
    const auto env = run.values(kReady);
    EXPECT_FALSE(env.contains("KELM_VIRTUAL_BOARD_PORT"));
    ASSERT_TRUE(env.contains("KELM_VIRTUAL_WAVEMON_PORT"));
    EXPECT_TRUE(plat::file_status(env.at("KELM_VIRTUAL_WAVEMON_PORT").c_str()).has_value());
    EXPECT_TRUE(plat::is_regular_file((env.at("KELM_LIB_PATH") + "/libKelmCANopen.so").c_str()));
    const std::string copy = read_file(env.at("KELM_VIRTUAL_CAL"));
    EXPECT_NE(copy.find("wmComm                  " + env.at("KELM_VIRTUAL_WAVEMON_PORT") + "\n"), std::string::npos)
        << copy;
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(), 0) << run.errors();
    expect_nothing_left(env);
}

TEST(VirtualInstrument, TheCommandsStatusIsKelmVirtuals) {
    Process run({kVirtual, "--family", "vega", "--", "/bin/sh", "-c", "echo KELM_VIRTUAL_DIR=$KELM_VIRTUAL_DIR; exit 7"});
    const auto env = run.values();
    EXPECT_EQ(run.wait(), 7) << run.errors();
    expect_nothing_left(env);
}

// A serial instrument's simulated world: the world file names the state
// file, which the board simulator has written before its port is printed;
// both go with the folder.
TEST(VirtualInstrument, SerialFamilyHasItsWorld) {
    Process run({kVirtual, "--family", "deneb"});
    const auto env = run.values(kReady);
    ASSERT_TRUE(env.contains("KELM_VIRTUAL_WORLD"));
    const std::string& dir = env.at("KELM_VIRTUAL_DIR");
    EXPECT_EQ(env.at("KELM_VIRTUAL_WORLD"), dir + "/world.txt");
    const std::string world = read_file(env.at("KELM_VIRTUAL_WORLD"));
    EXPECT_NE(world.find("\nstate " + dir + "/world-state.txt\nphase_step_degrees 90\nmodulation 0.7\n"),
              std::string::npos)
        << world;
    EXPECT_EQ(read_file(dir + "/world-state.txt"), "light_percent 100.00\nramp_starts 0\n");
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(), 0) << run.errors();
    EXPECT_FALSE(plat::is_regular_file(env.at("KELM_VIRTUAL_WORLD").c_str()));
    EXPECT_FALSE(plat::is_regular_file((dir + "/world-state.txt").c_str()));
    expect_nothing_left(env);
}

// Ctrl-C at kelm-virtual reaches the command, whose end ends the instrument;
// without a command it ends the instrument at once.
TEST(VirtualInstrument, InterruptStopsEverything) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Process run({kVirtual, "--family", "ftp", "--", "/bin/sh", "-c",
                 "echo KELM_VIRTUAL_DIR=$KELM_VIRTUAL_DIR; echo BOARD_PID=$KELM_VIRTUAL_BOARD_PID; "
                 "echo TEMP_PID=$KELM_VIRTUAL_TEMP_PID; echo COMMAND_PID=$$; echo ready; exec sleep 600"});
        const auto env = run.values("ready");
        ASSERT_EQ(::kill(run.pid(), signal), 0);
        EXPECT_EQ(run.wait(), 128 + signal) << run.errors();
        expect_nothing_left(env);
    }
    Process run({kVirtual, "--family", "rigel"});
    const auto env = run.values(kReady);
    ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
    EXPECT_EQ(run.wait(), 0) << run.errors();
    expect_nothing_left(env);
}

// Two instruments at once: folders, ports and library folders of their own,
// and each probe finds its own board.
TEST(VirtualInstrument, TwoRunSideBySide) {
    Process first({kVirtual, "--family", "wezen"});
    Process second({kVirtual, "--family", "deneb"});
    const auto a = first.values(kReady);
    const auto b = second.values(kReady);
    for (const char* name : {"KELM_VIRTUAL_DIR", "KELM_LIB_PATH", "KELM_VIRTUAL_BOARD_PORT", "TQ_CONFIG_DIR"}) {
        ASSERT_TRUE(a.contains(name) && b.contains(name)) << name;
        EXPECT_NE(a.at(name), b.at(name)) << name;
    }
    const struct {
        const std::map<std::string, std::string>* env;
        const char* board;
    } cases[] = {{&a, "1"}, {&b, "6"}};
    for (const auto& c : cases) {
        std::vector<std::string> vars;
        for (const auto& [name, value] : *c.env) vars.push_back(name + "=" + value);
        Process probe({kProbe}, vars);
        auto found = probe.values();
        EXPECT_EQ(probe.wait(), 0) << probe.errors();
        EXPECT_EQ(found["board_type"], c.board);
        EXPECT_EQ(found["port"], c.env->at("KELM_VIRTUAL_BOARD_PORT"));
        EXPECT_TRUE(found.contains("board_version"));
    }
    ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
    ASSERT_EQ(::kill(second.pid(), SIGTERM), 0);
    EXPECT_EQ(first.wait(), 0) << first.errors();
    EXPECT_EQ(second.wait(), 0) << second.errors();
    expect_nothing_left(a);
    expect_nothing_left(b);
}

// A simulator killed under a running command: reported by name and cause,
// the command and the other simulators stopped, the folder removed.
TEST(VirtualInstrument, KilledSimulatorIsReported) {
    Process run({kVirtual, "--family", "rigel", "--", "/bin/sh", "-c",
             "echo KELM_VIRTUAL_DIR=$KELM_VIRTUAL_DIR; echo BOARD_PID=$KELM_VIRTUAL_BOARD_PID; "
             "echo WAVEMON_PID=$KELM_VIRTUAL_WAVEMON_PID; echo COMMAND_PID=$$; echo ready; exec sleep 600"});
    const auto env = run.values("ready");
    ASSERT_EQ(::kill(std::stoi(env.at("WAVEMON_PID")), SIGKILL), 0);
    EXPECT_EQ(run.wait(), 4);
    EXPECT_NE(run.errors().find("the wave monitor simulator (process " + env.at("WAVEMON_PID") +
                                ") was killed by signal 9"),
              std::string::npos)
        << run.errors();
    expect_nothing_left(env);
}

// Set-up failures end with status 3 and leave nothing.
TEST(VirtualInstrument, RefusesWhatItCannotSimulate) {
    testing_support::TempDir dir;
    testing_support::write_file(dir.file("bad.cal"), "Vega 1 1 1\nVersion Pulsar 2 Sirius\n");
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{kVirtual, "--family", "nosuch"}, "no family \"nosuch\""},
        {{kVirtual, "--board-value", "SW_VERSION=1", "--family", "antares"}, "board type 5"},
        {{kVirtual, dir.file("bad.cal")}, "unknown board type \"Sirius\""},
        {{kVirtual, dir.file("missing.cal")}, "cannot read"},
        {{kVirtual, "--can-fault", "reset-fails", "--family", "vega"}, "has no CAN bridge set-up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Process run(c.arguments);
        EXPECT_EQ(run.wait(), 3);
        EXPECT_NE(run.errors().find(c.message), std::string::npos) << run.errors();
    }
    for (const std::vector<std::string>& line : {std::vector<std::string>{kVirtual, "--family"},
                                                 {kVirtual, "--can-fault", "bridge-error=0", "--family", "castor"},
                                                 {kVirtual, "--can-fault", "power-cut", "--family", "castor"}}) {
        Process usage(line);
        EXPECT_EQ(usage.wait(), 2);
    }
}

// A CAN bridge fault from the command line: the switch-on resets the bridge
// until the error clears and goes on, or fails cleanly with the reset's
// error; nothing is left either way. (Each reset is followed by the
// library's 2 s pause, so "bridge-error=never", ten resets and
// ERR_CAN_BRIDGE_ERROR, is left to the switch-on's own tests.)
TEST(VirtualInstrument, ACanBridgeFaultIsResetOrFailsCleanly) {
    testing_support::TempDir runtime;
    const struct {
        const char* fault;
        const char* family;
        int status;
        const char* inst_on;
        const char* message;
    } cases[] = {
        {"bridge-error=2", "acrux", 0, "NO_ERROR", ""},
        {"reset-fails", "castor", 1, "ERR_HW_FAIL", "CAN_ResetBridge canErr -1\n"},
        {"bridge-error=1", "vegacan", 0, "NO_ERROR", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Process run({kVirtual, "--can-fault", c.fault, "--family", c.family, "--", kSwitchProbe},
                    {"XDG_RUNTIME_DIR=" + runtime.path()});
        auto found = run.values();
        EXPECT_EQ(run.wait(), c.status) << run.errors();
        EXPECT_EQ(found["inst_on"], c.inst_on);
        EXPECT_EQ(found.contains("inst_off"), c.status == 0);
        EXPECT_NE(run.errors().find(c.message), std::string::npos) << run.errors();
        found["KELM_VIRTUAL_DIR"] = found["dir"];
        expect_nothing_left(found);
    }
}

// An instrument's CAN set-up that the bridge simulator cannot read: it says
// so and starts without bridges, so the switch-on finds none.
TEST(VirtualInstrument, ABadCanSetUpLeavesTheBridgeSimulatorEmpty) {
    testing_support::TempDir dir;
    testing_support::TempDir runtime;
    testing_support::write_file(dir.file("mine.cal"),
                                "Castor 01 01 10022\nVersion GigE 1 CAN\nMacAddress 00 1A 2B 3C 4D 22\n"
                                "Camera Type PIA1000\nLight White 0.55\nPifoc 7\n");
    ASSERT_EQ(plat::make_dir(dir.file("mine").c_str()), 0);
    testing_support::write_file(dir.file("mine/can.txt"), "bridge 10.0.0.22 00:1A:2B:3C:4D:22\nfamily 22 23\n");
    Process run({kVirtual, dir.file("mine.cal"), "--", kSwitchProbe}, {"XDG_RUNTIME_DIR=" + runtime.path()});
    auto found = run.values();
    EXPECT_EQ(run.wait(), 1);
    EXPECT_EQ(found["inst_on"], "ERR_CAN_FINDING_BRIDGE");
    EXPECT_NE(run.errors().find("/can.txt: line 2: family <system type>; the simulator starts without bridges"),
              std::string::npos)
        << run.errors();
    found["KELM_VIRTUAL_DIR"] = found["dir"];
    expect_nothing_left(found);
}

// The stage of each family with one, through the library's public calls:
// the set-up from the MotionCtrl line of the calibration copy, which names
// the serial motion controller simulator's port (or the motion wrapper
// library, found through KELM_LIB_PATH); X and Y homed, moved and read
// back, X's count from the controller; the position instrument of the
// PosInstr line read on the port the copy names (or through its library).
TEST(VirtualInstrument, EachFamilysStageMovesAndReadsBack) {
    const std::string probe = KELM_VIRTUAL_STAGE_PROBE;
    const struct {
        const char* family;
        bool serialMotion;
        int posInstr;  // its kind
        bool serialReadout;
        const char* xCounts;
    } cases[] = {
        {"wezen", true, 3, true, "5000"},   // Heidenhain readout
        {"deneb", true, 9, true, "5000"},   // Metronics readout
        {"ftp", true, 2, true, "5000"},     // VEX interferometer
        {"vega", false, 7, false, "500"},   // the motion wrapper and encoder interface libraries
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        Process run({kVirtual, "--family", c.family, "--", probe});
        auto found = run.values();
        ASSERT_EQ(run.wait(), 0) << run.errors();
        const std::string dir = found["KELM_VIRTUAL_DIR"];
        const std::string& motion_port = found["KELM_VIRTUAL_MOTION_PORT"];
        if (c.serialMotion) {
            EXPECT_TRUE(motion_port.starts_with(dir + "/")) << motion_port;
            EXPECT_EQ(found["motion_device"], motion_port);
        } else {
            EXPECT_EQ(motion_port, "");
            EXPECT_EQ(found["motion_device"], "PhasorixX");
        }
        EXPECT_EQ(found["x"], "0.500");
        EXPECT_EQ(found["y"], "-0.250");
        EXPECT_EQ(found["x_counts"], c.xCounts);
        EXPECT_EQ(found["posinstr_kind"], std::to_string(c.posInstr));
        const std::string& readout_port = found["KELM_VIRTUAL_POSINSTR_PORT"];
        if (c.serialReadout) {
            EXPECT_TRUE(readout_port.starts_with(dir + "/")) << readout_port;
            EXPECT_NE(readout_port, motion_port);
            EXPECT_EQ(found["posinstr_port"], readout_port);
        } else {
            EXPECT_EQ(readout_port, "");
        }
        EXPECT_EQ(found["posinstr_start"], "0.000");
        EXPECT_TRUE(found.contains("posinstr"));
        EXPECT_EQ(found["closed"], "yes");
        expect_nothing_left(found);
    }
}

// The stage's simulators end like the board's: a killed one is reported by
// name and cause and everything else is stopped.
TEST(VirtualInstrument, KilledStageSimulatorIsReported) {
    const struct {
        const char* variable;
        const char* name;
    } cases[] = {{"MOTION", "serial motion controller simulator"}, {"POSINSTR", "Heidenhain readout simulator"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        const std::string pid = std::string(c.variable) + "_PID";
        Process run({kVirtual, "--family", "wezen", "--", "/bin/sh", "-c",
                     "echo KELM_VIRTUAL_DIR=$KELM_VIRTUAL_DIR; echo BOARD_PID=$KELM_VIRTUAL_BOARD_PID; "
                     "echo MOTION_PID=$KELM_VIRTUAL_MOTION_PID; echo POSINSTR_PID=$KELM_VIRTUAL_POSINSTR_PID; "
                     "echo COMMAND_PID=$$; echo ready; exec sleep 600"});
        const auto env = run.values("ready");
        ASSERT_FALSE(env.at(pid).empty());
        ASSERT_EQ(::kill(std::stoi(env.at(pid)), SIGKILL), 0);
        EXPECT_EQ(run.wait(), 4);
        EXPECT_NE(run.errors().find(std::string("the ") + c.name + " (process " + env.at(pid) +
                                    ") was killed by signal 9"),
                  std::string::npos)
            << run.errors();
        expect_nothing_left(env);
    }
}

// The light instrument of board-5 instruments, whose families kelm-virtual
// does not run yet, as kelm-sim-device plays it: each link variant prints
// its port, answers the library's link there, and removes the port's name
// when stopped; arguments it does not know are refused.
TEST(VirtualInstrument, SimDeviceLightInstrumentAnswersOnItsPort) {
    const std::string device = KELM_SIM_DEVICE;
    for (int variant : {1, 2}) {
        SCOPED_TRACE(variant);
        Process sim({device, "light", std::to_string(variant)});
        std::string port;
        ASSERT_TRUE(sim.line(port));
        SystemInfo* si = &gl_sys_info[0];
        sb_resetCal(si);
        si->llcInstrComm.set(port);
        ASSERT_EQ(llc_link_open(*si, variant), NO_ERROR);
        int32_t level = 0;
        EXPECT_EQ(llc_link_send(*si, variant, "S100"), NO_ERROR);
        EXPECT_EQ(llc_link_reply(*si, variant, "S100", &level), NO_ERROR);
        EXPECT_EQ(level, 100);
        EXPECT_EQ(llc_link_close(*si, variant), NO_ERROR);
        sb_release(si);
        ASSERT_EQ(::kill(sim.pid(), SIGTERM), 0);
        EXPECT_EQ(sim.wait(), 0) << sim.errors();
        EXPECT_FALSE(plat::file_status(port.c_str()).has_value()) << port;
    }
    for (const std::vector<std::string>& bad : {std::vector<std::string>{device, "light", "3"},
                                                {device, "nova", "stage", "1"}, {device, "vex", "COM5"}}) {
        Process sim(bad);
        EXPECT_EQ(sim.wait(), 2) << bad[1];
        EXPECT_NE(sim.errors().find("usage:"), std::string::npos) << sim.errors();
    }
}

}  // namespace
