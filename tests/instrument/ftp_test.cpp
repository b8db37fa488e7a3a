// The FTP family end to end: the board and the temperature controller on
// pseudo-terminals (serial time on a line clock, pauses on a virtual clock,
// local time UTC), a ramp set with the PIFOC's rest ramps, a materials file
// and a log in a configuration folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "errors/err_name.h"

#include "calibration/cal_subrecords_alloc.h"
#include "errors/err_codes.h"
#include "instrument/ftp_family.h"
#include "instrument/sb_inst.h"
#include "ramps/ramp_header.h"
#include "ramps/ramp_set_support.h"
#include "sim/serial/model_simulator.h"
#include "sim/tempsensor/temp_controller_model.h"
#include "tests/instrument/serial_family_fixture.h"

namespace {

using family_test::Names;
using family_test::operator+;
using family_test::SerialFamily;
using kelm::sim::TempControllerState;

// System number given with board number 7 to the fixture's SerialFamily.
constexpr int32_t kFtpSystem = 16;
// The ramp headers carry this serial, the same id the fixture gives the PIFOC record.
constexpr int32_t kPifocSerial = ramp_set_test::k_pifoc_serial;
// Offset of the 'b' ramp; the 'u' ramp is written 1000 higher. The switch-on's second PIFOC_LEVEL
// must carry this value.
constexpr uint16_t kRestOffset = 30000;

// A header, one comment line and one material line; the switch-on counts these as two list
// entries.
const char kMaterials[] =
    "## Phasorix FTP Materials File - Format 1\n"
    "# metals\n"
    "\"Aluminum\"  023.000000  085.000000  00.035766  0  0  0  0  # 606\n";

// A SWLI ramp of the PIFOC with rest polarity `polar` ('b' or 'u') at `offset`.
void write_ramp(const std::string& path, char polar, uint16_t offset) {
    // Starts from the default ramp spec and changes only the PIFOC id, the polarity and the
    // offset.
    rr_ramp_hdr_t h = ramp_set_test::header_of(ramp_set_test::RampSpec{});
    h.pztID = kPifocSerial;
    h.polar = static_cast<unsigned char>(polar);
    h.offset = offset;
    std::vector<uint16_t> points(static_cast<size_t>(h.nPoints));
    // The points rise by 100 from 5000 below the offset, so for 30000 they are 25000, 25100 and so
    // on, each cast to 16 bits.
    for (size_t i = 0; i < points.size(); ++i) points[i] = static_cast<uint16_t>(offset - 5000 + 100 * i);
    // An ASSERT inside a void helper returns only from the helper, not from the test.
    ASSERT_EQ(rr_write_ramp_file(path.c_str(), &h, points.data()), NO_ERROR) << path;
}

class FtpFamily : public ::testing::Test {
protected:
    // Resets the process-wide switched-on mark and the folder lookup so every test starts with a
    // first switch-on. It then gives the instrument a PIFOC record, two SWLI ramps, one 640 x 480
    // camera mode split at 320 with argument 20, an FTP record with a materials file and a log,
    // and the simulated temperature controller's device.
    FtpFamily() {
        kelm::reset_ftp_switched_on_for_test();
        kelm::reset_dirs_for_test();
        SystemInfo& si = *f.si;
        PifocInfo* pifoc = sb_need_pifoc_info(si);
        pifoc->id = kPifocSerial;
        pifoc->scale = 1.0;  // no ageing model: no PIFOC files, no conditioning
        write_ramp(f.ramps.file("b1.s777"), 'b', kRestOffset);
        write_ramp(f.ramps.file("u1.s777"), 'u', kRestOffset + 1000);
        // 3685 is 0x0E65, the LLC_SET bytes that both the 0 % step of switch-on and the switch-off
        // send.
        si.llcRange[0] = 0;
        si.llcRange[1] = 3685;
        si.acq.lastModeIndex = 0;
        si.acq.modeWidth[0] = 640;
        si.acq.modeHeight[0] = 480;
        si.cameraSplitType = 1;
        si.cameraSplitLoc = 320;
        // Argument 20 gives a half gap of 10, so window 1 starts at 330 and is 310 wide.
        si.cameraSplitArg = 20;
        FtpInfo* ftp = sb_need_ftp_info(si);
        testing_support::write_file(config.file("FtpMaterials.txt"), kMaterials);
        ftp->materialsFile.set(config.file("FtpMaterials.txt"));
        ftp->logFile.set("ftp.log");
        si.tempSensorType = 1;
        si.tempSensorArg.set(temp.device_path());
    }
    // Resets again so the next test in the process also starts with a first switch-on.
    ~FtpFamily() override {
        kelm::reset_ftp_switched_on_for_test();
        kelm::reset_dirs_for_test();
    }

public:
    // Members are built in declaration order: config must come before configEnv, which puts the
    // folder's path into the environment.
    SerialFamily f{7, kFtpSystem};
    // The simulated controller on its own device; the fixture puts that device's path into
    // tempSensorArg.
    kelm::sim::ModelSimulator<kelm::sim::TempControllerModel> temp;
    testing_support::TempDir config;
    testing_support::ScopedEnv configEnv{"TQ_CONFIG_DIR", config.path().c_str()};
};

// What the switch-on sends after the common start: light 0 %, PIFOC 0, the
// supply check, the ramp set clearing the board's twelve slots, the PIFOC at
// its rest level and light 100 %.
const Names kDrives = Names{"LLC_SET", "PIFOC_LEVEL", "POWER_CHK"} + Names(12, "RAMP_DELETE") +
                      Names{"PIFOC_LEVEL", "LLC_SET"};
// The list for every successful switch-on; later switch-ons append the laser commands to it.
const Names kOn = family_test::kStartCommands + kDrives;
// The four writes that set up the temperature controller each time its port is opened.
const std::vector<std::string> kTempSetup{"IM0002.", "QD0002.", "Q10000.", "IM0000."};

using Params = std::vector<std::vector<uint8_t>>;

class FtpOn : public FtpFamily {
public:
    // What the ramp set and the materials file print on every switch-on.
    std::string load_lines() const {
        // The ramp folder, the two ramp files loaded and counted, then the materials file being
        // read. The text is the same on first and later switch-ons.
        return "Ramp directory: " + ramps_path() +
               "\nChecking all files in ramp directory\nLoaded ramp file \"b1.s777\"\nLoaded ramp file "
               "\"u1.s777\"\nRamp data sets:\n    2 Total\n    2 Loaded\n    0 Derived\n    2 SWLI\n    0 BTW\n"
               "    0 PMI\nReading FTP materials file \"" +
               config.file("FtpMaterials.txt") + "\"\n";
    }
    std::string ramps_path() const {
        // Drops the trailing "/x" from a file path inside the ramp folder, which leaves the folder
        // itself.
        const std::string file = f.ramps.file("x");
        return file.substr(0, file.size() - 2);
    }
    // The calendar text of the clock's time now.
    std::string now_text() {
        char text[kInstCalendarTextSize];
        // Formats the virtual clock's wall time, so the expected lines follow the clock rather
        // than a fixed time.
        inst_calendar_text(static_cast<int64_t>(f.clock.wall_time()), text);
        return text;
    }
    std::vector<std::string> temp_writes() {
        std::vector<std::string> out;
        temp.with_state([&](TempControllerState& s) { out = s.writes; });
        return out;
    }
    // One successful switch-on, then clears the board requests, the messages and the controller
    // writes, so the next step sees only its own traffic.
    void on_and_clear() {
        ASSERT_EQ(ftp_inst_on(f.si), NO_ERROR) << f.messages.text();
        f.sim.clear_requests();
        f.messages.clear();
        temp.with_state([](TempControllerState& s) { s.writes.clear(); });
    }
    bool board_open() const { return sb_handle_is_open(f.si->link.boardPort); }
    bool temp_open() const { return sb_handle_is_open(f.si->link.tempSensorPort); }
};

TEST_F(FtpOn, SwitchesOnStepByStep) {
    SystemInfo& si = *f.si;
    // Non-default values, each checked after the switch-on to show which ones it clears and which
    // ones it keeps.
    si.ftp.measured.temperature = 21.5;
    si.ftp.measured.zeroGageTime = 99;
    si.ftp.flags[3] = 1;
    si.light.channel[0].llcMode = 2;
    si.instr.expansionBd = 4;
    si.instr.largeApAvailable = 1;
    ASSERT_EQ(ftp_inst_on(&si), NO_ERROR) << f.messages.text();
    EXPECT_EQ(f.sent(), kOn);
    EXPECT_EQ(f.params("LLC_SET"), (Params{{0, 0}, {0x0E, 0x65}})) << "3685 - level: 0 % is the range's high end";
    // Two big-endian bytes: 0 for the first send, then 30000 = 0x7530 for the rest level.
    EXPECT_EQ(f.params("PIFOC_LEVEL"), (Params{{0, 0}, {kRestOffset >> 8, kRestOffset & 0xFF}}));
    EXPECT_EQ(temp_writes(), kTempSetup);
    EXPECT_EQ(f.clock.elapsed_us(), 5'131'000u) << "the PIFOC at 0 settles for 131 ms, the temperature controller 5 s";
    // The calendar text after the 5.131 s of waits; the log's line carries the same text.
    const std::string when = "Wed Jan 02 02:04:00 1980";
    EXPECT_EQ(now_text(), when);
    EXPECT_EQ(f.messages.text(), load_lines() + "FTP Instrument on " + when + "\nFTP Log File: " +
                                     config.file("ftp.log") + "\n");
    EXPECT_EQ(testing_support::read_file(config.file("ftp.log")), "# " + when + "\r\n");

    EXPECT_EQ(si.instr.pifocMode, 1);
    EXPECT_EQ(si.instr.expansionBd, 0);
    EXPECT_EQ(si.instr.largeApAvailable, 0);
    EXPECT_EQ(si.light.channel[0].llcMode, 0);
    EXPECT_EQ(si.light.channel[0].llcLevel, 0) << "100 %: the range's low end";
    EXPECT_EQ(si.light.channel[0].llcPrevLevel, 0);
    // The left window covers columns 0..309 and the right one starts at 330. Both are moved down
    // one row, which leaves 479 rows.
    EXPECT_EQ(si.ftp.windowCount, 2);
    EXPECT_EQ(si.ftp.window[1].x, 330);
    EXPECT_EQ(si.ftp.window[1].width, 310);
    EXPECT_EQ(si.ftp.window[1].y, 1);
    EXPECT_EQ(si.ftp.window[1].height, 479);
    EXPECT_EQ(si.ftp.measured.temperature, 0.0) << "measured values are cleared";
    EXPECT_EQ(si.ftp.measured.zeroGageTime, 0);
    EXPECT_EQ(si.ftp.flags[3], 1) << "the flags are cleared with the laser check only";
    EXPECT_EQ(si.ftpInfo->materials.listCount, 2) << "a comment and a material";
    // This mark makes the next ftp_inst_on in the process report a reset.
    EXPECT_TRUE(ftp_switched_on_before());
    EXPECT_TRUE(board_open());
    EXPECT_TRUE(temp_open());
}

// Later switch-ons in the process are resets: the interferometer's laser is
// checked (its outcome only reported) and the interferometer reset.
TEST_F(FtpOn, LaterSwitchOnsResetAndCheckTheLaser) {
    // The first switch-on, so every later switch-on in this test is a reset.
    on_and_clear();
    // Per case: the LOCKEDP and MEASERR bytes the board answers, the laser commands expected after
    // kOn, and the line printed. A locked byte of 0 skips the MEASERR read.
    const struct {
        uint8_t locked, measErr;
        Names laser;
        const char* line;
    } cases[] = {
        {1, 0, {"READ_VEX_LOCKEDP", "READ_VEX_MEASERR", "RESET_VEX"}, ""},
        {0, 1, {"READ_VEX_LOCKEDP", "RESET_VEX"}, "VEX laser unstable\n"},
        {1, 3, {"READ_VEX_LOCKEDP", "READ_VEX_MEASERR", "RESET_VEX"}, "VEX laser beam interrupted\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        f.value("READ_VEX_LOCKEDP", {c.locked});
        f.value("READ_VEX_MEASERR", {c.measErr});
        // The first and last run flags are set so the check can show the reset clears them.
        f.si->ftp.flags[0] = 1;
        f.si->ftp.flags[kFtpRunFlags - 1] = 1;
        ASSERT_EQ(ftp_inst_on(f.si), NO_ERROR) << f.messages.text();
        EXPECT_EQ(f.sent(), kOn + c.laser);
        EXPECT_EQ(f.messages.text(), load_lines() + c.line + "FTP Instrument reset " + now_text() +
                                         "\nFTP Log File: " + config.file("ftp.log") + "\n");
        EXPECT_EQ(f.si->ftp.flags[0], 0);
        EXPECT_EQ(f.si->ftp.flags[kFtpRunFlags - 1], 0);
        uint8_t measErr = 9;
        // The board's stored MEASERR byte after the reset; 9 stays only if the lambda never runs.
        f.sim.with_state([&](kelm::sim::BoardState& s) { measErr = s.value_byte("READ_VEX_MEASERR"); });
        EXPECT_EQ(measErr, 0) << "the reset clears the interferometer's error";
        EXPECT_EQ(temp_writes(), kTempSetup) << "the controller's port closed and opened again";
        f.sim.clear_requests();
        f.messages.clear();
        temp.with_state([](TempControllerState& s) { s.writes.clear(); });
    }
    // One "# <time>" line per switch-on.
    const std::string log = testing_support::read_file(config.file("ftp.log"));
    // Four switch-ons so far: on_and_clear and the three cases.
    EXPECT_EQ(std::count(log.begin(), log.end(), '#'), 4);
    // A laser that cannot be asked does not stop the switch-on.
    f.sim.serial().fault_reply_to("READ_VEX_LOCKEDP", kelm::sim::ReplyFault::silence(), 10);
    EXPECT_EQ(ftp_inst_on(f.si), NO_ERROR) << f.messages.text();
}

TEST_F(FtpOn, RefusedBeforeAnyTraffic) {
    SystemInfo& si = *f.si;
    // Any board type other than the fixture's is refused before anything is sent.
    si.instrBdType = 1;
    EXPECT_EQ(ftp_inst_on(&si), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(f.messages.text(), "ftp_inst_on: Not an FTP instrument board\n");
    si.instrBdType = 7;
    f.messages.clear();
    // sb_release frees the FTP record. The board type is set again afterwards so the missing
    // record is what gets refused.
    sb_release(&si);
    si.instrBdType = 7;
    EXPECT_EQ(ftp_inst_on(&si), ERR_FTP_NO_FTP_INFO);
    EXPECT_EQ(f.messages.text(), "ftp_inst_on: ftpInfo is NULL\n");
    // Neither refusal sent a request or opened the board port.
    EXPECT_TRUE(f.sim.requests().empty());
    EXPECT_FALSE(board_open());
}

// A failing step prints the failure line and leaves the board port open;
// the failed switch-on does not count as one.
TEST_F(FtpOn, FailuresLeaveTheBoardPortOpen) {
    struct Case {
        const char* what;
        void (*arrange)(FtpOn&);
        int32_t err;
        std::string lines;  // before the failure line, after the load lines where they come
        bool loaded;        // the ramp set and the materials were read
    };
    const Case cases[] = {
        {"two camera modes", [](FtpOn& t) { t.f.si->acq.lastModeIndex = 1; }, ERR_INVALID_PARAM,
         "Invalid maxCameraSel = 1\n", false},
        {"split at a wrong column", [](FtpOn& t) { t.f.si->cameraSplitLoc = 300; }, ERR_INVALID_PARAM,
         "Camera split loc must be 320 instead of 300\n", false},
        {"split type 2", [](FtpOn& t) { t.f.si->cameraSplitType = 2; }, ERR_PARAM_OUT_OF_RANGE,
         "Invalid camera split type = 2\n", false},
        {"no gap left", [](FtpOn& t) { t.f.si->cameraSplitArg = 700; }, ERR_PARAM_OUT_OF_RANGE,
         "Camera split gap 350 leaves no columns beside split column 320 of 640\n", false},
        {"supply fault", [](FtpOn& t) { t.f.value("POWER_CHK", {2}); t.f.value("ADC_P12", {211}); },
         ERR_INST_POWER, "Error: Over voltage +12 volt power supply\n+12V PS test value 211 out of range [197,210]\n",
         false},
    };
    // All cases run in one fixture, one after another, and each undoes its change at the end.
    // Since none succeeds, the closing switch-on below is still the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpOn& self = *this;
        c.arrange(self);
        f.messages.clear();
        EXPECT_EQ(ftp_inst_on(f.si), c.err);
        const std::string text = f.messages.text();
        // The expected lines must come directly before the failure line.
        EXPECT_NE(text.find(c.lines + "ftp_inst_on failed: " + err_name(c.err) + "\n"), std::string::npos) << text;
        // The tail as long as the failure line must be exactly that line, so nothing is printed
        // after it.
        EXPECT_EQ(text.substr(text.size() - std::string("ftp_inst_on failed: \n").size() - strlen(err_name(c.err))),
                  std::string("ftp_inst_on failed: ") + err_name(c.err) + "\n");
        EXPECT_TRUE(board_open());
        EXPECT_FALSE(ftp_switched_on_before());
        // Put right again.
        f.si->acq.lastModeIndex = 0;
        f.si->cameraSplitLoc = 320;
        f.si->cameraSplitType = 1;
        f.si->cameraSplitArg = 20;
        // POWER_CHK is set back to 0, with which the switch-on below passes.
        f.value("POWER_CHK", {0});
    }
    f.messages.clear();
    ASSERT_EQ(ftp_inst_on(f.si), NO_ERROR);
    EXPECT_NE(f.messages.text().find("FTP Instrument on "), std::string::npos) << "the first that succeeded";
}

TEST_F(FtpOn, ABadMaterialsFileFailsTheSwitchOn) {
    // A Format 2 header is rejected: the reader reports ERR_FTP_CORRUPT_MATLS_FILE and the
    // switch-on returns ERR_FTP_CANT_READ_MATLS_FILE.
    testing_support::write_file(config.file("FtpMaterials.txt"), "## Phasorix FTP Materials File - Format 2\n");
    EXPECT_EQ(ftp_inst_on(f.si), ERR_FTP_CANT_READ_MATLS_FILE);
    const std::string text = f.messages.text();
    const std::string path = config.file("FtpMaterials.txt");
    EXPECT_NE(text.find("Error reading FTP materials file \"" + path + "\"\nERR_FTP_CORRUPT_MATLS_FILE\n"
                        "ftp_inst_on failed: ERR_FTP_CANT_READ_MATLS_FILE\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(temp_open()) << "the temperature controller comes after the materials";
    EXPECT_TRUE(board_open());
}

TEST_F(FtpOn, TemperatureControllerFailureAndAbsence) {
    // The controller answers NAK to its first write, so setup stops after "IM0002." and the
    // switch-on fails with ERR_TEMP_SENSOR_INIT.
    temp.with_state([](TempControllerState& s) { s.nakWrites = 1; });
    EXPECT_EQ(ftp_inst_on(f.si), ERR_TEMP_SENSOR_INIT);
    const std::string text = f.messages.text();
    EXPECT_NE(text.find("temp_comm_read: received NAK\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Error initializing temperature sensor: ERR_TEMP_SENSOR_COMM\n"
                        "ftp_inst_on failed: ERR_TEMP_SENSOR_INIT\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(temp_writes(), std::vector<std::string>{"IM0002."});
    EXPECT_TRUE(board_open());

    // A controller that cannot be opened.
    f.si->tempSensorArg.set("/dev/kelm-no-such-port");
    f.messages.clear();
    EXPECT_EQ(ftp_inst_on(f.si), ERR_TEMP_SENSOR_INIT);
    EXPECT_NE(f.messages.text().find("Error initializing temperature sensor: ERR_TEMP_SENSOR_COMM\n"),
              std::string::npos);
    EXPECT_FALSE(temp_open());

    // Without a controller its port stays closed and nothing waits for it.
    f.si->tempSensorType = 0;
    // The clock reading before the switch-on, to show that without a controller only the PIFOC's
    // wait is added.
    const uint64_t before = f.clock.elapsed_us();
    ASSERT_EQ(ftp_inst_on(f.si), NO_ERROR) << f.messages.text();
    EXPECT_EQ(f.clock.elapsed_us(), before + 131'000u) << "the PIFOC's settling only";
    EXPECT_FALSE(temp_open());
}

TEST_F(FtpOn, LogPathsAndLimits) {
    // An absolute name, a log kept within 40 bytes (about 30 kept).
    testing_support::TempDir elsewhere;
    const std::string log = elsewhere.file("ftp.log");
    f.si->ftpInfo->logFile.set(log);
    // The log is cut once it reaches 40 bytes, keeping about its last 30.
    f.si->ftpInfo->logParam[0] = 40;
    f.si->ftpInfo->logParam[1] = 30;
    // Two 28-byte lines make 56 bytes, so the first line is dropped before this switch-on's line
    // is added.
    testing_support::write_file(log, "# Tue Jan 01 00:00:00 1980\r\n# Tue Jan 01 00:00:01 1980\r\n");
    ASSERT_EQ(ftp_inst_on(f.si), NO_ERROR) << f.messages.text();
    EXPECT_NE(f.messages.text().find("FTP Log File: " + log + "\n"), std::string::npos);
    EXPECT_EQ(testing_support::read_file(log), "# Tue Jan 01 00:00:01 1980\r\n# " + now_text() + "\r\n");
    EXPECT_EQ(f.si->ftpInfo->logFile.view(), log);

    // Without a log file: no log line.
    f.si->ftpInfo->logFile.clear();
    f.messages.clear();
    ASSERT_EQ(ftp_inst_on(f.si), NO_ERROR);
    EXPECT_EQ(f.messages.text().find("FTP Log File"), std::string::npos);
    EXPECT_TRUE(f.si->ftp.logPath.empty());

    // A log that cannot be written fails the switch-on with its error.
    f.si->ftpInfo->logFile.set(elsewhere.file("no-such-folder/ftp.log"));
    f.messages.clear();
    const int32_t err = ftp_inst_on(f.si);
    EXPECT_NE(err, NO_ERROR);
    EXPECT_NE(f.messages.text().find(std::string("ftp_inst_on failed: ") + err_name(err)), std::string::npos);
}

TEST_F(FtpOn, SwitchOffClosesBothPorts) {
    on_and_clear();
    ASSERT_EQ(ftp_inst_off(f.si), NO_ERROR);
    EXPECT_EQ(f.sent(), Names{"LLC_SET"});
    EXPECT_EQ(f.params("LLC_SET"), (Params{{0x0E, 0x65}})) << "the current level sent again";
    EXPECT_EQ(f.messages.text(), f.time_line("FTP Instrument off"));
    EXPECT_FALSE(board_open());
    EXPECT_FALSE(temp_open());
    EXPECT_NE(f.si->ftpInfo, nullptr) << "kept for the next switch-on";
    // Another board type is refused, and a switch-on starts again.
    f.si->instrBdType = 3;
    EXPECT_EQ(ftp_inst_off(f.si), ERR_WRONG_INSTR_BOARD);
    f.si->instrBdType = 7;
    ASSERT_EQ(ftp_inst_on(f.si), NO_ERROR) << f.messages.text();
    EXPECT_TRUE(board_open());
}

TEST_F(FtpOn, PowerCheckIsTheCommonRule) {
    on_and_clear();
    // With POWER_CHK left as it is, the check sends only POWER_CHK. Forcing 5 makes it read
    // ADC_P15, whose 229 lies above 228.
    EXPECT_EQ(ftp_power_check(f.si), NO_ERROR);
    f.value("POWER_CHK", {5});
    f.value("ADC_P15", {229});
    EXPECT_EQ(ftp_power_check(f.si), ERR_INST_POWER);
    EXPECT_EQ(f.sent(), (Names{"POWER_CHK", "POWER_CHK", "ADC_P15_READ"}));
    EXPECT_EQ(f.messages.text(),
              "Error: Under voltage +15 volt power supply\n+15V PS test value 229 out of range [212,228]\n");
}

// Through the dispatcher: on, supply check, off; and a configuration the
// dispatcher refuses after the family is on, which sb_inst_off then
// switches off.
TEST_F(FtpOn, ThroughTheDispatcher) {
    SystemInfo& si = *f.si;
    si.frameGrabberType = 8;  // CameraLink
    si.cameraType = 13;
    si.lightType = 1;
    f.eeprom_matches_record();
    ASSERT_EQ(sb_inst_on(&si, 0), NO_ERROR) << f.messages.text();
    EXPECT_EQ(si.instr.instrOn, 1);
    EXPECT_EQ(f.sent(), kOn);
    EXPECT_EQ(sb_inst_power_check(&si, 1, 1, 1), NO_ERROR);
    f.messages.clear();
    EXPECT_EQ(sb_inst_off(&si), NO_ERROR);
    EXPECT_EQ(f.messages.text(), f.time_line("FTP Instrument off"));
    EXPECT_EQ(si.instr.instrOn, 0);
    EXPECT_FALSE(board_open());
    EXPECT_FALSE(temp_open());

    // The dispatcher refuses this light type, but only after the FTP family has switched on again,
    // which prints a reset line.
    si.lightType = 7;
    f.eeprom_matches_record();
    f.messages.clear();
    EXPECT_EQ(sb_inst_on(&si, 0), ERR_SB_INST_CONFIG);
    EXPECT_NE(f.messages.text().find("FTP Instrument reset "), std::string::npos) << "the family is on";
    EXPECT_NE(f.messages.text().find("Unknown light type\n"), std::string::npos);
    // instrOn stays 0 and both ports stay open, and sb_inst_off still switches the family off.
    EXPECT_EQ(si.instr.instrOn, 0);
    EXPECT_TRUE(board_open());
    EXPECT_TRUE(temp_open());
    f.messages.clear();
    EXPECT_EQ(sb_inst_off(&si), NO_ERROR);
    EXPECT_EQ(f.messages.text(), f.time_line("FTP Instrument off"));
    EXPECT_FALSE(board_open());
    EXPECT_FALSE(temp_open());
}

}  // namespace
