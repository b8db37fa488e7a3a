// sb_writeCal: exact layout of the special lines, replacement of the target
// as a whole, and round trips: every file it writes reads back into the
// same slot values, and writing that slot again gives the same bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cal_read_support.h"
#include "calibration/cal_subrecords_alloc.h"
#include "calibration/sb_write_cal.h"
#include "calibration/setting_table.h"
#include "errors/err_codes.h"
#include "platform/file.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

class CalWrite : public CalSlotTest {
protected:
    std::string written() {
        const std::string path = dir.file("out.cal");
        EXPECT_EQ(sb_writeCal(kSlot, path.c_str()), NO_ERROR) << messages();
        return read_file(path);
    }
};

// The paths of the calibration files in `examples/<folder>`.
std::vector<std::string> example_files(const char* folder) {
    const std::string path = std::string(KELM_EXAMPLES_DIR) + "/" + folder;
    std::vector<std::string> files;
    for (const std::string& name : plat::list_dir(path.c_str()).value_or(std::vector<std::string>{})) {
        if (name.ends_with(".cal")) files.push_back(path + "/" + name);
    }
    return files;
}

// Every example calibration file (the reader's fuzz seeds are these files).
TEST_F(CalWrite, ExamplesRoundTrip) {
    const auto files = example_files("cal");
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        sb_release(&si);
        ASSERT_EQ(sb_readCal(kSlot, path.c_str()), NO_ERROR) << messages();
        expect_round_trip();
    }
    EXPECT_GE(files.size(), 2u);
}

// The lines of a calibration file but its comments, with LF line ends.
std::string settings_lines(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.ends_with('\r')) line.pop_back();
        if (!line.starts_with('#')) out.append(line).append("\n");
        at = end + 1;
    }
    return out;
}

// The calibration files of the virtual instruments, one per family: each
// reads with no message but the reader's own line, and the writer gives it
// back as shipped (its comment lines aside).
TEST_F(CalWrite, ShippedInstrumentsReadAndWriteBackUnchanged) {
    const auto files = example_files("instruments");
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        sb_release(&si);
        capture.clear();
        ASSERT_EQ(sb_readCal(kSlot, path.c_str()), NO_ERROR) << messages();
        EXPECT_EQ(messages(), "Reading system calibration file: \"" + path + "\"\n");
        EXPECT_EQ(settings_lines(written()), settings_lines(read_file(path)));
        expect_round_trip();
    }
    EXPECT_GE(files.size(), 10u);
}

