// The two-channel VEX board's drivers, the same cases over both transports
// (kind 8 on the CAN bridge simulator, kind 10 on the motion wrapper
// simulator): the device parameter, the status report, init by flag,
// reads, the capture buffer, close, and the control's reading.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "util/memhooks.h"
#include "vex501_fixtures.h"

namespace {

// Helpers shared by both transports. Board supplies open, status, messages and the constants
// kWord, kParamWord, kInitName and kCloseWord.
template <typename Board>
class Vex501Board : public Board {
protected:
    // The status is set to ready after the open, and the messages are cleared, so later checks see
    // only the text of the step under test.
    void open_ready() {
        ASSERT_EQ(this->open(), NO_ERROR) << this->messages();
        this->status(kBoardReady);
        this->clear_messages();
    }
    // These are the report's header lines. They begin with "T" because messages() replaces each
    // leading time stamp with it.
    std::string general() const { return std::string("T ") + Board::kWord + " general errors:\n"; }
    std::string channel(int c) const {
        return "T " + std::string(Board::kWord) + " channel " + std::to_string(c) + " errors:\n";
    }
};

using Boards = ::testing::Types<Vex501Can, PxxVex501>;
// Each TYPED_TEST runs once on the CAN bridge fixture and once on the motion wrapper fixture.
TYPED_TEST_SUITE(Vex501Board, Boards);

// With parameter "13", read takes channel 1. For 256 counts, board_mm(256) = 2 × 6.32992e-7 × 256
// / 512 × 1000 = 0.000632992 mm. With parameter "23", read takes channel 2, and the index
// 1.0002714 divides the constant.
TYPED_TEST(Vex501Board, Parameter13ReadsChannel1AndChecksAndPresetsBoth) {
    this->open_ready();
    EXPECT_EQ(this->info()->posInstr.piHandle, this->open_handle());
    this->count(1, 256);
    this->count(2, 999);
    double value = -1;
    ASSERT_EQ(this->read(1.0, &value), NO_ERROR) << this->messages();
    EXPECT_DOUBLE_EQ(value, board_mm(256));
    EXPECT_NEAR(value, 0.000632992, 1e-15);
    this->info()->posInstrArg[0].set("23");
    ASSERT_EQ(this->read(1.0002714, &value), NO_ERROR);
    EXPECT_DOUBLE_EQ(value, board_mm(999, 1.0002714));

    // Both channels are checked: channel 2's flags (bits 2-6) are reported.
    this->status(kBoardReady | 1);
    this->info()->posInstrArg[0].set("13");
    // A board that is not ready fails the read with ERR_POS_INSTR_READ, writes 0.0, and reports
    // both channels under chan_select 3.
    EXPECT_EQ(this->read(1.0, &value), ERR_POS_INSTR_READ);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(this->messages(), this->general() + this->channel(1) + this->channel(2));
    this->clear_messages();

    this->status(kBoardReady);
    // init(0) on a ready board presets both selected channels to 0.
    ASSERT_EQ(this->init(0), NO_ERROR) << this->messages();
    EXPECT_EQ(this->count_of(1), 0);
    EXPECT_EQ(this->count_of(2), 0);
}

// The open checks the first character (1 or 2) and then the second (1, 2 or 3), and it stops at
// the first bad one. "1" and "2" are too short, so they fail the second check. "" gets only the
// open failure line, and the trailing "x" in "22x" is ignored. Init checks only the second
// character, so it accepts "31" and "22x".
TYPED_TEST(Vex501Board, TheDeviceParameterIsCheckedCharacterByCharacter) {
    const std::string chan_id = std::string("First character of ") + TypeParam::kParamWord +
                                " device parameter is the chan_id; it must be '1' or '2'\n";
    const std::string chan_select = std::string("Second character of ") + TypeParam::kParamWord +
                                    " device parameter is the chan_select; it must be '1', '2' or '3'\n";
    const std::string open_failed = std::string("Error opening ") + TypeParam::kWord + ": ERR_INVALID_PARAM\n";
    struct Case {
        const char* param;
        std::string openLines;
        bool initAccepts;
    };
    const Case cases[] = {
        {"31", chan_id + open_failed, true},
        {"14", chan_select + open_failed, false},
        {"1", chan_select + open_failed, false},
        {"", open_failed, false},
        {"2", chan_select + open_failed, false},
        {"22x", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        // The handle is set closed before each open and set to the open handle before each init,
        // so init runs on an open board whatever the open returned.
        this->info()->posInstr.piHandle = kSysInfoClosedHandle;
        this->info()->posInstrArg[0].set(c.param);
        this->status(kBoardReady);
        this->clear_messages();
        EXPECT_EQ(this->open(), c.openLines.empty() ? NO_ERROR : ERR_INVALID_PARAM);
        EXPECT_EQ(this->messages(), c.openLines);
        // Init checks only the second character.
        this->info()->posInstr.piHandle = this->open_handle();
        this->clear_messages();
        EXPECT_EQ(this->init(0), c.initAccepts ? NO_ERROR : ERR_INVALID_PARAM) << this->messages();
        if (!c.initAccepts) {
            const std::string lines = this->messages();
            EXPECT_TRUE(lines.ends_with(std::string("T ") + TypeParam::kInitName + ": Error initializing " +
                                        TypeParam::kWord + ": ERR_INVALID_PARAM\n"))
                << lines;
        }
    }
    // A wrong kind is refused with ERR_INVALID_PARAM on every attempt, not only the first.
    this->info()->posInstrType = PI_KIND_LCDMI;
    EXPECT_EQ(this->open(), ERR_INVALID_PARAM);
    EXPECT_EQ(this->open(), ERR_INVALID_PARAM);
}

// As the cases show, bit 0 makes the board report, bit 1 marks the reference signal, bits 2–6 are
// channel 2's measurement flag and four errors, and bits 8–12 are channel 1's. A selected
// channel's header appears even when none of its flags is raised, as in the "11" row with 0x103.
TYPED_TEST(Vex501Board, TheStatusReportNamesEveryFlagInOrder) {
    this->open_ready();
    struct Case {
        const char* param;
        uint32_t word;
        std::string lines;
    };
    const std::string no_meas = "\t\tNo measurement signal present\n";
    const std::string all_errors =
        "\t\tQuadrature velocity error\n\t\tDigital filter overflow error\n\t\tInterpolation overflow error\n"
        "\t\tPosition overflow error\n";
    const Case cases[] = {
        {"12", 0x1, this->general() + "\t\tNo reference signal present\n" + this->channel(2) + no_meas},
        {"11", 0x3 | 0x100, this->general() + this->channel(1)},
        {"13", 0x3 | (0x1E << 8) | (0x1F << 2), this->general() + this->channel(1) + no_meas + all_errors +
                                                    this->channel(2) + all_errors},
        {"12", 0x3 | (0x04 << 8) | (0x10 << 2), this->general() + this->channel(2) + no_meas +
                                                    "\t\tPosition overflow error\n"},
        {"11", 0x3 | (0x06 << 8), this->general() + this->channel(1) + no_meas +
                                      "\t\tQuadrature velocity error\n\t\tDigital filter overflow error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        this->info()->posInstrArg[0].set(c.param);
        this->status(c.word);
        this->clear_messages();
        double value = -1;
        EXPECT_EQ(this->read(1.0, &value), ERR_POS_INSTR_READ);
        // A refused read writes 0.0, not +inf.
        EXPECT_EQ(value, 0.0);
        EXPECT_EQ(this->messages(), c.lines);
    }
}

// Under "12", only channel 2 is preset to 0, and channel 1 keeps its 5. Flag 0 resets only a board
// that is not ready, and flag 1 resets every time. Flag 7 presets at once, with no reset, even
// though the board is not ready.
TYPED_TEST(Vex501Board, InitByFlag) {
    this->open_ready();
    this->info()->posInstrArg[0].set("12");
    struct Case {
        const char* name;
        uint8_t flag;
        uint32_t word;
        int resets;
    };
    const Case cases[] = {
        {"flag 0, ready: presets without a reset", 0, kBoardReady, 0},
        {"flag 0, not ready: reset first", 0, kBoardReady | 1, 1},
        {"flag 1: always a reset", 1, kBoardReady, 1},
        {"another flag: presets at once", 7, kBoardReady | 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->status(c.word);
        this->count(1, 5);
        this->count(2, 6);
        // This call discards any earlier reset, so the check after init counts only that init's
        // resets.
        this->resets();
        this->clear_messages();
        ASSERT_EQ(this->init(c.flag), NO_ERROR) << this->messages();
        EXPECT_EQ(this->resets(), c.resets);
        EXPECT_EQ(this->count_of(1), 5) << "chan_select 2 leaves channel 1";
        EXPECT_EQ(this->count_of(2), 0);
        EXPECT_EQ(this->messages(), "");
    }
}

// never_ready keeps the board not ready after a reset. init(1) resets once, reports the status,
// fails with ERR_POS_INSTR_INIT and presets nothing.
TYPED_TEST(Vex501Board, ABoardNeverReadyFailsTheInitAfterAReport) {
    this->open_ready();
    this->never_ready();
    this->status(kBoardReady | 1);
    this->count(1, 5);
    EXPECT_EQ(this->init(1), ERR_POS_INSTR_INIT);
    EXPECT_EQ(this->resets(), 1);
    EXPECT_EQ(this->messages(), this->general() + this->channel(1) + this->channel(2) + "T " +
                                    TypeParam::kInitName + ": Error initializing " + TypeParam::kWord +
                                    ": ERR_POS_INSTR_INIT\n");
    EXPECT_EQ(this->count_of(1), 5) << "no preset";
}

// The stored count must fit the array. Five counts into four places, or no counts at all, both
// fail and leave every place +inf. Three counts into four places convert three and leave the last
// one +inf, and a length of exactly three also succeeds.
TYPED_TEST(Vex501Board, CaptureBuffer) {
    this->open_ready();
    std::vector<double> values(4, 1.5);
    // Longer than the array: every value stays +inf.
    this->capture_counts({1, 2, 3, 4, 5});
    EXPECT_EQ(this->capture(1.0, values.data(), 4), ERR_POS_INSTR_READ);
    EXPECT_EQ(values, std::vector<double>(4, kNoValue));
    // Empty.
    this->capture_counts({});
    values.assign(4, 1.5);
    EXPECT_EQ(this->capture(1.0, values.data(), 4), ERR_POS_INSTR_READ);
    EXPECT_EQ(values, std::vector<double>(4, kNoValue));
    // Shorter than the array: the rest stays +inf.
    this->capture_counts({256, -256, 0x01020304});
    ASSERT_EQ(this->capture(1.0, values.data(), 4), NO_ERROR) << this->messages();
    EXPECT_EQ(values, (std::vector<double>{board_mm(256), board_mm(-256), board_mm(0x01020304), kNoValue}));
    ASSERT_EQ(this->capture(1.0, values.data(), 3), NO_ERROR);
    // Not ready: reported, refused, +inf.
    this->status(kBoardReady | 1);
    EXPECT_EQ(this->capture(1.0, values.data(), 4), ERR_POS_INSTR_READ);
    EXPECT_EQ(values, std::vector<double>(4, kNoValue));
    EXPECT_EQ(this->messages(), this->general() + this->channel(1) + this->channel(2));
    // Refusals; only the second parameter character is checked.
    this->status(kBoardReady);
    // A null array and a zero length are refused. "33" is accepted because the capture does not
    // check the first character.
    EXPECT_EQ(this->capture(1.0, nullptr, 4), ERR_INVALID_PARAM);
    EXPECT_EQ(this->capture(1.0, values.data(), 0), ERR_INVALID_PARAM);
    this->info()->posInstrArg[0].set("33");
    EXPECT_EQ(this->capture(1.0, values.data(), 4), NO_ERROR);
}

// Both open and close free lcdmiConfig and set it to null. A second close still returns NO_ERROR,
// and neither step resets the board.
TYPED_TEST(Vex501Board, OpenAndCloseReleaseTheConfigurationRecordAndAddressNoBoard) {
    this->info()->posInstr.lcdmiConfig = static_cast<LcdmiConfig*>(gl_mem_calloc(1, 64));
    ASSERT_EQ(this->open(), NO_ERROR);
    EXPECT_EQ(this->info()->posInstr.lcdmiConfig, nullptr);
    this->info()->posInstr.lcdmiConfig = static_cast<LcdmiConfig*>(gl_mem_calloc(1, 64));
    EXPECT_EQ(this->close(), NO_ERROR);
    EXPECT_EQ(this->info()->posInstr.lcdmiConfig, nullptr);
    EXPECT_EQ(this->info()->posInstr.piHandle, kSysInfoClosedHandle);
    EXPECT_EQ(this->close(), NO_ERROR);
    EXPECT_EQ(this->resets(), 0);
    // A closed board.
    double value = 1;
    // Once closed, init, read and capture all return ERR_NO_POSITION_INSTR.
    EXPECT_EQ(this->init(0), ERR_NO_POSITION_INSTR);
    EXPECT_EQ(this->read(1.0, &value), ERR_NO_POSITION_INSTR);
    EXPECT_EQ(this->capture(1.0, &value, 1), ERR_NO_POSITION_INSTR);
    this->clear_messages();
    this->info()->posInstrType = PI_KIND_VEX;
    // A wrong kind on close gives a message ending in "\r\n", unlike the open's "\n".
    EXPECT_EQ(this->close(), ERR_INVALID_PARAM);
    EXPECT_EQ(this->messages(), std::string("Error closing ") + TypeParam::kCloseWord + ": ERR_INVALID_PARAM\r\n");
}

// The control reads the kind through its row: the first readPos
// initialises with flag 0 (presets), then readings enter with their sign
// inverted under wave code 24.
TYPED_TEST(Vex501Board, ControlReadsMillimetres) {
    // The first readPos presets channel 1 from 1000 to 0 and returns 0. Then 512 counts at index
    // 1.0 come back as −board_mm(512) = −0.001265984 mm under wave code 24.
    this->status(kBoardReady);
    this->count(1, 1000);
    this->info()->posInstr.piWaveCode = 24;
    this->info()->posInstr.piIndex = 1.0;
    double value = 1;
    ASSERT_EQ(pi_dmiCtrl_readPos(this->info(), PI_UNIT_MILLIMETRE, &value), NO_ERROR) << this->messages();
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(this->count_of(1), 0);
    this->count(1, 512);
    ASSERT_EQ(pi_dmiCtrl_readPos(this->info(), PI_UNIT_MILLIMETRE, &value), NO_ERROR) << this->messages();
    EXPECT_DOUBLE_EQ(value, -board_mm(512));
    this->status(kBoardReady | 1);
    this->clear_messages();
    // A failed read leaves +inf in the control's output, and the control's readPos line appears
    // twice in the messages.
    EXPECT_EQ(pi_dmiCtrl_readPos(this->info(), PI_UNIT_MILLIMETRE, &value), ERR_POS_INSTR_READ);
    EXPECT_EQ(value, kNoValue);
    const std::string read_name = TypeParam::kKind == PI_KIND_VEX501 ? "readPosVex501 - Error calling pi_vex501_read_pos"
                                                                     : "readPosPxxVex501 - Error calling pi_pxx_vex501_read_pos";
    EXPECT_TRUE(this->messages().ends_with("pi_dmiCtrl::" + read_name + ": ERR_POS_INSTR_READ\n"
                                           "pi_dmiCtrl_readPos: ERR_POS_INSTR_READ\n"
                                           "pi_dmiCtrl_readPos: ERR_POS_INSTR_READ\n"))
        << this->messages();
}

}  // namespace
