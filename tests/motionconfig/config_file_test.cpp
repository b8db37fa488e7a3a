// Whole configuration files: structure, copies, groups, end checks, the
// calibration fall-backs and loading into McInfo.
#include <cfloat>
#include <cstring>

#include "calibration/cal_subrecords.h"
#include "config_fixture.h"
#include "errors/err_codes.h"
#include "motion/mc_info.h"
#include "motion/mc_load_config.h"
#include "util/dirs.h"

namespace {

using McConfigFile = McConfigTest;

// Parses whole motion configuration texts through the fixture's parse helper and checks the
// McConfig record it fills. The record starts from fixed defaults. Nothing before the first AXIS
// line takes effect, and a blank line ends the definitions. After the last line, end checks run
// over the defined axes, and calibration entries in gl_sys_info fill in missing PID values and
// compensation files. Errors are reported with the line number past the last line read. The
// McLoadConfig fixture then runs mc_load_config, which parses into a record and copies the result
// into an McInfo.
TEST_F(McConfigFile, CommentsOnlyEndBeforeAnyAxis) {
    EXPECT_EQ(parse("# one\n# two\n\nDIVISORS 1 1 1 1\n"), ERR_PREMATURE_EOF);
    EXPECT_EQ(messages(), line_message("ERR_PREMATURE_EOF", 5));
    EXPECT_EQ(parse(""), ERR_PREMATURE_EOF);
    EXPECT_EQ(messages(), line_message("ERR_PREMATURE_EOF", 1));
}

TEST_F(McConfigFile, LinesBeforeTheFirstAxisHaveNoEffect) {
    ASSERT_EQ(parse("CONFIG early 4 5\nDIVISORS 9 9 9 9\nnonsense here\nAXIS 1\nGOT_AXIS 1\n"), NO_ERROR);
    EXPECT_STREQ(config().configName, "default");
    EXPECT_EQ(config().configMajor, 0);
    // The nine DIVISORS line came before any AXIS, so the default 167 remains.
    EXPECT_EQ(config().divisors[0], 167);
    EXPECT_EQ(config().axes[1].flagsA & MC_GOT_AXIS, MC_GOT_AXIS);
}

TEST_F(McConfigFile, ABlankLineEndsTheDefinitions) {
    ASSERT_EQ(parse("AXIS 0\n\nHOME_TYPE 9\nBOGUS\n"), NO_ERROR);
    EXPECT_EQ(config().axes[0].homeType, 0);
    // A final line without a newline is still accepted.
    ASSERT_EQ(parse("AXIS 0"), NO_ERROR);
    // A line of spaces and a tab counts as blank, so HOME_TYPE 9 after it is never read.
    ASSERT_EQ(parse("AXIS 0\nHOME_TYPE 2\nGOT_LIMITS 1\n   \t\nHOME_TYPE 9\n"), NO_ERROR);
    EXPECT_EQ(config().axes[0].homeType, 2);
}

TEST_F(McConfigFile, CrLfFilesReadAsLfFilesAndALoneCrIsBlank) {
    ASSERT_EQ(parse("AXIS 0\r\nNAME y\r\nHOME_TYPE 4\r\n\r\nHOME_TYPE 9\r\n"), NO_ERROR);
    // The carriage returns are dropped, so the blank CR-LF line ends the definitions and "y" reads
    // as 'Y'.
    EXPECT_EQ(config().axes[0].label, 'Y');
    EXPECT_EQ(config().axes[0].homeType, 4);
}

TEST_F(McConfigFile, DefaultsOfTheRecord) {
    const McConfig& c = config();
    EXPECT_EQ(std::string(c.configName), "default");
    // Six named axes and two unnamed; Z alone starts with programmed acceleration 10.
    const char labels[] = {'X', 'Y', 'Z', 'P', 'R', 'T', '\0', '\0'};
    for (int i = 0; i < MC_CFG_AXES; ++i) {
        EXPECT_EQ(c.axes[i].label, labels[i]);
        EXPECT_EQ(c.axes[i].flagsA, MC_HOME_DIR | MC_LIMIT_POL | (4 << MC_LIMIT_DELAY_SHIFT));
        EXPECT_EQ(c.axes[i].progAccel, i == 2 ? 10 : 50);
        EXPECT_EQ(c.motors[i].progAccelFull, i == 2 ? 10U : 50U);
        EXPECT_EQ(c.homeLimitPos[i], FLT_MAX);
        EXPECT_EQ(c.motors[i].outputCtrl, 72);
        EXPECT_EQ(c.motors[i].cmdOutputAddr, MC_CMD_OUTPUT_ADDR_UNSET);
        EXPECT_EQ(c.pid[i].fast.velFfGain, 15050);
    }
    EXPECT_EQ(c.clockFreq, 0x30);
    EXPECT_EQ(c.dacStrobe[1], 0x7FFFC0U);
    EXPECT_EQ(c.encTable[0].word1, 0xC0C000U);
    EXPECT_EQ(c.encTable[7].word1, 0xC0C038U);
    // Entries 0 to 15 of the encoder table are numbered 1 to 16; entry 16 onward stays zero.
    EXPECT_EQ(c.encTable[8].type, 0U);
    EXPECT_EQ(c.encTable[15].entry, 16U);
    EXPECT_EQ(c.encTable[16].entry, 0U);
}

TEST_F(McConfigFile, LJoystickStartsAtMinusOneAndTwo) {
    ASSERT_EQ(parse("AXIS 0\n"), NO_ERROR);
    EXPECT_EQ(config().lJoystick[0], -1);
    EXPECT_EQ(config().lJoystick[1], 2);
}

TEST_F(McConfigFile, SecondDefinitionOfAnAxisIsRefused) {
    EXPECT_EQ(parse("AXIS 2\nGOT_AXIS 1\nAXIS 3\nAXIS 2\n"), ERR_CORRUPT_DATA_FILE);
    EXPECT_EQ(messages(), line_message("ERR_CORRUPT_DATA_FILE", 4));
    // An axis may not copy itself.
    EXPECT_EQ(parse("AXIS 3\nCOPY 3\n"), ERR_CORRUPT_DATA_FILE);
}

TEST_F(McConfigFile, CopyTakesTheAxisButKeepsAddressesAndCompensation) {
    ASSERT_EQ(parse("AXIS 0\nNAME X\nGOT_AXIS 1\nSTEPS_PER_REV 400\nPITCH_GEARRATIO 2 REVS_PER_MM\n"
                    "TRAVEL 1 -5 5\nMOTOR_NUM 1\nPID_INT_GAIN SLOW 5\nAXIS_COMP x.cmp\n"
                    "AXIS 4\nCOMMAND_OUTPUT_ADDRESS 100\nCOPY 0\nNAME Y\n"),
              NO_ERROR);
    const McConfig& c = config();
    EXPECT_EQ(c.axes[4].label, 'Y');
    EXPECT_EQ(c.axes[4].flagsA & MC_GOT_AXIS, MC_GOT_AXIS);
    EXPECT_EQ(c.stepsPerRev[4], 400);
    // 2 revolutions per millimetre becomes 50.8 per inch (2 × 25.4).
    EXPECT_FLOAT_EQ(c.pitch[4], 50.8f);  // the unit is copied with the pitch
    EXPECT_EQ(c.travelMin[4], -5);
    EXPECT_EQ(c.motors[4].motorNum, 1);
    // The address set before COPY survives, and the commutation address stays unset rather than
    // being derived from the copied motor number.
    EXPECT_EQ(c.motors[4].cmdOutputAddr, 100);
    EXPECT_EQ(c.motors[4].commPosAddr, MC_COMM_POS_ADDR_UNSET);
    EXPECT_EQ(c.pid[4].slow.intGain, 5);
    // The compensation file is not copied.
    EXPECT_EQ(c.axisComp[4], "");
}

TEST_F(McConfigFile, MotorNumberDerivesTheUnsetAddresses) {
    ASSERT_EQ(parse("AXIS 0\nCOMMAND_OUTPUT_ADDRESS 100\nMOTOR_NUM 2\nAXIS 1\nMOTOR_NUM 3\nCOMMUTATION_POS_ADDR 7\n"),
              NO_ERROR);
    // An address given before MOTOR_NUM is kept, and one given after it overrides the derived
    // value.
    EXPECT_EQ(config().motors[0].cmdOutputAddr, 100);
    EXPECT_EQ(config().motors[0].commPosAddr, 0xC009);
    EXPECT_EQ(config().motors[1].cmdOutputAddr, 0xC014);
    EXPECT_EQ(config().motors[1].commPosAddr, 7);
}

TEST_F(McConfigFile, AxisGroupsAreRenumbered) {
    ASSERT_EQ(parse("AXIS 0\nAXIS_GROUP 1\nAXIS 1\nAXIS_GROUP 1\nAXIS 2\nAXIS_GROUP 2\n"), NO_ERROR);
    // Each group ends up numbered by its lowest axis plus one: axes 0 and 1 share 1, axis 2 gets
    // 3, and the undefined axes 3 to 7 share 4.
    const uint16_t expected[] = {1, 1, 3, 4, 4, 4, 4, 4};
    for (int i = 0; i < MC_CFG_AXES; ++i) EXPECT_EQ(config().motors[i].axisGroup, expected[i]) << i;
    ASSERT_EQ(parse("AXIS 0\n"), NO_ERROR);
    // With only axis 0 defined, every axis falls in the group numbered 1.
    for (int i = 0; i < MC_CFG_AXES; ++i) EXPECT_EQ(config().motors[i].axisGroup, 1) << i;
}

TEST_F(McConfigFile, EndChecksOfTheDefinedAxes) {
    struct Case {
        const char* file;
        int32_t err;
    };
    const Case cases[] = {
        {"AXIS 0\nNAME R\nHOME_TYPE 3\nGOT_LIMITS 1\n", ERR_CORRUPT_DATA_FILE},
        {"AXIS 0\nNAME P\nGOT_AXIS 1\nGOT_ENCODER 1\n", ERR_CORRUPT_DATA_FILE},
        {"AXIS 0\nNAME X\nGOT_AXIS 1\nGOT_ENCODER 1\n", NO_ERROR},
        {"AXIS 0\nHOME_TYPE 1\n", ERR_CORRUPT_DATA_FILE},
        {"AXIS 0\nHOME_TYPE 2\nGOT_LIMITS 1\n", NO_ERROR},
        {"AXIS 0\nHOME_TYPE 3\n", ERR_CORRUPT_DATA_FILE},
        {"AXIS 0\nHOME_TYPE 3\nGOT_DRIVER 0\n", NO_ERROR},
        {"AXIS 0\nHOME_TYPE 4\nGOT_LIMITS 1\n", ERR_CORRUPT_DATA_FILE},
        {"AXIS 0\nENC_AXIS_NUM 2\nAXIS 2\nHOME_TYPE 0\n", ERR_CORRUPT_DATA_FILE},
        {"AXIS 0\nENC_AXIS_NUM 2\nAXIS 2\nHOME_TYPE 5\n", ERR_CORRUPT_DATA_FILE},
        {"AXIS 0\nENC_AXIS_NUM 2\nAXIS 2\nHOME_TYPE 6\n", NO_ERROR},
        // Axes the file does not define are not checked.
        {"AXIS 1\n", NO_ERROR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.file), c.err) << c.file;
        if (c.err != NO_ERROR) {
            // Lines are newlines plus one, the same count the parser reports after reading the
            // whole text.
            int lines = 1;
            for (const char* p = c.file; *p != '\0'; ++p) lines += *p == '\n';
            EXPECT_EQ(messages(), line_message("ERR_CORRUPT_DATA_FILE", lines)) << c.file;
        }
    }
}