// Random files of valid lines for a few instruments; each that reads
// cleanly gives a slot to round-trip.
std::string random_file(std::mt19937& rng) {
    auto pick = [&rng](int lo, int hi) { return std::to_string(lo + static_cast<int>(rng() % (hi - lo + 1))); };
    auto real = [&rng](double lo, double hi) {
        return std::to_string(lo + (hi - lo) * static_cast<double>(rng() % 10000) / 10000.0);
    };
    static const char* const kBases[] = {
        "Mintaka 08 07 12345\nVersion Pulsar 2 Wezen\nInstrComm COM1\nCamera Type XC77CE\nLight HeNe 0.6328\nPifoc 100 1.1 0.01\n",
        "VegaCan 1 2 300 R\nVersion GigE 1 CAN\nMacAddress 0 1 2 3 4 5\nCamera Type CUSTOM 1\nLight LED 0.5 [0.6,0.01]\nLLC Target 99\n",
        "Mimosa 3 4 500\nVersion GigE 1 CAN\nMacAddress a b c d e f\nCamera Type a504k\nLight White 0.55\nPifoc 7\n",
        "FTP 1 1 100\nVersion Pulsar 0 FTP\nInstrComm COM2\nCamera Type CUSTOM 1\nLight HeNe\nInvertData 1\nPifoc 3 1 0\n"
        "MotionCtrl m.cfg serial\nSysMag 1 2\nNomMag 1 2\nFTPSys 0.5 0.25 -0.5 3\nFTPDisper 1 0.5 -0.25 1\n"
        "FTPAvg_K0 0 1 2\nFTPDmiCenter 1 12.5 -3.25\nFTPTemperature 1:2:3:4 1.25\nFTPLog log.txt 7 8\nFTPZeroPtPos 1 2\n",
    };
    const size_t base = rng() % std::size(kBases);
    std::string text = kBases[base];
    const std::string extra[] = {
        "Unit " + pick(0, 7), "InstrName \"a b " + pick(0, 99) + "\"", "Camera Dark " + pick(0, 32767),
        "Camera Align Center", "Camera BPixels [" + pick(0, 700) + "," + pick(0, 484) + "]",
        "Camera Options " + pick(0, 1000), "Camera File f1 NULL f3", "Ramp Config r.cfg",
        "LLC Instr DD100MC COM" + pick(1, 9), "LLC Range " + pick(0, 100) + " " + pick(200, 4000) + " 1 " + pick(2, 4096),
        "LLC Config " + pick(0, 255), "LLC Options " + pick(1, 99), "LLC AvgCurLimit 1 2 " + pick(1, 1000) + " 4",
        "LLC FwdVoltage " + pick(1, 10000) + " 5", "PztPwr " + pick(-1, 1000), "ADC Clock " + pick(0, 511),
        "PifocPolarity " + pick(-1, 1), "PifocType " + pick(1, 2), "ScanCal " + real(0.85, 1.15) + " " + real(0.85, 1.15),
        "Turret " + pick(1, 9) + " " + pick(0, 9), "Zoom " + pick(0, 1), "IgnoreWand", "IgnorePZT", "NoIntensAvg",
        "XAxisBacklash " + real(0, 1000), "ZAxisBacklash " + real(0, 100), "ZAxisCal " + real(0.85, 1.15),
        "ZEncoder 1", "DiffDiskRate " + real(10, 80), "DiffDiskFraction " + real(0.01, 2),
        "SdcCal " + pick(0, 14) + " 1 2 3 4 5 6 " + real(0.1, 9) + " 1e6", "PosInstr corvel COM3 fast",
        "TempSensor euro2216e COM8", "PendentMenu p.txt", "AxisComp_Y y.txt",
        "PidVals_B slow 1 2 3 4 1 6 " + real(-2, 2) + " 0 0 0", "PidVals_R 5 6 7 8 0 9 0.5 0 0 0",
        "wmComm COM4", "wmSysGain " + real(0.5, 99), "wmMonOPD " + real(0.5, 9), "wmTuneRange 1.5 " + real(0, 9),
        "FtpsiInvertData 2", "AbsWaveMeter 1 COM6", "DynWaveGen 4 " + pick(0, 30) + " 0",
        "VegaEncZoomConfig " + pick(0, 255), "VegaEncZoomStdMags 1 " + real(0, 100), "VegaEncZoomWandLim 5 " + pick(0, 60000),
        "EncodedRadiusScale 1 " + real(0, 1) + " 0.5 " + pick(0, 20), "IntfRadiusScale 0 0 0 0 " + real(0, 1),
        "SleepTimeout " + pick(0, 5) + ":" + pick(0, 59) + ":" + pick(0, 47), "InvertData " + pick(1, 255),
        "Camera SplitX " + pick(1, 2047) + " " + pick(0, 10), "RingSpot", "TouchScreen",
    };
    const int count = 3 + static_cast<int>(rng() % 12);
    for (int i = 0; i < count; ++i) {
        const std::string& line = extra[rng() % std::size(extra)];
        if (line.rfind("LLC Range", 0) == 0 && base != 0 && base != 2) continue;
        text += line + "\n";
    }
    return text;
}

TEST_F(CalWrite, GeneratedSlotsRoundTrip) {
    std::mt19937 rng(424242);
    int clean = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string text = random_file(rng);
        sb_release(&si);
        if (read_text_file(text) != NO_ERROR) continue;
        ++clean;
        SCOPED_TRACE(text);
        expect_round_trip();
        if (HasFatalFailure() || HasFailure()) return;
    }
    EXPECT_GT(clean, 200);
}

constexpr const char* kBoard1 =
    "Mintaka 08 07 12345\nVersion Pulsar 2 Wezen\nInstrComm COM1\nCamera Type XC77CE\nLight HeNe 0.6328\nPifoc 100\n";

