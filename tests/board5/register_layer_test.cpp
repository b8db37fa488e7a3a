// The board-5 register layer on the simulated board: the start state, the
// shutdown, the control shadows, the zoom drive under the virtual clock and
// the PZT power with its DAC ramps.
#include <functional>

#include "board5_fixture.h"

namespace board5_test {
namespace {

// init() is not called here, because the test makes the init itself and checks every access it
// causes.
TEST_F(Board5, InitialisationWritesTheStartStateOnly) {
    EXPECT_EQ(antaresHwInit(), ANTARES_OK);
    const std::vector<RegisterAccess> expected = {
        wr(0, 0x00), wr(1, 0x00),                // both control registers cleared
        wr(1, 0x08), wr(1, 0x20), wr(0, 0x08),   // stack, ground and over-current clears
        wr(14, 0x00), wr(15, 0xE0),              // PZT DAC 0xE000
        wr(12, 0x00), wr(13, 0x00),              // light output 0
    };
    EXPECT_EQ(log(), expected);
    const AntaresState s = antares_state_snapshot();
    EXPECT_TRUE(s.initialised);
    EXPECT_EQ(s.motorShadow, 0x08);  // the over-current clear stays in the shadow
    EXPECT_EQ(s.rampShadow, 0x00);   // pulses never do
    EXPECT_EQ(static_cast<uint16_t>(s.pztDac), 0xE000);
    EXPECT_TRUE(s.pztDacValid);
    EXPECT_EQ(s.light, 0);
    // The zoom position is never read during init, so the state stays unknown.
    EXPECT_EQ(s.zoomState, ANTARES_ZOOM_UNKNOWN);
    EXPECT_EQ(model_.state().dac, 0xE000);
    EXPECT_TRUE(model_.board()->is_open());
}

// Init left the ramp shadow at zero. Turning bits 2, 4 and 6 off one at a time therefore writes
// 0x00 each time.
TEST_F(Board5, ShutdownPowersOffClearsTheLightAndClosesTheBoard) {
    init();
    EXPECT_EQ(antaresHwDone(), ANTARES_OK);
    const std::vector<RegisterAccess> expected = {
        wr(14, 0x00), wr(15, 0x20),              // the DAC already rests at code -8192: one write
        wr(1, 0x00), wr(1, 0x00), wr(1, 0x00),   // bits 2, 4, then 6 off
        wr(12, 0x00), wr(13, 0x00),              // light output 0
    };
    EXPECT_EQ(log(), expected);
    EXPECT_FALSE(model_.board()->is_open());
    const AntaresState s = antares_state_snapshot();
    EXPECT_FALSE(s.initialised);
    EXPECT_EQ(s.handle, -1);
    EXPECT_EQ(s.zoomState, ANTARES_ZOOM_UNKNOWN);
    EXPECT_EQ(antaresHwDone(), ANTARES_OK);  // not initialised: nothing to do
    // The log is unchanged, which shows that the second shutdown touched no register.
    EXPECT_EQ(log().size(), expected.size());
    EXPECT_EQ(antaresHwInit(), ANTARES_OK);  // the board opens again
}

// The steps run in sequence on one init, so each shadow follows from the one before. For example,
// 0x08 & ~0x03 | 0x02 = 0x0A, and the shutter adds 0x10 to give 0x1A. On offset 1 the pulse bits
// 0x01, 0x08 and 0x20 are written but never kept: 0xBD without them is 0x94.
TEST_F(Board5, ControlCallsKeepTheirShadows) {
    init();
    const struct {
        const char* what;
        std::function<int32_t()> call;
        uint32_t offset;
        uint8_t written, motor, ramp;
    } steps[] = {
        {"zoom drive bits", [] { return antaresMotorControl(0x03, 0x02); }, 0, 0x0A, 0x0A, 0x00},
        {"shutter open", [] { return antaresShutter(1); }, 0, 0x1A, 0x1A, 0x00},
        {"over-current clear, bit kept", [] { return antaresZoomClearOC(); }, 0, 0x1A, 0x1A, 0x00},
        {"motor control cleared", [] { return antaresMotorControl(0xFF, 0); }, 0, 0x00, 0x00, 0x00},
        {"over-current clear again", [] { return antaresZoomClearOC(); }, 0, 0x08, 0x08, 0x00},
        {"shutter 2 counts as closed", [] { return antaresShutter(2); }, 0, 0x08, 0x08, 0x00},
        {"zoom stop", [] { return antaresZoomStop(); }, 0, 0x08, 0x08, 0x00},
        {"high voltage on", [] { return antaresRampControl(0x40, 0x40); }, 1, 0x40, 0x08, 0x40},
        {"stack clear pulse", [] { return antaresClearStackFault(); }, 1, 0x48, 0x08, 0x40},
        {"ground clear pulse", [] { return antaresClearGroundFault(); }, 1, 0x60, 0x08, 0x40},
        {"start pulse", [] { return antaresRampControl(0x01, 0x01); }, 1, 0x41, 0x08, 0x40},
        {"all bits, pulses dropped", [] { return antaresRampControl(0xFF, 0xBD); }, 1, 0xBD, 0x08, 0x94},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.call(), ANTARES_OK) << step.what;
        ASSERT_FALSE(log().empty());
        EXPECT_EQ(log().back(), wr(step.offset, step.written)) << step.what;
        const AntaresState s = antares_state_snapshot();
        EXPECT_EQ(s.motorShadow, step.motor) << step.what;
        EXPECT_EQ(s.rampShadow, step.ramp) << step.what;
    }
    EXPECT_EQ(antares_state_snapshot().zoomState, 3);
}

// Each listed call must return NOT_INIT before any init and make no register access.
TEST_F(Board5, EveryOperationButFourAnswersNotInitialisedWithoutTouchingTheBoard) {
    int32_t v = 0;
    uint16_t flags = 0;
    const uint16_t points[1] = {0};
    const std::function<int32_t()> calls[] = {
        [] { return antaresClearStackFault(); },   [] { return antaresClearGroundFault(); },
        [] { return antaresZoomClearOC(); },       [] { return antaresZoomCtrl(1); },
        [] { return antaresZoomStop(); },          [&] { return antaresReadZoomPos0(&v); },
        [&] { return antaresReadZoomPos1(&v); },   [&] { return antaresReadZoomOC(&v); },
        [] { return antaresShutter(1); },          [&] { return antaresReadCtrlrFault(&v); },
        [&] { return antaresReadInstFault(&v); },  [&] { return antaresReadBoardType(&v); },
        [&] { return antaresReadBoardVersions(&v, &v); }, [&] { return antaresReadRampBusy(&v); },
        [&] { return antaresReadStackFault(&v); }, [&] { return antaresReadGroundFault(&v); },
        [&] { return antaresReadHvOn(&v); },       [&] { return antaresReadRampFlags(&flags); },
        [] { return antaresWritePztDac(0); },      [&] { return antaresReadPztDac(&v); },
        [] { return antaresRampPztDac(0); },       [] { return antaresPztPower(1); },
        [] { return antaresWriteLLC(1); },         [&] { return antaresReadLLC(&v); },
        [&] { return antaresRampLoad(0, 1.0, 1, 0, points); }, [] { return antaresRampStart(0); },
        [&] { return antaresReadStatusSwitch(&v); }, [&] { return antaresReadBoardSwitch(1, &v); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), ANTARES_NOT_INIT) << "call " << i;
    // The two control writes skip the check and fail on the closed board.
    EXPECT_EQ(antaresMotorControl(0x10, 0x10), ANTARES_ACCESS_FAILED);
    EXPECT_EQ(antaresRampControl(0x40, 0x40), ANTARES_ACCESS_FAILED);
    EXPECT_TRUE(log().empty());
    // The shadow takes the new bit even though the write to the closed board fails.
    EXPECT_EQ(antares_state_snapshot().motorShadow, 0x10);
}

// Each status read is checked against the faults, supply and identity set in the model. The
// identity 0xA3 splits into nibbles: the low nibble gives the first version, 3, and the high
// nibble 0xA gives the second, 10. The high voltage reads 0 because power was never turned on.
TEST_F(Board5, StatusReadsTakeTheirBits) {
    init();
    model_.set_supply(false, true);
    model_.set_pzt_faults(true, false);
    model_.set_identity(5, 0xA3);
    int32_t v = -1;
    int32_t w = -1;
    EXPECT_EQ(antaresReadCtrlrFault(&v), ANTARES_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(antaresReadInstFault(&v), ANTARES_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(antaresReadStackFault(&v), ANTARES_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(antaresReadGroundFault(&v), ANTARES_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(antaresReadHvOn(&v), ANTARES_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(antaresReadBoardType(&v), ANTARES_OK);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(antaresReadBoardVersions(&v, &w), ANTARES_OK);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(w, 10);
    uint16_t flags = 0;
    EXPECT_EQ(antaresReadRampFlags(&flags), ANTARES_OK);
    EXPECT_EQ(flags, ANTARES_FLAG_STACK_FAULT | ANTARES_FLAG_HV_OFF | ANTARES_FLAG_CTRLR_SUPPLY);
    // Four reads of status B, then two of status A, in the flags' order.
    const std::vector<uint32_t> offsets = {1, 1, 1, 1, 0, 0};
    std::vector<uint32_t> read;
    // Only the last six offsets are compared, after the log is reduced to offsets.
    for (const RegisterAccess& a : log()) read.push_back(a.offset);
    EXPECT_EQ(std::vector<uint32_t>(read.end() - 6, read.end()), offsets);
}

// --- Zoom drive ---

TEST_F(Board5, ZoomDriveArrivesAndLeavesTheDriveBitsSet) {
    // With a travel of 2 the switch closes at the third read. That read follows two pauses of 250
    // ms each. A second call for the same position finds the zoom state already 1 and touches
    // nothing.
    init();
    model_.set_zoom_travel(2);
    EXPECT_EQ(antaresZoomCtrl(1), ANTARES_OK);
    EXPECT_EQ(count(RegAccess::read, 0), 3u);
    EXPECT_EQ(clock_.elapsed_us(), 500'000u);  // two pauses before the third read
    EXPECT_EQ(model_.state().zoomPosition, 1);
    EXPECT_EQ(model_.state().control0 & 0x03, 0x02);
    EXPECT_EQ(antares_state_snapshot().zoomState, 1);
    model_.board()->clear_log();
    EXPECT_EQ(antaresZoomCtrl(1), ANTARES_OK);  // there already: no access
    EXPECT_TRUE(log().empty());
}

TEST_F(Board5, ZoomDriveToPositionZeroRightAfterInitialisationMoves) {
    // The model starts at position 1. Because init leaves the zoom state unknown, a drive to 0 is
    // not skipped.
    model_.set_zoom_position(1);
    init();
    EXPECT_EQ(antaresZoomCtrl(0), ANTARES_OK);
    EXPECT_EQ(log().front(), wr(0, 0x09));  // over-current clear kept, drive toward position 0
    EXPECT_EQ(model_.state().zoomPosition, 0);
    EXPECT_EQ(antares_state_snapshot().zoomState, 0);
}

// The over-current trips at the second read. The drive stops polling and returns ZOOM_OVERCURRENT,
// but the drive bits are left set.
TEST_F(Board5, ZoomDriveTripsOnOverCurrent) {
    init();
    model_.set_zoom_position(0);
    model_.set_zoom_travel(5);
    model_.trip_over_current_at(2);
    EXPECT_EQ(antaresZoomCtrl(1), ANTARES_ZOOM_OVERCURRENT);
    EXPECT_EQ(count(RegAccess::read, 0), 2u);
    EXPECT_EQ(antares_state_snapshot().zoomState, 5);
    EXPECT_EQ(model_.state().control0 & 0x03, 0x02);  // the drive stays on
    // The latch clears on every write with bit 3; the shadow keeps the bit.
    EXPECT_EQ(antaresZoomClearOC(), ANTARES_OK);
    EXPECT_FALSE(model_.state().overCurrent);
    int32_t oc = -1;
    EXPECT_EQ(antaresReadZoomOC(&oc), ANTARES_OK);
    EXPECT_EQ(oc, 0);
}

// Polls are 250 ms apart, with at most 20 reads. A travel of 19 closes at read 20 after 19 pauses
// (4.75 s). A travel of 20 would need read 21, so it times out after 20 pauses (5 s). On a
// time-out the drive bits are cleared and the over-current bit is kept.
TEST_F(Board5, ZoomDriveTimesOutAfterTwentyPollsAndFiveSeconds) {
    const struct {
        int32_t travel;
        int32_t result;
        size_t reads;
        uint64_t elapsed_us;
    } cases[] = {
        {19, ANTARES_OK, 20, 4'750'000},             // the switch closes at the last poll
        {20, ANTARES_ZOOM_TIMEOUT, 20, 5'000'000},   // one read too late
        {-1, ANTARES_ZOOM_TIMEOUT, 20, 5'000'000},   // never
    };
    for (const auto& c : cases) {
        model_.set_zoom_position(0);
        init();
        model_.set_zoom_travel(c.travel);
        const uint64_t start = clock_.elapsed_us();
        EXPECT_EQ(antaresZoomCtrl(1), c.result) << c.travel;
        EXPECT_EQ(count(RegAccess::read, 0), c.reads) << c.travel;
        EXPECT_EQ(clock_.elapsed_us() - start, c.elapsed_us) << c.travel;
        if (c.result == ANTARES_ZOOM_TIMEOUT) {
            EXPECT_EQ(log().back(), wr(0, 0x08)) << "the time-out stops the drive";
            EXPECT_EQ(antares_state_snapshot().zoomState, 4);
        }
    }
}

// --- PZT power and the DAC ramps ---

std::vector<uint16_t> codes_from(uint16_t first, uint16_t last) {
    // Returns every code from first to last inclusive, stepping by one toward last. The counter is
    // 32-bit so it cannot wrap, and first == last gives a single code.
    std::vector<uint16_t> v;
    for (int32_t c = first;; c += first <= last ? 1 : -1) {
        v.push_back(static_cast<uint16_t>(c));
        if (c == last) break;
    }
    return v;
}

// Power on sends the stack pulse, the ground pulse and the high-voltage write, then ramps the DAC
// 8192→8692, then adds bits 2 and 4. Power off ramps back from the remembered code over the same
// 501 codes, then clears bit 4, bit 2 and bit 6 in that order.
TEST_F(Board5, PowerOnAndOffRampTheDacDirectlyBetweenTheCodes) {
    init();
    const size_t before = model_.dac_writes().size();
    EXPECT_EQ(antaresPztPower(1), ANTARES_OK);
    EXPECT_EQ(dac_writes_since(before), codes_from(8192, 8692));  // 501 writes
    const std::vector<RegisterAccess> head = {wr(1, 0x08), wr(1, 0x20), wr(1, 0x40)};
    EXPECT_EQ(log_head(3), head);
    const std::vector<RegisterAccess> tail = {wr(1, 0x44), wr(1, 0x54)};
    EXPECT_EQ(log_tail(2), tail);
    EXPECT_EQ(antares_state_snapshot().rampShadow, 0x54);
    int32_t code = 0;
    EXPECT_EQ(antaresReadPztDac(&code), ANTARES_OK);
    EXPECT_EQ(code, ANTARES_DAC_CODE_ZERO);  // 8692 read back

    model_.board()->clear_log();
    const size_t on = model_.dac_writes().size();
    EXPECT_EQ(antaresPztPower(0), ANTARES_OK);
    EXPECT_EQ(dac_writes_since(on), codes_from(8692, 8192));  // 501 steps back, not 16885
    const std::vector<RegisterAccess> off = {wr(1, 0x50), wr(1, 0x40), wr(1, 0x00)};
    EXPECT_EQ(log_tail(3), off);
    EXPECT_EQ(model_.state().control1, 0x00);
}

// Index 1 skips init's single DAC write. Each ramp rewrites its starting code: −8192→−8190 writes
// three codes (indices 1–3), and the way back writes three more (4–6). In raw form the codes from
// −8192 run 8192 up to 16383 and then continue 0, 1.
TEST_F(Board5, DacRampsRunEitherWayThroughTheSignChange) {
    init();
    EXPECT_EQ(antaresRampPztDac(-8190), ANTARES_OK);
    EXPECT_EQ(dac_writes_since(1), codes_from(8192, 8194));
    EXPECT_EQ(antaresRampPztDac(-8192), ANTARES_OK);
    EXPECT_EQ(dac_writes_since(4), codes_from(8194, 8192));
    EXPECT_EQ(antaresRampPztDac(1), ANTARES_OK);  // 8194 steps, through the sign change
    std::vector<uint16_t> up = codes_from(8192, 16383);
    up.push_back(0);
    up.push_back(1);
    EXPECT_EQ(dac_writes_since(7), up);
}

}  // namespace
}  // namespace board5_test