TEST_F(McConfigFile, CalibrationGivesMissingPidValuesAndCompensation) {
    // Both sets start from the calibration defaults; only the fast proportional gain marks where a
    // value came from.
    PidVals x_pid{kCalDefaultPidSet, kCalDefaultPidSet};
    x_pid.fast.propGain = 1234;
    PidVals z_pid = x_pid;
    z_pid.fast.propGain = 999;
    // Calibration slot 5 serves X and slot 7 serves Z, as the tests below rely on.
    SystemInfo& slot = gl_sys_info[0];
    slot.pidVals[5] = &x_pid;  // X
    slot.pidVals[7] = &z_pid;  // Z
    slot.axisComp[5].set("xcal.cmp");
    slot.axisComp[7].set("zcal.cmp");
    ASSERT_EQ(parse("AXIS 0\nNAME r\nAXIS 1\nNAME Z\nPID_INT_GAIN SLOW 5\nAXIS 2\nNAME a\nAXIS 3\nNAME X\n"
                    "AXIS_COMP own.cmp\n"),
              NO_ERROR);
    // The pointers address locals, so they are cleared before any check can end the test.
    slot.pidVals[5] = nullptr;
    slot.pidVals[7] = nullptr;
    const McConfig& c = config();
    EXPECT_EQ(c.axes[0].label, 'r');
    EXPECT_EQ(c.pid[0].fast.propGain, 1234);  // r takes the X entries
    EXPECT_EQ(c.axisComp[0], "xcal.cmp");
    // An axis with its own PID line keeps the defaults (700) instead of taking the calibration
    // set, but still takes the compensation file.
    EXPECT_EQ(c.pid[1].fast.propGain, 700);   // own PID line: defaults stay
    EXPECT_EQ(c.pid[1].slow.intGain, 5);
    EXPECT_EQ(c.axisComp[1], "zcal.cmp");
    EXPECT_EQ(c.pid[2].fast.propGain, 700);   // a has no entries
    EXPECT_EQ(c.axisComp[2], "");
    // An axis's own AXIS_COMP wins over calibration, while its PID still comes from calibration.
    EXPECT_EQ(c.axisComp[3], "own.cmp");
    EXPECT_EQ(c.pid[3].fast.propGain, 1234);
}

