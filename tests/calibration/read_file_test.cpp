// sb_readCal as a whole: its three modes, the default file, the header and
// cap of its messages, the ordering rules, the completeness checks, the
// derived light-level ranges and the accessory corrections.
#include <string>

#include "cal_read_support.h"
#include "calibration/cal_names.h"
#include "calibration/cal_read_error.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "util/dirs.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::write_file;

// Uses the slot si, kSlot, dir, capture, messages and read_text_file from CalSlotTest.
class CalReadFile : public CalSlotTest {
protected:
    // Writes the slot and reads it back. The writer refuses a slot without a
    // camera type on an instrument board, and a CAN board without its CAN
    // record: nothing is written then.
    void expect_written_back() {
        // The round trip is checked only for a slot the writer accepts: one with a camera type or
        // no instrument board, and on a CAN board with its CAN record.
        const bool complete = (si.cameraType != 0 || si.instrBdType == CAL_BOARD_NONE) &&
                              (si.instrBdType != CAL_BOARD_CAN || si.canInfo != nullptr);
        if (complete) return expect_round_trip();
        const std::string path = dir.file("refused.cal");
        const int32_t rc = sb_writeCal(kSlot, path.c_str());
        // Either refusal code is accepted; what must hold is that no file appears at the path.
        EXPECT_TRUE(rc == ERR_SB_CAL_INFO_INCOMPLETE || rc == ERR_INVALID_PARAM) << rc;
        EXPECT_FALSE(plat::is_regular_file(path.c_str()));
    }
};

// Passes the completeness checks, so tests only add the line under test before or after it.
constexpr const char* kBoard1 =
    "Mintaka 08 07 12345\nVersion Pulsar 2 Wezen\nInstrComm COM1\nCamera Type XC77CE\nLight HeNe 0.6328\nPifoc 100\n";

TEST_F(CalReadFile, ExamplesReadWithoutError) {
    ASSERT_EQ(sb_readCal(kSlot, cal_example("serial_pmi.cal").c_str()), NO_ERROR) << messages();
    EXPECT_EQ(si.systemType, 5);
    EXPECT_EQ(si.buildCode, 807);
    EXPECT_EQ(si.instrBdType, 1);
    EXPECT_EQ(si.magCount, 3);
    EXPECT_EQ(si.calFilePath.view(), cal_example("serial_pmi.cal"));
    EXPECT_NE(messages().find("Reading system calibration file: \"" + cal_example("serial_pmi.cal") + "\"\n"),
              std::string::npos);
    ASSERT_EQ(sb_readCal(kSlot, cal_example("can_zoom.cal").c_str()), NO_ERROR) << messages();
    EXPECT_EQ(si.instrBdType, 8);
    EXPECT_EQ(si.zoom, 2);
    EXPECT_EQ(si.ringSpot, 1);
    EXPECT_EQ(si.llcRange[1], 65535);  // derived: the file gave no range
}

// CRLF line ends, blank lines, indented comments and a comment after a value all read as plain
// lines.
TEST_F(CalReadFile, CommentsAndCrLfReadAsPlainLines) {
    ASSERT_EQ(read_text_file("# a comment\r\n\r\n  # indented comment\r\nUnit 3 # trailing\r\n" + std::string(kBoard1)),
              NO_ERROR)
        << messages();
    EXPECT_EQ(si.unit, 3);
    expect_written_back();
}

// An unknown keyword stops the read at once: "Unit 4" after it is never applied, and the message
// carries no line number.
TEST_F(CalReadFile, UnrecognisedKeywordStopsTheRead) {
    const int32_t rc = read_text_file(std::string(kBoard1) + "FooBar 3\nUnit 4\n");
    EXPECT_EQ(rc, ERR_SB_CALFILE_SYNTAX);
    EXPECT_EQ(messages(), "Reading system calibration file: \"" + dir.file("t.cal") +
                              "\"\nError(s) reading system calibration file \"" + dir.file("t.cal") +
                              "\":\nUnrecognized token \"FooBar\"\n");
    EXPECT_EQ(si.unit, 0);
}

