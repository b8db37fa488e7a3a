// What the serial families share, end to end against the board simulator:
// the common start, the supply check by error byte (as a table over every
// board type), and the time-stamped line with its calendar text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "instrument/inst_serial_common.h"
#include "seriallink/uz_link.h"
#include "tests/instrument/serial_family_fixture.h"

namespace {

using family_test::SerialFamily;
using Names = std::vector<std::string>;

// The calendar text in UTC: zero-padded day, English names, a 64-bit
// second count beyond 2038 and far ahead.
TEST(InstCalendarText, TwentyFourCharactersOfLocalTime) {
    // UtcZone sets the local zone to UTC for this test, so the expected texts are UTC times.
    const family_test::UtcZone zone;
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // 2240000000 is larger than 2147483647, so it needs a 64-bit count. 253402300799 is the last
    // second of the year 9999. The day is zero-padded (Jan 02).
    const Case cases[] = {
        {315626635, "Wed Jan 02 02:03:55 1980"},  {0, "Thu Jan 01 00:00:00 1970"},
        {1300000000, "Sun Mar 13 07:06:40 2011"}, {2240000000, "Mon Dec 24 22:13:20 2040"},
        {253402300799, "Fri Dec 31 23:59:59 9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        char text[kInstCalendarTextSize];
        inst_calendar_text(c.seconds, text);
        EXPECT_STREQ(text, c.text);
        // The text is exactly 24 characters with no trailing newline.
        EXPECT_EQ(std::string(text).size(), 24u);
    }
}

TEST(InstCalendarText, FollowsTheLocalZone) {
    // EST5 is five hours west of UTC with no daylight saving. tzset makes the C library read TZ
    // again, so second 0 becomes 19:00 on the last day of 1969.
    const testing_support::ScopedEnv tz("TZ", "EST5");
    tzset();
    char text[kInstCalendarTextSize];
    inst_calendar_text(0, text);
    EXPECT_STREQ(text, "Wed Dec 31 19:00:00 1969");
    tzset();
}

// The line prints the clock's seconds whole, also after 2038.
TEST(InstTimeLine, PrintsTheSecondsAndTheirCalendarText) {
    const family_test::UtcZone zone;
    testing_support::CaptureMessages messages;
    // The virtual clock is installed for this scope. The line prints the label, then "at", then
    // the whole second count and its calendar text.
    plat::VirtualClock clock(2240000000);
    const plat::ScopedClock use(clock);
    inst_print_time_line("Instrument off");
    EXPECT_EQ(messages.text(), "Instrument off at 2240000000 Mon Dec 24 22:13:20 2040\n");
}

// The supply check: family x error byte x ADC reading -> lines and code.
TEST(InstSupplyCheck, ReadsTheSupplyTheErrorByteNames) {
    struct Case {
        int32_t board;
        uint8_t errorByte;
        uint8_t reading;
        int32_t result;
        // The names of the requests the check sends, in order.
        Names sent;
        std::string lines;
    };
    // An error byte's meaning depends on the board. For example, 6 means +15 V over voltage on
    // board 1 but under voltage on board 3. Only faults of the +12, +15 and -15 supplies add an
    // ADC read and a range line. The +15 range is [212,228] on boards 1 and 7 and [215,231] on
    // boards 3 and 6.
    const Case cases[] = {
        {1, 0, 230, NO_ERROR, {"POWER_CHK"}, ""},
        {1, 6, 230, ERR_INST_POWER, {"POWER_CHK", "ADC_P15_READ"},
         "Error: Over voltage +15 volt power supply\n+15V PS test value 230 out of range [212,228]\n"},
        {1, 4, 211, ERR_INST_POWER, {"POWER_CHK", "ADC_P12_READ"},
         "Error: Over voltage +12 volt power supply\n+12V PS test value 211 out of range [197,210]\n"},
        {1, 9, 5, ERR_INST_POWER, {"POWER_CHK", "ADC_N15_READ"},
         "Error: Under voltage -15 volt power supply\n-15V PS test value 5 out of range [7,22]\n"},
        {1, 10, 100, ERR_INST_POWER, {"POWER_CHK"}, "Error: Over voltage +200 volt power supply\n"},
        {1, 2, 100, ERR_PZT_STACK_FAULT, {"POWER_CHK"}, "Error: PZT stack fault\n"},
        {3, 6, 214, ERR_INST_POWER, {"POWER_CHK", "ADC_P15_READ"},
         "Error: Under voltage +15 volt power supply\n+15V PS test value 214 out of range [215,231]\n"},
        {3, 3, 220, ERR_INST_POWER, {"POWER_CHK", "ADC_P12_READ"},
         "Error: Over voltage +12 volt power supply\n+12V PS test value 220 out of range [197,210]\n"},
        {3, 8, 6, ERR_INST_POWER, {"POWER_CHK", "ADC_N15_READ"},
         "Error: Under voltage -15 volt power supply\n-15V PS test value 6 out of range [7,22]\n"},
        {3, 9, 6, ERR_INST_POWER, {"POWER_CHK"}, "Error: Over voltage +200 volt power supply\n"},
        {3, 21, 6, ERR_UNKNOWN, {"POWER_CHK"}, "Error: Unrecognized instrument board error 21\n"},
        {6, 1, 211, ERR_INST_POWER, {"POWER_CHK", "ADC_P12_READ"},
         "Error: Over voltage +12 volt power supply\n+12V PS test value 211 out of range [197,210]\n"},
        {6, 4, 240, ERR_INST_POWER, {"POWER_CHK", "ADC_P15_READ"},
         "Error: Under voltage +15 volt power supply\n+15V PS test value 240 out of range [215,231]\n"},
        {6, 6, 30, ERR_INST_POWER, {"POWER_CHK", "ADC_N15_READ"},
         "Error: Under voltage -15 volt power supply\n-15V PS test value 30 out of range [7,22]\n"},
        {6, 7, 30, ERR_HW_FAIL, {"POWER_CHK"}, "Error: LCA INIT* stuck high\n"},
        {7, 2, 196, ERR_INST_POWER, {"POWER_CHK", "ADC_P12_READ"},
         "Error: Over voltage +12 volt power supply\n+12V PS test value 196 out of range [197,210]\n"},
        {7, 5, 229, ERR_INST_POWER, {"POWER_CHK", "ADC_P15_READ"},
         "Error: Under voltage +15 volt power supply\n+15V PS test value 229 out of range [212,228]\n"},
        {7, 7, 23, ERR_INST_POWER, {"POWER_CHK", "ADC_N15_READ"},
         "Error: Under voltage -15 volt power supply\n-15V PS test value 23 out of range [7,22]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + "/" + std::to_string(c.errorByte));
        SerialFamily f(c.board);
        // The serial link is started before the check, and each case asserts that the start
        // worked.
        ASSERT_EQ(ur_initUZ(f.si), NO_ERROR);
        f.value("POWER_CHK", {c.errorByte});
        // All three ADCs get the same reading, so whichever supply the error byte names reads
        // c.reading.
        for (const char* adc : {"ADC_P12", "ADC_P15", "ADC_N15"}) f.value(adc, {c.reading});
        EXPECT_EQ(inst_supply_check(f.si), c.result);
        EXPECT_EQ(f.sent(), c.sent);
        EXPECT_EQ(f.messages.text(), c.lines);
    }
}

// A reading the board does not give shows nothing; the fault stands. A
// POWER_CHK that fails is returned without a reading.
TEST(InstSupplyCheck, FailedExchangesPrintNoReading) {
    SerialFamily f(1);
    ASSERT_EQ(ur_initUZ(f.si), NO_ERROR);
    f.value("POWER_CHK", {7});
    f.sim.with_model([](kelm::sim::BoardModel& m) {
        // With byte 7 on board 1 meaning +15 under voltage, its ADC read is refused. The fault
        // line is still printed and the power error is returned.
        m.on("ADC_P15_READ", [](kelm::sim::BoardState&, const kelm::sim::BoardRequest&) {
            return kelm::sim::BoardReply::nak();
        });
    });
    EXPECT_EQ(inst_supply_check(f.si), ERR_INST_POWER);
    EXPECT_EQ(f.messages.text().find("Error: Under voltage +15 volt power supply\n"), 0u);
    EXPECT_EQ(f.messages.text().find("PS test value"), std::string::npos);

    f.messages.clear();
    f.sim.clear_requests();
    // Three refused replies lead to three POWER_CHK requests and then a failure, with no ADC read
    // in between.
    f.sim.nak_next(3);
    EXPECT_NE(inst_supply_check(f.si), NO_ERROR);
    EXPECT_EQ(f.sent(), (Names{"POWER_CHK", "POWER_CHK", "POWER_CHK"}));
    EXPECT_EQ(f.messages.text().find("PS test value"), std::string::npos);
}

// A supply fault that clears: the board's scripted answers come first,
// then its value.
TEST(InstSupplyCheck, FaultThatClears) {
    SerialFamily f(3);
    ASSERT_EQ(ur_initUZ(f.si), NO_ERROR);
    f.value("ADC_P12", {200});
    // The scripted answers come first: 3 (+12 over voltage on board 3), then 0. After that the
    // fixed value is used, and 4 is +12 under voltage.
    f.sim.with_state([](kelm::sim::BoardState& s) { s.script("POWER_CHK", {{3}, {0}}); });
    EXPECT_EQ(inst_supply_check(f.si), ERR_INST_POWER);
    EXPECT_EQ(inst_supply_check(f.si), NO_ERROR);
    f.value("POWER_CHK", {4});
    EXPECT_EQ(inst_supply_check(f.si), ERR_INST_POWER);
    EXPECT_EQ(f.sent(), (Names{"POWER_CHK", "ADC_P12_READ", "POWER_CHK", "POWER_CHK", "ADC_P12_READ"}));
    EXPECT_EQ(f.messages.text(),
              "Error: Over voltage +12 volt power supply\n+12V PS test value 200 out of range [197,210]\n"
              "Error: Under voltage +12 volt power supply\n+12V PS test value 200 out of range [197,210]\n");
}

TEST(InstSupplyCheck, TablesOfTheSerialBoardsOnly) {
    // Each serial board has three ranges: +12, +15 and -15.
    for (const int32_t board : {1, 3, 6, 7}) EXPECT_EQ(inst_supply_ranges(board).size(), 3u) << board;
    for (const int32_t board : {0, 2, 5, 8, 9}) EXPECT_TRUE(inst_supply_ranges(board).empty()) << board;
}

// The common start: the port opened afresh, the error byte, the EEPROM
// comparison, the version; the first failure ends it.
TEST(InstSerialStart, OpensChecksAndReadsTheVersion) {
    // The EEPROM reads come in the order system, camera, light, board, serial, date. This differs
    // from the order in which mismatches are reported.
    const Names all{"SYSERR",         "EE_SYSTEM_READ", "EE_CAMERA_READ", "EE_LIGHT_READ",
                    "EE_INSTRBD_READ", "EE_SERIAL_READ", "EE_SYSDATE_READ", "SW_VERSION"};
    for (const int32_t board : {1, 3, 6, 7}) {
        SCOPED_TRACE(board);
        SerialFamily f(board);
        f.value("SW_VERSION", {17});
        EXPECT_EQ(inst_serial_start(f.si), NO_ERROR);
        EXPECT_EQ(f.si->instrBdVersion, 17);
        EXPECT_EQ(f.sent(), all);
        EXPECT_EQ(f.messages.text(), "");
        // A second start closes the open port and opens it again.
        f.sim.clear_requests();
        // A second start closes and reopens the port, then sends the same eight exchanges.
        EXPECT_EQ(inst_serial_start(f.si), NO_ERROR);
        EXPECT_TRUE(sb_handle_is_open(f.si->link.boardPort));
        EXPECT_EQ(f.sent(), all);
    }
}

TEST(InstSerialStart, FirstFailureEndsIt) {
    {
        SerialFamily f(3);
        // A SYSERR byte of 2 on board 3 is a PZT ground fault, so no EEPROM read follows.
        f.value("SYSERR", {2});
        EXPECT_EQ(inst_serial_start(f.si), ERR_PZT_GROUND_FAULT);
        EXPECT_EQ(f.sent(), Names{"SYSERR"});
        EXPECT_EQ(f.messages.text(), "Error: PZT ground fault\n");
    }
    {
        SerialFamily f(6);
        f.si->serialNumber = 1234;
        // Read most significant byte first, 00 00 04 D3 is 1235.
        f.value("EE_SERIAL", {0, 0, 0x04, 0xD3});  // 1235
        f.value("SW_VERSION", {9});
        EXPECT_EQ(inst_serial_start(f.si), ERR_SB_INST_CONFIG);
        EXPECT_EQ(f.messages.text(),
                  "System serial number mismatch\nCal file says 1234, instrument EEPROM says 1235\n");
        // instrBdVersion keeps its starting 0 because SW_VERSION is never sent.
        EXPECT_EQ(f.si->instrBdVersion, 0) << "no version read after a mismatch";
    }
    {
        SerialFamily f(1);
        // The device path cannot be opened, so start returns ERR_UZ_COMM before anything reaches
        // the board.
        f.si->instrComm.set("/dev/kelm-no-such-port");
        EXPECT_EQ(inst_serial_start(f.si), ERR_UZ_COMM);
        EXPECT_TRUE(f.sent().empty());
    }
}

}  // namespace