TEST_F(CalWrite, SpecialLineLayouts) {
    ASSERT_EQ(read_text_file(std::string(kBoard1) + "Unit 3\nSleepTimeout 1:1:1\nFTPZeroGagePer 1:1:1:1\n"), NO_ERROR);
    std::string out = written();
    EXPECT_EQ(out.substr(0, 32), "# Kelm System Calibration File\r\n");
    EXPECT_NE(out.find("\r\nUnit                    3\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nMintaka                 08  07  12345  \r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nVersion                 Pulsar  2  Wezen\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nLight HeNe              0.632800 0.632800 0.632800 0.632800\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nSleepTimeout            1:01:01\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nPifoc                   100  0.928655  0.014400\r\n"), std::string::npos);
    EXPECT_EQ(out.find("FTP"), std::string::npos);  // the FTP block belongs to FTP systems only

    ASSERT_EQ(sb_readCal(kSlot, "+Mintaka 8 7 12345 R"), NO_ERROR);
    ASSERT_EQ(sb_readCal(kSlot, "+Light Diode [0.6328,0.02]"), NO_ERROR);
    out = written();
    EXPECT_NE(out.find("\r\nMintaka                 08  07  12345  R\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nLight Diode             [0.632800,0.020000] 0.632800"), std::string::npos) << out;
}

TEST_F(CalWrite, FortyBadPixelsSixToALine) {
    std::string pixels;
    for (int i = 0; i < 40; ++i) pixels += "Camera BPixels [" + std::to_string(i) + "," + std::to_string(i + 1) + "]\n";
    ASSERT_EQ(read_text_file(std::string(kBoard1) + pixels), NO_ERROR) << messages();
    const std::string out = written();
    size_t lines = 0;
    for (size_t p = out.find("Camera BPixels"); p != std::string::npos; p = out.find("Camera BPixels", p + 1)) ++lines;
    EXPECT_EQ(lines, 7u);
    EXPECT_NE(out.find("Camera BPixels          [0,1] [1,2] [2,3] [3,4] [4,5] [5,6]\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Camera BPixels          [36,37] [37,38] [38,39] [39,40]\r\n"), std::string::npos);
}

TEST_F(CalWrite, FtpBlockAndPidLines) {
    ASSERT_EQ(read_text_file("FTP 1 1 100\nVersion Pulsar 0 FTP\nInstrComm c\nCamera Type xc77\nLight HeNe\n"
                             "InvertData 1\nPifoc 3\nMotionCtrl m s\nFTPTemperature 1:1:1:1 2\n"
                             "PidVals_X 1 2 3 4 1 6 0.5 0 0 0\nPidVals_Y Fast 1 2 3 4 1 6 0.5 0 0 0\n"
                             "PidVals_Z 700 0 15050 0 0 0 0 0 0 0\n"),
              NO_ERROR)
        << messages();
    const std::string out = written();
    EXPECT_NE(out.find("\r\nFTPTemperature          1:01:01:01   2.00\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nFTPZeroGagePer          0:00:30:00\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nPidVals_X  1  2  3  4  1  6  0.5  0  0  0\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nPidVals_Y Fast          1  2  3  4  1  6  0.5  0  0  0\r\n"), std::string::npos);
    EXPECT_EQ(out.find("PidVals_Z"), std::string::npos);
}

TEST_F(CalWrite, UndefinedSystemTypeLeavesTheTargetAndNoTemporaryFile) {
    const std::string target = dir.file("target.cal");
    write_file(target, "old contents");
    ASSERT_EQ(read_text_file(kBoard1), NO_ERROR);
    si.systemType = 2;
    EXPECT_EQ(sb_writeCal(kSlot, target.c_str()), ERR_SB_CAL_INFO_INCOMPLETE);
    EXPECT_NE(messages().find("Error writing system calibration file \"" + target + "\":\nSystem type undefined.\n"),
              std::string::npos)
        << messages();
    EXPECT_EQ(read_file(target), "old contents");
    const auto names = plat::list_dir(dir.path().c_str());
    ASSERT_TRUE(names);
    for (const std::string& name : *names) EXPECT_EQ(name.find("_calfile"), std::string::npos) << name;
}