// A value word at the start of a line is reported with its line number, but unlike an unknown
// keyword the read continues.
TEST_F(CalReadFile, VocabularyWordWithoutALineIsUnexpected) {
    const int32_t rc = read_text_file("af_gain 3\nUnit 4\n" + std::string(kBoard1));
    EXPECT_EQ(rc, ERR_SB_CALFILE_INVALID);
    EXPECT_NE(messages().find("Unexpected token.\nError in line 1.\n"), std::string::npos);
    EXPECT_EQ(si.unit, 4);  // the read goes on
}

// A range failure fails the read, yet the lines before and after it are applied.
TEST_F(CalReadFile, RangeFailureOnLineThreeKeepsTheOtherLines) {
    const int32_t rc = read_text_file("Unit 1\nZoom 1\nTurret 999\n" + std::string(kBoard1));
    EXPECT_EQ(rc, ERR_SB_CALFILE_INVALID);
    EXPECT_NE(messages().find("999 out of range [0,255]\nError in line 3.\n"), std::string::npos);
    EXPECT_EQ(si.zoom, 1);
    EXPECT_EQ(si.pifocInfo->id, 100);
}

TEST_F(CalReadFile, TenMessagesEndTheRead) {
    std::string text;
    for (int i = 0; i < 6; ++i) text += "Unit 9\n";
    text += "Zoom 3\n";
    EXPECT_EQ(read_text_file(text), ERR_SB_CALFILE_VALUE_RANGE);  // the tenth message came from line 5
    EXPECT_EQ(cal_msg_count, 10);
    EXPECT_NE(messages().find("Error in line 5."), std::string::npos);
    EXPECT_EQ(messages().find("Error in line 6."), std::string::npos);
    EXPECT_EQ(si.zoom, 0);
}

// Running out of input in the middle of a line's values returns ERR_EOF and prints no error.
TEST_F(CalReadFile, EndOfFileInsideAValueGivesEofWithoutMessage) {
    EXPECT_EQ(read_text_file(std::string(kBoard1) + "MotionCtrl a"), ERR_EOF);
    EXPECT_EQ(messages().find("Error"), std::string::npos);
    EXPECT_EQ(read_text_file(std::string(kBoard1) + "Zoom"), ERR_EOF);
}

TEST_F(CalReadFile, LastLineWithoutLineEndIsRead) {
    EXPECT_EQ(read_text_file(std::string(kBoard1) + "Zoom 4"), NO_ERROR);
    EXPECT_EQ(si.zoom, 4);
    expect_written_back();
}

// The rule is checked when the later line arrives. Camera Trans before any NomMag is skipped and
// reported without a line number, the read fails, and the NomMag after it is still applied.
TEST_F(CalReadFile, OrderingRuleSkipsTheLineAndFailsTheRead) {
    const int32_t rc = read_text_file("Camera Trans 0 1 1\nNomMag 1\n" + std::string(kBoard1));
    EXPECT_EQ(rc, ERR_SB_CALFILE_INVALID);
    EXPECT_NE(messages().find("A NomMag or SysMag specification must appear\nbefore a Camera Trans specification.\n"),
              std::string::npos);
    EXPECT_EQ(messages().find("Error in line"), std::string::npos);
    EXPECT_EQ(si.cameraTrans[0].dx, 0);
    EXPECT_EQ(si.magCount, 1);
}

TEST_F(CalReadFile, OrderingRulesOfTheFtpLines) {
    // Each of these FTP lines placed first breaks its ordering rule in the same way.
    for (const char* line : {"FTPDisper 0 1 2", "FTPDmiCenter 0 1 2", "FTPTiltCenter 0 1 2"}) {
        capture.clear();
        EXPECT_EQ(read_text_file(std::string(line) + "\n" + kBoard1), ERR_SB_CALFILE_INVALID);
        EXPECT_NE(messages().find("must appear\nbefore an FTP"), std::string::npos) << line;
    }
}

TEST_F(CalReadFile, CustomCameraActsByTheBoardOfAnEarlierVersion) {
    ASSERT_EQ(read_text_file("Mintaka 08 07 12345\nVersion Pulsar 2 Vega\nInstrComm COM1\nCamera Type CUSTOM 1\n"
                             "Light HeNe\nPifoc 100\nLLC Target 100\n"),
              NO_ERROR)
        << messages();
    EXPECT_EQ(si.customCamera[0], 1);
    EXPECT_EQ(si.customCamera[1], 5);
    EXPECT_EQ(si.customCamera[9], 1);
    EXPECT_NE(messages().find("Setting fieldCtrl to 1\n"), std::string::npos);
    expect_written_back();
    capture.clear();
    EXPECT_EQ(read_text_file("Camera Type CUSTOM\n" + std::string(kBoard1)), ERR_SB_CALFILE_INVALID);
    EXPECT_NE(messages().find("Unexpected token.\nError in line 1.\n"), std::string::npos);
}

