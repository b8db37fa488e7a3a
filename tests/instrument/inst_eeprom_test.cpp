// The EEPROM identity check: serial boards over a pseudo-terminal with the
// board simulator on the line clock, board 5 through its register model;
// and the reconnect of a serial board.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "instrument/sb_inst.h"
#include "support/test_support.h"
#include "tests/board5/board5_fixture.h"
#include "tests/seriallink/board_fixture.h"
#include "util/dev_table.h"

namespace {

using kelm::sim::BoardState;
using testing_support::CaptureMessages;

// The identity of a Wezen FTP system, 1234 built 0x0203, in the record and
// the EEPROM alike.
class SerialEeprom : public ::testing::Test, public board_test::BoardFixture {
protected:
    // Board type 1 is the Wezen family. TearDown closes the port as this board, which is why
    // CopyStoresAllSix sets instrBdType back to 1 before it ends.
    SerialEeprom() : BoardFixture(1) {}
    void SetUp() override {
        // The port is opened before the identity is written. FirstMismatchOnly calls SetUp again
        // for every case, so each case starts with a new port and the default record.
        open();
        // In the mismatch lines, system 16 prints as FTP, camera 7 as XC7500 and light 2 as Diode.
        si->systemType = 16;
        si->cameraType = 7;
        si->lightType = 2;
        si->serialNumber = 1234;
        si->buildCode = 0x0203;
        // The EEPROM gets the same six values as the record, so a plain comparison finds no
        // difference.
        eeprom(16, 1, 7, 2, 1234, 0x0203);
    }
    void TearDown() override { close(); }