TEST_F(CalWrite, ReplacedFileKeepsItsPermissions) {
    const std::string target = dir.file("target.cal");
    write_file(target, "old contents");
    ::chmod(target.c_str(), 0640);
    ASSERT_EQ(read_text_file(kBoard1), NO_ERROR);
    ASSERT_EQ(sb_writeCal(kSlot, target.c_str()), NO_ERROR) << messages();
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A calibration file reached through a symbolic link: the file it points to
// is replaced and the link stays a link.
TEST_F(CalWrite, LinkedFileIsReplacedAndTheLinkKept) {
    const std::string real = dir.file("real.cal");
    const std::string link = dir.file("link.cal");
    write_file(real, "old contents");
    ::chmod(real.c_str(), 0600);
    ASSERT_EQ(::symlink("real.cal", link.c_str()), 0);
    ASSERT_EQ(read_text_file(kBoard1), NO_ERROR);
    ASSERT_EQ(sb_writeCal(kSlot, link.c_str()), NO_ERROR) << messages();
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(read_file(real).find("Mintaka"), std::string::npos);
    ASSERT_EQ(sb_readCal(kOther, link.c_str()), NO_ERROR) << messages();
    expect_same_slot(si, other);
}

// A new file gets the mode the process's mask gives, and the mask itself is
// never changed on the way.
TEST_F(CalWrite, NewFileFollowsTheMaskWithoutChangingIt) {
    const mode_t saved = ::umask(027);
    ASSERT_EQ(read_text_file(kBoard1), NO_ERROR);
    const std::string target = dir.file("new.cal");
    const int32_t rc = sb_writeCal(kSlot, target.c_str());
    const mode_t after = ::umask(saved);
    ASSERT_EQ(rc, NO_ERROR) << messages();
    EXPECT_EQ(after, 027u);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(CalWrite, CustomCameraWhereTheReaderRefusesItIsReported) {
    ASSERT_EQ(read_text_file(kBoard1), NO_ERROR);
    si.instrBdType = CAL_BOARD_ADHARA;
    si.cameraType = CAL_CAMERA_CUSTOM;
    EXPECT_EQ(sb_writeCal(kSlot, dir.file("x.cal").c_str()), ERR_SB_CAL_INFO_INCOMPLETE);
    EXPECT_NE(messages().find("Camera Type CUSTOM not supported by this board.\n"), std::string::npos) << messages();
    EXPECT_FALSE(plat::is_regular_file(dir.file("x.cal").c_str()));
}

TEST_F(CalWrite, CanBoardWithoutItsRecordIsReported) {
    ASSERT_EQ(read_text_file(cal_example("can_zoom.cal") == "" ? "" : read_file(cal_example("can_zoom.cal"))),
              NO_ERROR);
    sb_discard_can_info(si);
    EXPECT_EQ(sb_writeCal(kSlot, dir.file("x.cal").c_str()), ERR_INVALID_PARAM);
    EXPECT_NE(messages().find("canInfo = NULL\n"), std::string::npos);
    EXPECT_FALSE(plat::is_regular_file(dir.file("x.cal").c_str()));
}

TEST_F(CalWrite, ReconciledLinesReadBack) {
    // Board 8, system 31, no LLC Range: the derived second range (0, 65535)
    // is left to the reader to derive again.
    ASSERT_EQ(read_text_file("Mimosa 1 1 100\nVersion None 0 CAN\nMacAddress 1 2 3 4 5 6\nCamera Type xc77\nPifoc 1\n"), NO_ERROR) << messages();
    EXPECT_EQ(si.llcRange2[1], 65535);
    expect_round_trip();
    // A camera type without a word on board 0 is left out.
    sb_release(&si);
    ASSERT_EQ(read_text_file("Menkar 1 1 100\nVersion None 0 None\n"), NO_ERROR);
    ASSERT_EQ(si.cameraType, 0);
    expect_round_trip();
    EXPECT_EQ(read_file(dir.file("w1.cal")).find("Camera Type"), std::string::npos);
    // A z-axis backlash of 0 is written, or it would read back as 5.
    sb_release(&si);
    ASSERT_EQ(read_text_file(std::string(kBoard1) + "ZAxisBacklash 0\n"), NO_ERROR);
    expect_round_trip();
}

// Slots whose lines the writer once left out or wrote in a form that reads
// back differently.
TEST_F(CalWrite, EverySlotReadsBackTheSame) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"fixed-form system without magnifications", std::string(kBoard1) + "Antares 1 2 100\nInvertData 1\n"},
        {"fixed-form system with magnifications", std::string(kBoard1) + "Antares 1 2 100\nInvertData 1\nSysMag 1 2\n"},
        {"VegaCan with its own LLC range",
         "VegaCan 1 2 300\nVersion GigE 1 CAN\nMacAddress 0 1 2 3 4 5\nCamera Type xc77\nLight LED 0.5\n"
         "LLC Target 99\nLLC Range 10 60000\n"},
        {"Mimosa with the first range of board 1",
         "Mimosa 1 1 100\nVersion None 0 CAN\nMacAddress 1 2 3 4 5 6\nCamera Type xc77\nPifoc 1\n"
         "LLC Range 0 4095 0 100\n"},
        {"second turret value after the accessory correction",
         "Castor 1 1 100\nVersion None 0 CAN\nMacAddress 1 2 3 4 5 6\nCamera Type xc77\nPifoc 1\n"
         "IgnoreDualBrushMotor\nTurret 3 7\n"},
        // Lines of the setting-line cases, on instruments whose files carry them.
        {"CUSTOM camera with its configuration on board 1",
         std::string(kBoard1) + "Camera Type CUSTOM 1\nCamera Config 1 0 3 0 1 0 1 0\n"},
        {"CUSTOM camera with its configuration on board 3",
         "Mintaka 08 07 12345\nVersion Pulsar 2 Vega\nInstrComm COM1\nCamera Type CUSTOM 1\nCamera Config 1 9\n"
         "Light HeNe\nPifoc 100\nLLC Target 100\n"},
        {"camera split with translations", std::string(kBoard1) + "NomMag 1 2\nCamera SplitX 100 2\nCamera Trans 1 -2047 5\n"},
        {"LED light with its frequency", std::string(kBoard1) + "Light LED 0.5\nLLC Freq 1000000\n"},
        {"complete SdcCal entry", std::string(kBoard1) + "SdcCal 3 -1e30 2 3 4 5 6 7 8\n"},
        {"radius curves of a Kochab",
         std::string(kBoard1) + "Kochab 1 2 100\nInvertData 255\nRadCrvFocCal -100\nRadCrvPwrCal 2\n"},
        {"encoded zoom with a positive backlash",
         std::string(kBoard1) + "VegaEncZoomConfig 255\nVegaEncZoomBacklash 1000\nVegaEncZoomProgLim 1 60000\n"
                                "VegaEncZoomWandLim 2 3\nVegaEncZoomStdMags 1 2.5\nVegaEncZoomCalFile z.txt\n"},
        {"FTP lines of an FTP system",
         "FTP 1 1 100\nVersion Pulsar 0 FTP\nInstrComm c\nCamera Type xc77\nLight HeNe\nInvertData 1\nPifoc 3\n"
         "MotionCtrl m s\nNomMag 1 2\nFTPMaterials m.txt\nFTPSys 0.5 1 -1 10\nFTPDmiScale 2.5\nFTPImageRot 0.5\n"
         "FTPZeroPtPos -10\nFTPDisper 1 0.5 -6.28\nftpavgk0 1 1 2 3\nFTPAvg_K0 0 4 5\nFTPDmiCenter 1 -100 5.5\n"
         "FTPTiltCenter 0 1 2\nFTPSysInitPer 1:1:1:1\nFTPTemperature 0:0:30:0 2.5\nFTPLog l.txt 5 6\n"},
        // Files that pass the reader's completeness checks only through a
        // line whose value the writer would otherwise leave out.
        {"FTP system with InvertData 0", "FTP 1 1 100\nVersion None 0 None\nInvertData 0\nPifoc 1\nMotionCtrl m s\n"},
        {"wave monitor with an OPD of 0", "Rigel 1 1 100\nVersion None 0 None\nwmComm COM1\nwmMonOPD 0\n"},
        {"board 3 with the default LLC target",
         "Menkar 1 1 100\nVersion None 0 Vega\nInstrComm c\nCamera Type xc77\nLLC Target 150\n"},
        {"board 5 with the HeNe wavelength", "Menkar 1 1 100\nVersion None 0 Antares\nCamera Type xc77\nLight HeNe 0.6328\n"},
        {"PIFOC given by PztId", "Mintaka 1 1 100\nVersion None 0 None\nPztId 7\n"},
        {"board 1 with a MAC address for its communication",
         "Menkar 1 1 100\nVersion None 0 Wezen\nMacAddress 1 2 3 4 5 6\nCamera Type xc77\nLight HeNe 0.6328\n"},
        {"plain instrument name of 81 characters", std::string(kBoard1) + "InstrName " + std::string(81, 'n') + "\n"},
        {"quoted instrument name of 80 characters", std::string(kBoard1) + "InstrName \"" + std::string(79, 'q') + " \"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sb_release(&si);
        ASSERT_EQ(read_text_file(c.text), NO_ERROR) << messages();
        expect_round_trip();
        capture.clear();
    }
    EXPECT_EQ(si.instrName.view(), "q" + std::string(78, 'q') + " ");
}

TEST_F(CalWrite, SlotOutOfRange) { EXPECT_EQ(sb_writeCal(5, dir.file("x").c_str()), ERR_PARAM_OUT_OF_RANGE); }

}  // namespace