// The file gives wavelengths in micrometres and the slot holds metres. A bracket pair sets
// wavelength and bandwidth, and a following value fills the next entry with zero bandwidth. On the
// board-1 file entry 3 holds 632.8 nm after "Light White", while the third system sets only entry
// 0.
TEST_F(CalReadFile, LightDefaultsByBoard) {
    ASSERT_EQ(read_text_file(std::string(kBoard1) + "Light White 0.55\n"), NO_ERROR);
    EXPECT_DOUBLE_EQ(si.wavelength[0], 0.55e-6);
    EXPECT_DOUBLE_EQ(si.wavelength[3], 632.8e-9);
    expect_written_back();
    ASSERT_EQ(read_text_file(std::string(kBoard1) + "Light Diode [0.67,0.02] 0.78\n"), NO_ERROR);
    EXPECT_DOUBLE_EQ(si.wavelength[0], 670e-9);
    EXPECT_DOUBLE_EQ(si.bandwidth[0], 20e-9);
    EXPECT_DOUBLE_EQ(si.wavelength[1], 780e-9);
    EXPECT_EQ(si.bandwidth[1], 0.0);
    expect_written_back();
    ASSERT_EQ(read_text_file("Fomalhaut 1 1 100\nVersion None 0 Antares\nLight Led 0.5\nPifoc 1\n"), NO_ERROR)
        << messages();
    EXPECT_DOUBLE_EQ(si.wavelength[0], 0.5e-6);
    EXPECT_EQ(si.wavelength[1], 0.0);
    expect_written_back();
}

struct CheckCase {
    const char* file;
    const char* message;
    int32_t rc;
};

// Each completeness check in turn, each file complete but for one thing.
const CheckCase kChecks[] = {
    {"Version Pulsar 2 None\n", "Missing system type info.\n", ERR_SB_CALFILE_INCOMPLETE},
    {"Menkar 1 1 100\n", "Missing frame grabber and instrument board Version info.\n", ERR_SB_CALFILE_INCOMPLETE},
    {"Menkar 1 1 100\nVersion None 0 Vega\nLLC Target 100\n", "Missing InstrComm info.\n",
     ERR_SB_CALFILE_INCOMPLETE},
    {"Antares 1 1 100\nVersion None 0 None\n", "Missing InvertData info.\n", ERR_SB_CALFILE_INCOMPLETE},
    {"Menkar 1 1 100\nVersion None 0 CAN\n", "Missing MAC Address for CAN bus.\n", ERR_SB_CALFILE_INCOMPLETE},
    {"Rigel 1 1 100\nVersion None 0 None\n", "Calibration file missing wave monitor comm info\n",
     ERR_SB_CALFILE_INCOMPLETE},
    {"Rigel 1 1 100\nVersion None 0 None\nwmComm COM1\n", "Calibration file missing wave monitor OPD info\n",
     ERR_SB_CALFILE_INCOMPLETE},
    {"Menkar 1 1 100\nVersion None 0 None\nCamera BPixels [1,1]\nCamera Bpix 1 f.txt\n",
     "Bad Camera pixels specified twice using: camera bad or bpixels and camera bpix\n", ERR_SB_CALFILE_INVALID},
    {"VegaCan 1 1 100\nVersion None 0 None\n", "Missing LLCTarget info.\n", ERR_SB_CALFILE_INCOMPLETE},
    {"Menkar 1 1 100\nVersion Pulsar 0 None\n", "Missing Camera Type info.\n", ERR_SB_CALFILE_INCOMPLETE},
    {"Menkar 1 1 100\nVersion None 0 Antares\n", "Missing Light info.\n", ERR_SB_CALFILE_INCOMPLETE},
    {"Mintaka 1 1 100\nVersion None 0 None\n", "Missing PIFOC info.\n", ERR_SB_CALFILE_INCOMPLETE},
    // Notices: the read goes on.
    {"FTP 1 1 100\nVersion None 0 None\nInvertData 0\nPifoc 1\n", "Missing MotionCtrl info.\n", NO_ERROR},
    {"Lyra 1 1 100\nVersion None 0 None\n", "Calibration file missing system gain.\n", NO_ERROR},
    // Either bad-pixel form alone is accepted; InstrComm alone satisfies the CAN check.
    {"Menkar 1 1 100\nVersion None 0 None\nCamera Bpix 1 f.txt\n", "", NO_ERROR},
    {"Menkar 1 1 100\nVersion None 0 CAN\nInstrComm x\n", "", NO_ERROR},
};

