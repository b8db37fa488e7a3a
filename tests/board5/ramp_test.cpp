// Ramp memory loads and ramp starts on the simulated board-5 ramp generator.
#include "board5/antares.h"
#include "board5/antares_ramp_word.h"
#include "board5_fixture.h"
#include "errors/err_codes.h"

namespace board5_test {
namespace {

// Each row loads one point into slot 0 through the entry point and checks four things: the result,
// the printed line, ramp word 0, and whether slot 0 counts as loaded. The rows share one init(),
// so the refused rows come after slot 0 was already loaded. Their expected false loaded flag means
// a refused load also clears a slot that an earlier load had filled.
TEST_F(Board5, RampWordsScaleMarkAndRefuseAsATable) {
    init();
    // gain is the entry point's third argument. The same loads made through antaresRampLoad pass a
    // scale of 1.0 where these pass 4095.
    const struct {
        int32_t gain;
        uint16_t point;
        int32_t result;  // of the entry point
        uint16_t word;   // in ramp memory, when accepted
        const char* message;
    } cases[] = {
        {4095, 0, NO_ERROR, 0x21F4, ""},
        {4095, 15883, NO_ERROR, 0x1FFF, ""},
        {4095, 100 | 0x8000, NO_ERROR, 0xA258, ""},
        {2048, 100, NO_ERROR, antares_ramp_word(50, 100), ""},  // 50.51 cut to 50
        {4095, 0x4000 | 5, NO_ERROR, antares_ramp_word(5, 5), ""},  // bit 14 of a point is not scaled
        {4095, 15884, ERR_RAMP_LOAD, 0, "antaresRampLoad: scaledValue = 15884 out of range [0,15883]\n"},
        {-4095, 2, ERR_RAMP_LOAD, 0, "antaresRampLoad: scaledValue = -1 out of range [0,15883]\n"},
        // 8 × 8200 = 65600 would wrap to 64 in 16 bits: refused before narrowing.
        {32760, 8200, ERR_RAMP_LOAD, 0, "antaresRampLoad: scaledValue = 65600 out of range [0,15883]\n"},
    };
    for (const auto& c : cases) {
        messages_.clear();
        model_.set_ramp_word(0, 0xEEEE);
        // The arguments are info, slot, gain, rate, count and points. The rate here is 10, and the
        // count is 1.
        EXPECT_EQ(antares_ramp_load(info_.get(), 0, c.gain, 10, 1, &c.point), c.result) << c.point;
        EXPECT_EQ(messages_.text(), c.message) << c.point;
        // A refused row must leave the 0xEEEE set just above. This shows that the range check runs
        // before any byte reaches ramp memory.
        EXPECT_EQ(model_.ramp_word(0), c.result == NO_ERROR ? c.word : 0xEEEE) << c.point;
        EXPECT_EQ(antares_state_snapshot().slots[0].loaded, c.result == NO_ERROR) << c.point;
    }
}

// Slot 1 begins at address 16384, and a page is eight words. The 20 words at 16384–16403 therefore
// fall on pages 2048, 2049 and 2050. Each page is selected with offset 11 (high byte) and then
// offset 10 (low byte). Each word goes out as two byte writes, low byte first.
TEST_F(Board5, PagesAreSelectedHighByteFirstAndWordsLowByteFirst) {
    init();
    std::vector<uint16_t> points(20);
    for (size_t i = 0; i < points.size(); ++i) points[i] = static_cast<uint16_t>(1000 + i);
    EXPECT_EQ(antaresRampLoad(1, 1.0, 20, 0x55, points.data()), ANTARES_OK);
    // With scale 1.0 the scaled value passed to antares_ramp_word is the point itself, so both
    // arguments are equal.
    const uint16_t w0 = antares_ramp_word(1000, 1000);
    const uint16_t w1 = antares_ramp_word(1001, 1001);
    const std::vector<RegisterAccess> head = {
        wr(11, 0x08), wr(10, 0x00),                       // page 2048 = address 16384 / 8
        wr(16, w0 & 0xFF), wr(17, w0 >> 8), wr(18, w1 & 0xFF), wr(19, w1 >> 8),
    };
    EXPECT_EQ(log_head(6), head);
    EXPECT_EQ(count(RegAccess::write, 11), 3u);  // pages 2048, 2049, 2050
    EXPECT_EQ(count(RegAccess::write, 10), 3u);
    // 3 page selects × 2 bytes = 6 writes, plus 20 words × 2 bytes = 40. Any extra access, such as
    // a repeated page select, breaks this count.
    EXPECT_EQ(log().size(), 6u + 40u);
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(model_.ramp_word(16384 + i), antares_ramp_word(static_cast<int32_t>(1000 + i), points[i])) << i;
    }
    // The remembered page is the last one selected: 16403 / 8 = 2050.
    EXPECT_EQ(model_.state().rampPage, 2050);
    const AntaresState s = antares_state_snapshot();
    EXPECT_EQ(s.rampPage, 2050);
    EXPECT_EQ(s.slots[1].start, 16384u);
    // end is start + count − 1 = 16384 + 20 − 1.
    EXPECT_EQ(s.slots[1].end, 16403u);
    EXPECT_EQ(s.slots[1].rate, 0x55);
    EXPECT_TRUE(s.slots[1].loaded);
    // The full last slot ends at the memory's last word.
    std::vector<uint16_t> full(16384, 0);
    // Slots are 16384 words apart, shown by slot 1 at 16384 and slot 2 at 32768. Slot 3 therefore
    // runs from 49152 to 65535, and its last page is 65535 / 8 = 8191.
    EXPECT_EQ(antaresRampLoad(3, 1.0, 16384, 1, full.data()), ANTARES_OK);
    EXPECT_EQ(antares_state_snapshot().slots[3].end, 65535u);
    EXPECT_EQ(model_.state().rampPage, 8191);
}

// The count must be between 1 and 16384, points must be non-null, and the slot must be between 0
// and 3. Both entry points refuse each bad shape. No register access happens, and slot 0 keeps its
// zero end and its unloaded state.
TEST_F(Board5, LoadsOfBadShapeAreRefusedWithoutTouchingTheSlot) {
    init();
    // The buffer holds one point more than a slot, so the 16385 row passes readable data and only
    // the count check can refuse it.
    std::vector<uint16_t> points(16385, 0);
    const struct {
        int32_t slot, count;
        const uint16_t* points;
        int32_t result;
    } cases[] = {
        {0, 16385, points.data(), ANTARES_RAMP_RANGE}, {0, 0, points.data(), ANTARES_RAMP_RANGE},
        {0, -1, points.data(), ANTARES_RAMP_RANGE},    {0, 4, nullptr, ANTARES_RAMP_RANGE},
        {4, 10, points.data(), ANTARES_BAD_SLOT},      {-1, 10, points.data(), ANTARES_BAD_SLOT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(antaresRampLoad(c.slot, 1.0, c.count, 0, c.points), c.result) << c.slot << "/" << c.count;
        // The entry point reports every refusal as ERR_RAMP_LOAD, whichever code the layer gives.
        EXPECT_EQ(antares_ramp_load(info_.get(), c.slot, 4095, 0, c.count, c.points), ERR_RAMP_LOAD);
    }
    // An empty log shows that the shape checks run before any page is selected.
    EXPECT_TRUE(log().empty());
    const AntaresState s = antares_state_snapshot();
    EXPECT_EQ(s.slots[0].end, 0u);
    EXPECT_FALSE(s.slots[0].loaded);
}

// Slot 2 is first loaded successfully. A reload is then made to fail on the third write to offset
// 17. The test checks that the partly written slot loses its loaded state and that a start is
// refused without any pulse.
TEST_F(Board5, AFailedWriteMidLoadLeavesTheSlotNotLoaded) {
    init();
    // The high voltage is turned on so that the start's only reason to refuse is the slot.
    ASSERT_EQ(antaresPztPower(1), ANTARES_OK);
    std::vector<uint16_t> points(30, 500);
    ASSERT_EQ(antaresRampLoad(2, 1.0, 30, 7, points.data()), ANTARES_OK);
    model_.fail_access(RegAccess::write, 17, 3, EIO);  // the high byte of the third word
    EXPECT_EQ(antares_ramp_load(info_.get(), 2, 4095, 7, 30, points.data()), ERR_RAMP_LOAD);
    EXPECT_FALSE(antares_state_snapshot().slots[2].loaded);
    EXPECT_EQ(antares_ramp_start(info_.get(), 2), ERR_INVALID_PARAM);
    // The access failure line from the load comes first, followed by the start's refusal line.
    EXPECT_EQ(messages_.text(), "rtio_in_out failed: win_err = 5\nantares_ramp_start: slot 2 not initialized\n");
    EXPECT_EQ(model_.state().rampStarts, 0);
}

// Slot 0's load selects page 0. Slot 1's load writes 0x08 to offset 11 and then fails on offset
// 10. Because the remembered page stays 0, the retry sends both page bytes again rather than
// assuming that the half-written page was selected.
TEST_F(Board5, AFailedPageWriteKeepsTheRememberedPage) {
    init();
    const uint16_t point = 0;
    ASSERT_EQ(antaresRampLoad(0, 1.0, 1, 0, &point), ANTARES_OK);
    model_.fail_access(RegAccess::write, 10, 1, EIO);  // the page's low byte
    EXPECT_EQ(antaresRampLoad(1, 1.0, 1, 0, &point), ANTARES_ACCESS_FAILED);
    EXPECT_EQ(antares_state_snapshot().rampPage, 0);
    model_.board()->clear_log();
    EXPECT_EQ(antaresRampLoad(1, 1.0, 1, 0, &point), ANTARES_OK);  // selected again, both bytes
    EXPECT_EQ(log_head(2), (std::vector<RegisterAccess>{wr(11, 0x08), wr(10, 0x00)}));
}

// Slot 2 holds the addresses 32768–32770. The start writes the start address to offsets 2/3, the
// end address to 6/7 and the rate 0x1234 to 8/9, each low byte first. It then pulses offset 1 with
// the ramp shadow 0x54 plus bit 0, which gives 0x55.
TEST_F(Board5, RampStartWritesTheSlotChecksTheFlagsAndPulses) {
    init();
    ASSERT_EQ(antaresPztPower(1), ANTARES_OK);  // the high voltage must be on
    std::vector<uint16_t> points = {0, 100, 15883};
    ASSERT_EQ(antaresRampLoad(2, 1.0, 3, 0x1234, points.data()), ANTARES_OK);
    model_.board()->clear_log();
    EXPECT_EQ(antares_ramp_start(info_.get(), 2), NO_ERROR);
    const std::vector<RegisterAccess> writes = {
        wr(2, 0x00), wr(3, 0x80), wr(6, 0x02), wr(7, 0x80), wr(8, 0x34), wr(9, 0x12),
    };
    const std::vector<RegisterAccess> all = log();
    // The log needs at least 19 accesses: six flag reads by the entry point, the six writes, six
    // flag reads by the start itself, and the pulse.
    ASSERT_GE(all.size(), 6u + 12u + 1u);
    // The entry point's flags (six reads), the start's addresses, the start's flags, the pulse.
    EXPECT_EQ(std::vector<RegisterAccess>(all.begin() + 6, all.begin() + 12), writes);
    EXPECT_EQ(all.back(), wr(1, 0x55));
    const kelm::sim::Board5State board = model_.state();
    EXPECT_EQ(board.rampStarts, 1);
    EXPECT_EQ(board.rampStart, 32768);
    EXPECT_EQ(board.rampEnd, 32770);
    EXPECT_EQ(board.rampRate, 0x1234);
    const AntaresState s = antares_state_snapshot();
    EXPECT_EQ(s.rampFlags, ANTARES_FLAG_RAMP_BUSY);
    // After the start, the remembered DAC code is marked unknown, because the ramp drives the DAC.
    EXPECT_FALSE(s.pztDacValid);
    EXPECT_EQ(s.rampShadow, 0x54);  // the pulse is not kept
    // The DAC now follows the ramp memory: the word at the current address.
    int32_t code = 0;
    EXPECT_EQ(antaresReadPztDac(&code), ANTARES_OK);
    EXPECT_EQ(code, 8191);  // 15883 scaled, the ramp's end
    int32_t idle = 0;
    EXPECT_EQ(antares_ramp_idle(&idle), NO_ERROR);
    EXPECT_EQ(idle, 1);
    // Powering off ramps from the ramp's last code: 16384 steps.
    const size_t before = model_.dac_writes().size();
    EXPECT_EQ(antaresPztPower(0), ANTARES_OK);
    // Since the DAC code is unknown, the power-off ramp begins from the code read back (8191, the
    // end of the ramp) rather than from a remembered code. It then walks down to rest.
    EXPECT_EQ(dac_writes_since(before).size(), 8191u + 8192u + 1u);
}

// The ramp is still running on the first query: busy reads 1 and the DAC shows the second point,
// 20. A second start is refused with ERR_RAMP_BUSY. By the next queries the ramp has ended, and
// the DAC shows the last point, 50, offset the same way.
TEST_F(Board5, ARunningRampAdvancesItsAddressAndReportsBusy) {
    init();
    ASSERT_EQ(antaresPztPower(1), ANTARES_OK);
    std::vector<uint16_t> points = {10, 20, 30, 40, 50};
    ASSERT_EQ(antaresRampLoad(0, 1.0, 5, 1, points.data()), ANTARES_OK);
    model_.set_ramp_duration(3);
    ASSERT_EQ(antaresRampStart(0), ANTARES_OK);
    int32_t busy = 0;
    int32_t code = 0;
    EXPECT_EQ(antaresReadRampBusy(&busy), ANTARES_OK);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(antaresReadPztDac(&code), ANTARES_OK);
    EXPECT_EQ(code, 20 - 7692);
    EXPECT_EQ(antares_ramp_start(info_.get(), 0), ERR_RAMP_BUSY);
    EXPECT_EQ(messages_.text(), "antares_ramp_start: ramp already in progress\n");
    EXPECT_EQ(antaresReadRampBusy(&busy), ANTARES_OK);
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(antaresReadPztDac(&code), ANTARES_OK);
    EXPECT_EQ(code, 50 - 7692);
}

// The entry point prints one line for each raised flag, always in this order: busy, stack, ground,
// high voltage off, controller supply, instrument supply. It maps busy alone to ERR_RAMP_BUSY and
// anything else to ERR_HW_FAIL. Among the layer starts made after busy is cleared, only the "busy
// only" row (power on, no stack fault) passes.
TEST_F(Board5, StartFlagsArePrintedInTheirOrderAndMapped) {
    const struct {
        const char* what;
        bool power, busy, stack, ground, ctrlr_bad, inst_bad;
        int32_t result;
        const char* lines;
    } cases[] = {
        {"busy only", true, true, false, false, false, false, ERR_RAMP_BUSY,
         "antares_ramp_start: ramp already in progress\n"},
        {"busy and stack fault", true, true, true, false, false, false, ERR_HW_FAIL,
         "antares_ramp_start: ramp already in progress\nantares_ramp_start: pzt stack fault\n"},
        {"high voltage off", false, false, false, false, false, false, ERR_HW_FAIL,
         "antares_ramp_start: ramp high voltage off\n"},
        {"every flag", false, true, true, true, true, true, ERR_HW_FAIL,
         "antares_ramp_start: ramp already in progress\nantares_ramp_start: pzt stack fault\n"
         "antares_ramp_start: pzt ground fault\nantares_ramp_start: ramp high voltage off\n"
         "antares_ramp_start: controller board power supply fault\n"
         "antares_ramp_start: instrument power supply fault\n"},
    };
    for (const auto& c : cases) {
        init();
        if (c.power) {
            ASSERT_EQ(antaresPztPower(1), ANTARES_OK);
        }
        const uint16_t point = 0;
        ASSERT_EQ(antaresRampLoad(0, 1.0, 1, 0, &point), ANTARES_OK);
        model_.set_pzt_faults(c.stack, c.ground, true);
        model_.set_supply(!c.ctrlr_bad, !c.inst_bad);
        // The busy state is cleared again before the layer call. That call's result therefore
        // depends only on the faults and the power left set.
        model_.set_ramp_busy(c.busy ? 6 : 0);
        messages_.clear();
        EXPECT_EQ(antares_ramp_start(info_.get(), 0), c.result) << c.what;
        EXPECT_EQ(messages_.text(), c.lines) << c.what;
        model_.set_ramp_busy(0);
        EXPECT_EQ(antaresRampStart(0), c.busy && !c.stack && c.power ? ANTARES_OK : ANTARES_FAULT_FLAG) << c.what;
        model_.set_pzt_faults(false, false);
        model_.set_supply(true, true);
    }
    // Only the "busy only" row reaches the pulse, so exactly one start is counted.
    EXPECT_EQ(model_.state().rampStarts, 1);
}

// The layer tells a slot out of range (BAD_SLOT) apart from a slot never loaded (SLOT_NOT_LOADED).
// The entry point turns both into ERR_INVALID_PARAM with a line naming the slot. Power is turned
// on first so that no flag stops the start instead.
TEST_F(Board5, RampStartRefusesBadAndUnloadedSlots) {
    init();
    const struct {
        int32_t slot, layer, entry;
        const char* line;
    } cases[] = {
        {4, ANTARES_BAD_SLOT, ERR_INVALID_PARAM, "antares_ramp_start: invalid slot 4\n"},
        {-1, ANTARES_BAD_SLOT, ERR_INVALID_PARAM, "antares_ramp_start: invalid slot -1\n"},
        {1, ANTARES_SLOT_NOT_LOADED, ERR_INVALID_PARAM, "antares_ramp_start: slot 1 not initialized\n"},
    };
    ASSERT_EQ(antaresPztPower(1), ANTARES_OK);
    for (const auto& c : cases) {
        messages_.clear();
        EXPECT_EQ(antaresRampStart(c.slot), c.layer);
        EXPECT_EQ(antares_ramp_start(info_.get(), c.slot), c.entry);
        EXPECT_EQ(messages_.text(), c.line);
    }
    EXPECT_EQ(model_.state().rampStarts, 0);
}

TEST_F(Board5, ShutdownForgetsTheLoadedSlots) {
    init();
    const uint16_t point = 0;
    ASSERT_EQ(antaresRampLoad(0, 1.0, 1, 0, &point), ANTARES_OK);
    EXPECT_EQ(antaresHwDone(), ANTARES_OK);
    EXPECT_EQ(antaresHwInit(), ANTARES_OK);
    // Shutdown followed by init forgets that slot 0 was loaded.
    EXPECT_EQ(antaresRampStart(0), ANTARES_SLOT_NOT_LOADED);
}

}  // namespace
}  // namespace board5_test