    // The serial number is stored most significant byte first, and so is the two-byte date. For
    // example, 1234 (0x04D2) becomes 00 00 04 D2, and 0x0203 becomes 02 03.
    void eeprom(uint8_t system, uint8_t board, uint8_t camera, uint8_t light, uint32_t serial, uint16_t date) {
        sim.with_state([&](BoardState& s) {
            s.set_value("EE_SYSTEM", {system});
            s.set_value("EE_INSTRBD", {board});
            s.set_value("EE_CAMERA", {camera});
            s.set_value("EE_LIGHT", {light});
            s.set_value("EE_SERIAL", {static_cast<uint8_t>(serial >> 24), static_cast<uint8_t>(serial >> 16),
                                      static_cast<uint8_t>(serial >> 8), static_cast<uint8_t>(serial)});
            s.set_value("EE_SYSDATE", {static_cast<uint8_t>(date >> 8), static_cast<uint8_t>(date)});
        });
    }
};

TEST_F(SerialEeprom, SameIdentityPasses) {
    CaptureMessages messages;
    EXPECT_EQ(sb_inst_check_eeprom(si, true), NO_ERROR);
    EXPECT_EQ(messages.text(), "");
    // One request for each of the six EEPROM fields.
    EXPECT_EQ(sim.requests().size(), 6u);
}

// Each difference prints its two lines, the record's value first; every
// later field differs too, and nothing after the first difference is
// reported.
TEST_F(SerialEeprom, FirstMismatchOnly) {
    struct Case {
        const char* what;
        std::function<void(SystemInfo&)> record;
        uint8_t system, board, camera, light;
        uint32_t serial;
        uint16_t date;
        const char* lines;
    };
    // Worked numbers: build code 0x0203 prints as 515 and 0x0204 as 516. The record's build code
    // is signed, so -1 stays -1, while the EEPROM's 0xFFFF is read as 65535. A system type of -2
    // against 36, or a board of 10, still counts as a difference even though both sides print as
    // Unknown or None.
    const Case cases[] = {
        {"system", {}, 19, 3, 8, 3, 1, 1,
         "System type mismatch\nCal file says FTP, instrument EEPROM says Rigel\n"},
        {"system beyond the table", [](SystemInfo& r) { r.systemType = -2; }, 36, 3, 8, 3, 1, 1,
         "System type mismatch\nCal file says Unknown, instrument EEPROM says Unknown\n"},
        {"board", {}, 16, 3, 8, 3, 1, 1,
         "Instrument board type mismatch\nCal file says Wezen, instrument EEPROM says Vega\n"},
        {"board beyond the table", {}, 16, 10, 8, 3, 1, 1,
         "Instrument board type mismatch\nCal file says Wezen, instrument EEPROM says None\n"},
        {"camera", {}, 16, 1, 33, 3, 1, 1,
         "Camera type mismatch\nCal file says XC7500, instrument EEPROM says Unknown\n"},
        {"negative camera", [](SystemInfo& r) { r.cameraType = -1; }, 16, 1, 12, 3, 1, 1,
         "Camera type mismatch\nCal file says Unknown, instrument EEPROM says CUSTOM\n"},
        {"light", {}, 16, 1, 7, 6, 1, 1,
         "Light type mismatch\nCal file says Diode, instrument EEPROM says Unknown\n"},
        {"serial", {}, 16, 1, 7, 2, 1235, 1,
         "System serial number mismatch\nCal file says 1234, instrument EEPROM says 1235\n"},
        {"build code", {}, 16, 1, 7, 2, 1234, 0x0204,
         "System date mismatch\nCal file says 515, instrument EEPROM says 516\n"},
        {"build code signed against unsigned", [](SystemInfo& r) { r.buildCode = -1; }, 16, 1, 7, 2, 1234, 0xFFFF,
         "System date mismatch\nCal file says -1, instrument EEPROM says 65535\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record hook of an earlier case changes si, so the record and the port are rebuilt
        // before each case.
        TearDown();  // a fresh record and port per case
        SetUp();
        // The hook runs after SetUp so its change replaces the default identity.
        if (c.record) c.record(*si);
        eeprom(c.system, c.board, c.camera, c.light, c.serial, c.date);
        sim.clear_requests();
        CaptureMessages messages;
        EXPECT_EQ(sb_inst_check_eeprom(si, true), ERR_SB_INST_CONFIG);
        EXPECT_EQ(messages.text(), c.lines);
        // This holds even in the serial-mismatch case, where the EEPROM says 1235.
        EXPECT_EQ(si->serialNumber, 1234) << "a comparison stores nothing";
    }
}

TEST_F(SerialEeprom, ReadFailurePassesThrough) {
    for (const bool compare : {true, false}) {
        SCOPED_TRACE(compare);
        // Only the light read fails. The fault is set again on each pass, once for comparing and
        // once for copying.
        sim.serial().fault_reply_to("EE_LIGHT_READ", kelm::sim::ReplyFault::replace(std::string("\x02\xFE\xFE", 3)), 3);
        // The EEPROM system type 19 differs from the record's 16. Getting ERR_UZ_RECV_FAILED
        // instead of ERR_SB_INST_CONFIG when comparing shows that every read finishes before any
        // field is compared.
        eeprom(19, 3, 8, 3, 1, 1);
        CaptureMessages quiet;
        EXPECT_EQ(sb_inst_check_eeprom(si, compare), ERR_UZ_RECV_FAILED);
        EXPECT_EQ(si->systemType, 16) << "nothing stored";
        EXPECT_EQ(si->instrBdType, 1);
    }
}

TEST_F(SerialEeprom, CopyStoresAllSix) {
    eeprom(19, 7, 12, 5, 0xFFFFFFFEu, 0xFFFF);
    EXPECT_EQ(sb_inst_check_eeprom(si, false), NO_ERROR);
    EXPECT_EQ(si->systemType, 19);
    EXPECT_EQ(si->instrBdType, 7);
    EXPECT_EQ(si->cameraType, 12);
    EXPECT_EQ(si->lightType, 5);
    // The four bytes 0xFFFFFFFE land in the signed serial field as -2, and 0xFFFF lands in the
    // build code as -1.
    EXPECT_EQ(si->serialNumber, -2);
    EXPECT_EQ(si->buildCode, -1);
    si->instrBdType = 1;  // the fixture's board, to close it
}

// The old port is closed and unregistered before the new one opens, so no
// device-table entry is left polling a closed descriptor.
TEST_F(SerialEeprom, ReconnectReplacesThePort) {
    // The new port may get the same handle value, so the old one is checked as unregistered only
    // when the values differ.
    const sio_handle_t old = si->link.boardPort;
    ASSERT_TRUE(dev_is_registered(old));
    EXPECT_EQ(sb_inst_reconnect(si), NO_ERROR);
    ASSERT_TRUE(sb_handle_is_open(si->link.boardPort));
    EXPECT_TRUE(dev_is_registered(si->link.boardPort));
    if (si->link.boardPort != old) {
        EXPECT_FALSE(dev_is_registered(old));
    }
    EXPECT_EQ(sb_inst_check_eeprom(si, true), NO_ERROR) << "the board answers on the new port";
}

// Board 5 reconnects through the serial link, which refuses it.
TEST(InstReconnect, BoardFiveFailsWithTheSerialLinksError) {
    auto si = std::make_unique<SystemInfo>();
    si->instrBdType = 5;
    // With no port open, the serial link refuses the reconnect and returns ERR_UZ_COMM.
    si->link.boardPort = SIO_INVALID_HANDLE;
    CaptureMessages quiet;
    EXPECT_EQ(sb_inst_reconnect(si.get()), ERR_UZ_COMM);
}

// Board 5 compares the board type read from its register; nothing is
// stored.
class Board5Eeprom : public board5_test::Board5 {};

TEST_F(Board5Eeprom, BoardTypeFromTheRegister) {
    // After init the register matches the record's board 5, so the first check passes.
    init();
    EXPECT_EQ(sb_inst_check_eeprom(info_.get(), true), NO_ERROR);
    struct Case {
        uint8_t board;
        const char* lines;
    };
    const Case cases[] = {
        {7, "Instrument board type mismatch\nCal file says Antares, instrument EEPROM says FTP\n"},
        {10, "Instrument board type mismatch\nCal file says Antares, instrument EEPROM says None\n"},
        {0xFF, "Instrument board type mismatch\nCal file says Antares, instrument EEPROM says None\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        // Board 7 prints as FTP. Values 10 and 0xFF are past the name table and both print as
        // None.
        model_.set_identity(c.board, 0x32);
        messages_.clear();
        EXPECT_EQ(sb_inst_check_eeprom(info_.get(), true), ERR_SB_INST_CONFIG);
        EXPECT_EQ(messages_.text(), c.lines);
        // Copying with a different board type still succeeds, but instrBdType stays 5.
        EXPECT_EQ(sb_inst_check_eeprom(info_.get(), false), NO_ERROR);
        EXPECT_EQ(info_->instrBdType, 5) << "never stored";
    }
    // With the register read failing, the result is ERR_HW_FAIL. The message text also holds other
    // lines, so the test searches for the line instead of comparing the whole text.
    model_.fail_access(kelm::sim::RegAccess::read, 13, 1, EIO);
    messages_.clear();
    EXPECT_EQ(sb_inst_check_eeprom(info_.get(), true), ERR_HW_FAIL);
    EXPECT_NE(messages_.text().find("Error reading instrument board type\n"), std::string::npos) << messages_.text();
}

}  // namespace