TEST_F(CalReadFile, CompletenessChecks) {
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(c.file);
        capture.clear();
        EXPECT_EQ(read_text_file(c.file), c.rc) << messages();
        // The message is searched as a substring, so the empty messages of the last two cases
        // match any output.
        EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
        if (c.rc == NO_ERROR) expect_written_back();
    }
}

struct RangeCase {
    const char* file;
    uint16_t range[2];
    uint16_t range2[2];
};

// A file's LLC Range is kept on the Vega, Wezen and CAN rows but replaced on others; the NotNeeded
// row gives 10 to 159 despite "LLC Range 5 6". On CAN, four values fill both ranges, and without
// them both ranges derive as 0 to 65535.
const RangeCase kRanges[] = {
    {"Menkar 1 1 100\nVersion None 0 Vega\nInstrComm c\nLLC Target 99\n", {10, 159}, {0, 0}},
    {"Menkar 1 1 100\nVersion None 0 Vega\nInstrComm c\nLLC Target 99\nLLC Range 5 6\n", {5, 6}, {0, 0}},
    {"Fomalhaut 1 1 100\nVersion None 0 Antares\nLight HeNe 1\nCamera Type dgfly1024\nLLC Range 5 6\n", {2, 800}, {0, 0}},
    {"Fomalhaut 1 1 100\nVersion None 0 NotNeeded\n", {2, 532}, {0, 0}},
    {"Menkar 1 1 100\nVersion None 0 NotNeeded\nLLC Range 5 6\n", {10, 159}, {0, 0}},
    {"Menkar 1 1 100\nVersion None 0 Antares\nLight HeNe 1\n", {0, 4095}, {0, 0}},
    {"Menkar 1 1 100\nVersion None 0 FTP\nInstrComm c\n", {0, 3685}, {0, 0}},
    {"Menkar 1 1 100\nVersion None 0 Wezen\nInstrComm c\nLight HeNe 1\nLLC Range 1 2\n", {1, 2}, {0, 100}},
    {"Menkar 1 1 100\nVersion None 0 CAN\nInstrComm c\n", {0, 65535}, {0, 65535}},
    {"Menkar 1 1 100\nVersion None 0 CAN\nInstrComm c\nLLC Range 1 2 3 4\n", {1, 2}, {3, 4}},
};

TEST_F(CalReadFile, DerivedLightLevelRanges) {
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(read_text_file(c.file), NO_ERROR) << messages();
        EXPECT_EQ(si.llcRange[0], c.range[0]);
        EXPECT_EQ(si.llcRange[1], c.range[1]);
        EXPECT_EQ(si.llcRange2[0], c.range2[0]);
        EXPECT_EQ(si.llcRange2[1], c.range2[1]);
        expect_written_back();
    }
}

// On board 1 a motorized zoom is refused with a notice and reset to 0. On the CAN file with
// IgnoreDualBrushMotor, turret and zoom are turned off and turret2 is set to 1.
TEST_F(CalReadFile, AccessoryCorrections) {
    ASSERT_EQ(read_text_file(std::string(kBoard1) + "Zoom 2\n"), NO_ERROR);
    EXPECT_NE(messages().find("This instrument cannot have a motorized zoom.\n"), std::string::npos);
    EXPECT_EQ(si.zoom, 0);
    expect_written_back();
    capture.clear();
    ASSERT_EQ(read_text_file("Castor 1 1 100\nVersion None 0 CAN\nInstrComm c\nPifoc 1\nIgnoreDualBrushMotor\n"
                             "Turret 2\nZoom 2\n"),
              NO_ERROR);
    EXPECT_NE(messages().find("motorized turret, no dual brush motor board.\n"), std::string::npos);
    EXPECT_NE(messages().find("motorized zoom, no dual brush motor board.\n"), std::string::npos);
    EXPECT_EQ(si.turret, 0);
    EXPECT_EQ(si.turret2, 1);
    EXPECT_EQ(si.zoom, 0);
    expect_written_back();
}