TEST_F(McConfigFile, UnreadCalibrationIsReadFirstAndItsFailureReportedAtLineZero) {
    testing_support::ScopedEnv config_dir("TQ_CONFIG_DIR", dir_.path().c_str());
    testing_support::ScopedCwd cwd(dir_.path());
    kelm::reset_dirs_for_test();
    // An empty calibration path makes the parse read calibration first; with both lookups pointed
    // at the empty temporary folder, that read fails.
    gl_sys_info[0].calFilePath.clear();
    const int32_t err = parse("AXIS 0\n");
    kelm::reset_dirs_for_test();
    EXPECT_NE(err, NO_ERROR);
    EXPECT_NE(messages().find(" in Line 0 of configuration file -***-\n"), std::string::npos) << messages();
}

TEST_F(McConfigFile, MissingFileIsReported) {
    const std::string path = dir_.file("absent.cfg");
    EXPECT_EQ(mc_parse_config(path.c_str(), &config()), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(messages(), "-***- ERROR: Can't open file " + path + " -***-\n");
}

TEST_F(McConfigFile, LongLinesAreReadInPieces) {
    // A 600-character comment: its second piece is read as a line of its own.
    const std::string comment = "# " + std::string(598, 'c');
    EXPECT_EQ(parse("AXIS 0\n" + comment + "\nHOME_TYPE 9\n"), ERR_CORRUPT_DATA_FILE);
    EXPECT_EQ(messages(), line_message("ERR_CORRUPT_DATA_FILE", 3));
    const std::string value_line = "HOME_TYPE 2" + std::string(600, ' ') + "\n";
    // GOT_LIMITS 1 lets HOME_TYPE 2 pass the end checks, and the spaces padding its line do not
    // make the parse fail.
    EXPECT_EQ(parse("AXIS 0\nGOT_LIMITS 1\n" + value_line + "HOME_TYPE 9\n"), NO_ERROR);
}

class McLoadConfig : public McConfigTest {
protected:
    void SetUp() override {
        McConfigTest::SetUp();
        info_ = mc_alloc_info();
        ASSERT_NE(info_, nullptr);
    }
    void TearDown() override {
        mc_free_info(info_);
        McConfigTest::TearDown();
    }
    // Messages are cleared before each load so each check sees only that load's output.
    int32_t load(const std::string& text) {
        const std::string path = dir_.file("load.cfg");
        testing_support::write_file(path, text);
        messages_.clear();
        return mc_load_config(info_, path.c_str());
    }
    McInfo* info_ = nullptr;
};

TEST_F(McLoadConfig, CopiesTheAxisTableOnSuccess) {
    info_->fwMajor = 3;
    ASSERT_EQ(load("AXIS 2\nNAME z\nGOT_AXIS 1\nGOT_LIMITS 1\nSTEPS_PER_REV 200\nPITCH_GEARRATIO 2 REVS_PER_MM\n"
                   "MULT 32\nVERSION 4\nHOME_TYPE 2\nHOME_LIMIT_POS 0.5\nPROG_ACCEL 40000\nPROG_RATE 900\n"
                   "TRAVEL 1 -2 3\nMOTOR_NUM 3\nPMAC_BOARD 1\nMICROSTEP 8\nCAN_CLOSED_LOOP 1\n"
                   "CONFIG bench 2 1\nZT8_DISABLE 1\nLCDMI X 1\nEIB_DISABLE 7\n"),
              NO_ERROR);
    // A successful load clears the firmware version set before it.
    EXPECT_EQ(info_->fwMajor, 0);
    EXPECT_STREQ(info_->configName, "bench");
    EXPECT_EQ(info_->configMajor, 2);
    EXPECT_EQ(info_->configMinor, 1);
    const uint8_t options[6] = {1, 0, 0, 1, 0, 1};
    EXPECT_EQ(std::memcmp(info_->options, options, 6), 0);
    const McAxis& z = info_->axes[2];
    EXPECT_EQ(z.label, 'Z');
    EXPECT_EQ(z.active, 1);
    EXPECT_EQ(z.steps, 200);
    EXPECT_FLOAT_EQ(z.pitch, 50.8f);
    EXPECT_EQ(z.velScale, 32);
    EXPECT_EQ(z.configWord1, 4);
    EXPECT_EQ(z.limitSwitch, 1);
    EXPECT_EQ(z.homeType, 2);
    EXPECT_EQ(z.homeSearchDist, 0.5f);
    // Acceleration 40000 has no short form, so accel reads 0 while velocity 900 is kept as given.
    EXPECT_EQ(z.accel, 0);  // 40000 has no short form
    EXPECT_EQ(z.velocity, 900);
    // TRAVEL 1 -2 3 gives zero 1, min -2 and max 3.
    EXPECT_EQ(z.zero, 1);
    EXPECT_EQ(z.min, -2);
    EXPECT_EQ(z.max, 3);
    EXPECT_EQ(z.joyOn, 1);
    EXPECT_EQ(z.posReportOn, 1);
    EXPECT_EQ(z.motorNum, 3);
    EXPECT_EQ(z.configWord2, 1);
    EXPECT_EQ(z.microsteps, 8);
    EXPECT_EQ(z.can_closed_loop, 1);
    EXPECT_EQ(z.cclHomeOk, 1);
    EXPECT_EQ(info_->axes[0].label, 'X');
    EXPECT_EQ(info_->axes[0].active, 0);
    EXPECT_EQ(info_->axes[6].label, '\0');
    // An axis the file does not define keeps the FLT_MAX search distance of the defaults.
    EXPECT_EQ(info_->axes[0].homeSearchDist, FLT_MAX);
}

TEST_F(McLoadConfig, PitchPerInchIsKept) {
    ASSERT_EQ(load("AXIS 0\nPITCH_GEARRATIO 2 revs_per_in\n"), NO_ERROR);
    // A per-inch pitch is stored unchanged, and the unit is read in lower case too.
    EXPECT_EQ(info_->axes[0].pitch, 2.0f);
}

TEST_F(McLoadConfig, FailureLeavesTheRecordButTheFirmwareVersion) {
    ASSERT_EQ(load("AXIS 0\nNAME Y\nCONFIG first 1 1\n"), NO_ERROR);
    info_->fwMajor = 2;
    info_->fwMinor = 3;
    EXPECT_EQ(load("AXIS 0\nNAME Z\nCONFIG second 1 1\nHOME_TYPE 9\n"), ERR_MC_CONFIG);
    EXPECT_EQ(messages(), line_message("ERR_PARAM_OUT_OF_RANGE", 4));
    // The earlier axis table and name remain; only the firmware version is cleared.
    EXPECT_EQ(info_->axes[0].label, 'Y');
    EXPECT_STREQ(info_->configName, "first");
    EXPECT_EQ(info_->fwMajor, 0);
    EXPECT_EQ(info_->fwMinor, 0);
}

// The example configurations shipped in examples/motion read and describe
// their stages.
TEST_F(McLoadConfig, ShippedExamplesRead) {
    // KELM_EXAMPLES_DIR is a string literal joined to the suffix at compile time.
    const std::string dir = KELM_EXAMPLES_DIR "/motion/";
    ASSERT_EQ(mc_load_config(info_, (dir + "serial_stage.cfg").c_str()), NO_ERROR) << messages();
    EXPECT_STREQ(info_->configName, "bench_serial");
    int active = 0;
    for (const McAxis& a : info_->axes) active += a.active;
    EXPECT_EQ(active, 4);
    EXPECT_EQ(info_->axes[2].label, 'Z');
    EXPECT_EQ(info_->axes[2].homeType, 5);

    ASSERT_EQ(mc_load_config(info_, (dir + "pmac_stage.cfg").c_str()), NO_ERROR) << messages();
    EXPECT_STREQ(info_->configName, "bench_pmac");
    EXPECT_EQ(info_->axes[0].motorNum, 1);
    EXPECT_EQ(info_->axes[1].motorNum, 2);
    EXPECT_EQ(info_->axes[3].label, 'T');
    // The PMAC example numbers motor 4 for axis 3, three past axis 0's motor.
    EXPECT_EQ(info_->axes[3].motorNum, info_->axes[0].motorNum + 3);
}

}  // namespace
