// One line at a time on a small base file: the result, the message with its
// line number, and the field the line sets.
#include <cfloat>
#include <functional>
#include <ostream>

#include "config_fixture.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "support/test_support.h"

namespace {

// The line under test is line 5.
std::string base_file(const std::string& line) {
    // The base file opens axis 0 with AXIS 0, names it and ends with GOT_AXIS 1, so any axis or
    // motor field the tested line sets lands in axes[0] and motors[0]. The trailing newline makes
    // the end of file the sixth read.
    return "# stage of the test bench\nAXIS 0\nNAME X\nGOT_AXIS 1\n" + line + "\n";
}

// A case lists one configuration line, the result mc_parse_config must return for it, and an
// optional check on the record. The check is nullptr for every failing line and for skipped lines
// that set nothing to inspect.
struct LineCase {
    const char* line;
    int32_t err;
    std::function<bool(const McConfig&)> check;  // for good lines
};

// Both helpers read slot 0 because the base file declares only AXIS 0.
const McAxisConfig& ax(const McConfig& c) { return c.axes[0]; }
const McMotorConfig& mo(const McConfig& c) { return c.motors[0]; }

// Each case is read into a freshly defaulted record, so a check sees the line's own effect on top
// of the defaults. Examples: LIMIT_DELAY 7 lands in bits 3 to 5 of flagsA, while the bits under
// mask 0xC7 stay at their default 0xC1. POWER_UP_MODE 3 sits at bit 9, beside the default
// output-mode fields 2<<2 and 2<<5. PROG_RATE 20000 leaves the short progRate at 0, while 16383
// fits both fields. DEADBAND_SIZE 2.5 is stored as 40 (2.5 × 16). SERVO_CLOCK_FREQ 15 becomes 0xF0
// (15 << 4). A CONFIG name of 15 characters is kept, and 16 is refused.
const LineCase kCases[] = {
    // Integers: range, width, missing and malformed values.
    {"HOME_TYPE 6", NO_ERROR, [](const McConfig& c) { return ax(c).homeType == 6; }},
    {"HOME_TYPE 7", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"HOME_TYPE", ERR_CORRUPT_DATA_FILE, nullptr},
    {"HOME_TYPE two", ERR_CORRUPT_DATA_FILE, nullptr},
    {"HOME_TYPE 6 trailing words are ignored", NO_ERROR, [](const McConfig& c) { return ax(c).homeType == 6; }},
    {"MICROSTEP -1", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"MICROSTEP 65536", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"MICROSTEP 65535", NO_ERROR, [](const McConfig& c) { return mo(c).microstep == 65535; }},
    {"MICROSTEP 99999999999999999999999", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"STEPS_PER_REV 199", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"STEPS_PER_REV 50000", NO_ERROR, [](const McConfig& c) { return c.stepsPerRev[0] == 50000; }},
    {"LIMIT_DELAY 7", NO_ERROR, [](const McConfig& c) { return ((ax(c).flagsA >> 3) & 7) == 7 && (ax(c).flagsA & 0xC7) == 0xC1; }},
    {"HOME_DIR 0", NO_ERROR, [](const McConfig& c) { return (ax(c).flagsA & MC_HOME_DIR) == 0; }},
    {"ENC_REV 1", NO_ERROR, [](const McConfig& c) { return ax(c).flagsB == MC_ENC_REV; }},
    {"MOTOR_TYPE 9", NO_ERROR, [](const McConfig& c) { return mo(c).motorFlags == MC_MOTOR_TYPE; }},
    {"OUTPUT_MODE_SELECT 3", NO_ERROR, [](const McConfig& c) { return mo(c).outputCtrl == ((3 << 2) | (2 << 5)); }},
    {"POWER_UP_MODE 3", NO_ERROR, [](const McConfig& c) { return mo(c).outputCtrl == ((2 << 2) | (2 << 5) | (3 << 9)); }},
    {"COMMUTATION_ENABLE 1", NO_ERROR, [](const McConfig& c) { return (mo(c).outputCtrl & 0x100) != 0; }},
    {"DEADBAND_GAIN_FACTOR -32769", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"CAN_CLOSED_LOOP 257", NO_ERROR, [](const McConfig& c) { return c.canClosedLoop[0] == 1; }},
    {"ZSTOP_DIR -1", NO_ERROR, [](const McConfig& c) { return c.zStopDir == -1; }},
    {"VERSION -3", NO_ERROR, [](const McConfig& c) { return ax(c).version == -3; }},
    // Rates and accelerations: full value and short form.
    {"PROG_RATE 20000", NO_ERROR, [](const McConfig& c) { return mo(c).progRateFull == 20000 && ax(c).progRate == 0; }},
    {"PROG_RATE 16383", NO_ERROR, [](const McConfig& c) { return mo(c).progRateFull == 16383 && ax(c).progRate == 16383; }},
    {"PROG_ACCEL 32768", NO_ERROR, [](const McConfig& c) { return mo(c).progAccelFull == 32768 && ax(c).progAccel == 0; }},
    {"HOME_RATE 100", NO_ERROR, [](const McConfig& c) { return mo(c).homeRateFull == 100 && mo(c).homeRate == 100; }},
    {"MAN_RATE 0", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"STOP_ACCEL 16777216", ERR_PARAM_OUT_OF_RANGE, nullptr},
    // Reals.
    {"DEADBAND_SIZE 2.5", NO_ERROR, [](const McConfig& c) { return mo(c).deadbandSize == 40; }},
    {"DEADBAND_SIZE 2048", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"PARK_DELAY 5000.5", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"HOME_LIMIT_POS -1.5", NO_ERROR, [](const McConfig& c) { return c.homeLimitPos[0] == -1.5f; }},
    {"AVG_CURR 1e40", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"AVG_CURR nan", ERR_CORRUPT_DATA_FILE, nullptr},
    {"TRAVEL 0 10 5", ERR_INVALID_PARAM, nullptr},
    {"TRAVEL 0 5 5", NO_ERROR, [](const McConfig& c) { return c.travelMin[0] == 5 && c.travelMax[0] == 5; }},
    {"TRAVEL 1 -2", ERR_CORRUPT_DATA_FILE, nullptr},
    // Unit words.
    {"PITCH_GEARRATIO 2 MM", ERR_INVALID_PARAM, nullptr},
    {"PITCH_GEARRATIO 2", ERR_CORRUPT_DATA_FILE, nullptr},
    {"ENC_STEPS 0.04 MICRONS", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"ENC_STEPS 1.9 MICROINCHES", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"ENC_STEPS 0 RATIO", NO_ERROR, [](const McConfig& c) { return c.encStep[0] == 0; }},
    {"ENC_STEPS 0.05 microns", NO_ERROR, [](const McConfig& c) { return c.encStep[0] == 0.05f; }},
    {"ENC_STEPS 1 MM", ERR_INVALID_PARAM, nullptr},
    // Words.
    {"NAME q", ERR_INVALID_PARAM, nullptr},
    {"NAME zed", NO_ERROR, [](const McConfig& c) { return ax(c).label == 'Z'; }},
    {"JOYSTICK right_v", NO_ERROR, [](const McConfig& c) { return ax(c).joystick == 3; }},
    {"JOYSTICK MIDDLE", ERR_INVALID_PARAM, nullptr},
    {"AXIS_COMP xcomp.dat", NO_ERROR, [](const McConfig& c) { return c.axisComp[0] == "xcomp.dat"; }},
    {"LCDMI y 5", NO_ERROR, [](const McConfig& c) { return c.options[MC_OPT_LCDMI_Y] == 1; }},
    {"LCDMI Q 1", ERR_CORRUPT_DATA_FILE, nullptr},
    // PID lines: the value is checked before the word.
    {"PID_PROP_GAIN FAST 9000000", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"PID_PROP_GAIN MEDIUM 10", ERR_CORRUPT_DATA_FILE, nullptr},
    {"PID_PROP_GAIN MEDIUM 9000000", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"PID_N1 slow -2", NO_ERROR, [](const McConfig& c) { return c.pid[0].slow.n1 == -2.0f; }},
    {"PID_D2 FAST 2.5", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"PID_VEL_FF_GAIN FAST -1", ERR_PARAM_OUT_OF_RANGE, nullptr},
    // Controller lines.
    {"DIVISORS 1 2 3 4000", NO_ERROR, [](const McConfig& c) { return c.divisors[3] == 4000; }},
    {"DIVISORS 1 2 3", ERR_CORRUPT_DATA_FILE, nullptr},
    {"DIVISORS 0 2 3 4", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"HJOYSTICK -1 7 0", NO_ERROR, [](const McConfig& c) { return c.hJoystick[1] == 7; }},
    {"VJOYSTICK -2 0 0", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"LJOYSTICK -2 7", NO_ERROR, [](const McConfig& c) { return c.lJoystick[0] == -2 && c.lJoystick[1] == 7; }},
    {"SERVO_CLOCK_FREQ 15", NO_ERROR, [](const McConfig& c) { return c.clockFreq == 0xF0; }},
    {"PHASE_CLOCK_FREQ 16", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"MS_AUTOSTART 4", NO_ERROR, [](const McConfig& c) { return c.msFlags == MC_MS_AUTOSTART; }},
    {"AF_SCALAR 0", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"AF_SCALAR -5", NO_ERROR, [](const McConfig& c) { return c.afScalar == -5; }},
    {"AF_AVERAGES 0", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"AF_MAXDELTA 5000", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"MAX_PHASE_FREQ 65535", NO_ERROR, [](const McConfig& c) { return c.maxPhaseFreq == 65535; }},
    {"DAC_STROBE_WORD_5_8 16777216", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"CONFIG bench 3 7", NO_ERROR,
     [](const McConfig& c) { return std::string(c.configName) == "bench" && c.configMajor == 3 && c.configMinor == 7; }},
    {"CONFIG abcdefghijklmno 1 0", NO_ERROR, [](const McConfig& c) { return std::string(c.configName) == "abcdefghijklmno"; }},
    {"CONFIG abcdefghijklmnop 1 0", ERR_CORRUPT_DATA_FILE, nullptr},
    {"CONFIG bench 1", ERR_CORRUPT_DATA_FILE, nullptr},
    // Structure.
    {"AXIS 8", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"AXIS 0", ERR_CORRUPT_DATA_FILE, nullptr},
    {"COPY 0", ERR_CORRUPT_DATA_FILE, nullptr},
    {"COPY 3", ERR_CORRUPT_DATA_FILE, nullptr},
    {"MOTOR_NUM 9", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"MOTOR_NUM 2", NO_ERROR, [](const McConfig& c) { return mo(c).cmdOutputAddr == 0xC00C && mo(c).commPosAddr == 0xC009; }},
    {"ENC_AXIS_NUM 9", ERR_PARAM_OUT_OF_RANGE, nullptr},
    {"ENC_AXIS_NUM 255", NO_ERROR, [](const McConfig& c) { return mo(c).encAxisNum == 255; }},
    {"ENC_AXIS_NUM 1", ERR_CORRUPT_DATA_FILE, nullptr},  // axis 1 not defined: found at the end
    // Lines that are skipped.
    {"# a comment", NO_ERROR, nullptr},
    {"#HOME_TYPE 9", NO_ERROR, nullptr},
    {"LEFT_H 12", NO_ERROR, nullptr},
    {"incremental x", NO_ERROR, nullptr},
    {"BOGUS 1", ERR_CORRUPT_DATA_FILE, nullptr},
    {" HOME_TYPE 1", ERR_CORRUPT_DATA_FILE, nullptr},
};

// Makes failure output show the case as its quoted line rather than as the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

// The fixture's SetUp and TearDown run around every parameter, so each line starts with
// calibration slot 0 counted as read and with empty captured messages.
class McConfigLine : public McConfigTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(McConfigLine, ResultMessageAndField) {
    const LineCase& c = GetParam();
    // The line text is streamed on every expectation because all cases share one test body and the
    // parameter alone would not say which line failed.
    EXPECT_EQ(parse(base_file(c.line)), c.err) << c.line;
    if (c.err == NO_ERROR) {
        // A line that is read successfully must print nothing at all, including lines that are
        // only skipped, such as comments and the ignored LEFT_H and incremental words.
        EXPECT_EQ(messages(), "") << c.line;
        if (c.check) {
            EXPECT_TRUE(c.check(config())) << c.line;
        }
    } else {
        // Faults found at the end count the read that met the end of file.
        const int line = std::string(c.line).starts_with("ENC_AXIS_NUM 1") ? 6 : 5;
        EXPECT_NE(messages().find(line_message(err_name(c.err), line)), std::string::npos)
            << c.line << "\n" << messages();
    }
}

// named_by names each instance after the text of its line, so a failing case can be picked out and
// rerun by that name.
INSTANTIATE_TEST_SUITE_P(Lines, McConfigLine, ::testing::ValuesIn(kCases),
                         testing_support::named_by([](const LineCase& c) { return c.line; }));

}  // namespace