// A '+' argument reads its text into the slot without clearing it first, so systemType from the
// file stays. The text BPixels entry is added after the file's two, at index 2. Errors name the
// text instead of a file, and "+DEFAULTS" resets the slot, with bad pixels back to -1.
TEST_F(CalReadFile, TextMode) {
    ASSERT_EQ(read_text_file(std::string(kBoard1) + "Camera BPixels [1,1] [2,2]\n"), NO_ERROR);
    capture.clear();
    EXPECT_EQ(sb_readCal(kSlot, "+Zoom 1"), NO_ERROR);
    EXPECT_EQ(si.zoom, 1);
    EXPECT_EQ(si.systemType, 5);
    EXPECT_EQ(sb_readCal(kSlot, "+Zoom"), ERR_EOF);
    EXPECT_EQ(sb_readCal(kSlot, "+Camera BPixels [3,3]"), NO_ERROR);
    EXPECT_EQ(si.badPixels[2].x, 3);
    EXPECT_EQ(sb_readCal(kSlot, "+Zoom 999"), ERR_SB_CALFILE_VALUE_RANGE);
    EXPECT_EQ(messages(), "Error(s) reading system calibration info\n\"+Zoom 999\":\n999 out of range [0,255]\n");
    EXPECT_EQ(sb_readCal(kSlot, "+Nonsense"), ERR_SB_CALFILE_SYNTAX);
    EXPECT_EQ(sb_readCal(kSlot, "+DEFAULTS"), NO_ERROR);
    EXPECT_EQ(si.systemType, 0);
    EXPECT_EQ(si.badPixels[0].x, -1);
}

// Slot numbers outside the table are refused before any message is printed; 4 and -1 are both out
// of range here.
TEST_F(CalReadFile, SlotOutOfRange) {
    EXPECT_EQ(sb_readCal(4, "+Zoom 1"), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(sb_readCal(-1, nullptr), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(messages(), "");
}

// A file that cannot be read leaves the slot as it was, including the zoom set by hand.
TEST_F(CalReadFile, MissingFileLeavesTheSlot) {
    si.zoom = 7;
    EXPECT_EQ(sb_readCal(kSlot, dir.file("absent.cal").c_str()), ERR_CANT_READ_FILE);
    EXPECT_NE(messages().find("Cannot access file.\n"), std::string::npos);
    EXPECT_EQ(si.zoom, 7);
}

TEST_F(CalReadFile, DefaultFileFromTheConfigurationDirectory) {
    // With a null name the read uses the host file name for calFileDigit in the directory named by
    // TQ_CONFIG_DIR. reset_dirs_for_test runs before, so this setting reaches the read, and after,
    // so it does not carry into other tests.
    ScopedEnv config("TQ_CONFIG_DIR", dir.path().c_str());
    kelm::reset_dirs_for_test();
    si.calFileDigit = 3;
    const std::string name = u_host_file_name(3);
    write_file(dir.file(name), std::string(kBoard1) + "Unit 6\n");
    EXPECT_EQ(sb_readCal(kSlot, nullptr), NO_ERROR) << messages();
    EXPECT_EQ(si.unit, 6);
    EXPECT_EQ(si.calFilePath.view(), dir.file(name));
    expect_written_back();
    kelm::reset_dirs_for_test();
}

// Five 60-character folders push the path past 260 characters. The whole path must still open and
// be stored in calFilePath unchanged.
TEST_F(CalReadFile, LongPathIsUsedWhole) {
    std::string folder = dir.path();
    for (int i = 0; i < 5; ++i) {
        folder += "/" + std::string(60, static_cast<char>('a' + i));
        ASSERT_EQ(plat::make_dir(folder.c_str()), 0);
    }
    const std::string path = folder + "/instrument.cal";
    ASSERT_GT(path.size(), 260u);
    write_file(path, std::string(kBoard1) + "Unit 2\n");
    ASSERT_EQ(sb_readCal(kSlot, path.c_str()), NO_ERROR) << messages();
    EXPECT_EQ(si.calFilePath.view(), path);
    EXPECT_EQ(si.unit, 2);
    expect_written_back();
}

}  // namespace
