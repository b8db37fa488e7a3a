// The compound node operations: light range, PIFOC offset with its wait,
// ND-wheel level and homing, ring/spot moves, ramp start, DMI reset and
// the zoom reads.
#include <gtest/gtest.h>

#include <vector>

#include "can/can_events.h"
#include "can/can_ndw_status.h"
#include "can/can_node_ops.h"
#include "can/can_pdo_cobids.h"
#include "errors/err_codes.h"
#include "platform/named_objects.h"
#include "ramps/ramp_set.h"
#include "support/test_support.h"
#include "tests/can/node_ops_fixture.h"
#include "util/app_hooks.h"
#include "util/upcalls.h"

namespace {

using testing_support::CaptureMessages;

class CanCompound : public CanNodeFixture {
protected:
    void TearDown() override { u_app_hooks_reset(); }
};

// Light-range test on the LED node 61: object 0x2002 takes the current limit and 0x2004 the
// forward voltage. The second argument picks which column of the channel's arrays is used, and -1
// picks none.
TEST_F(CanCompound, LightRangeUsesTheActiveSourceOrTheDefaults) {
    si_->llcChannel[0].avgCurLimit[1] = 700;
    si_->llcChannel[0].fwdVoltage[1] = 3300;
    EXPECT_EQ(can_set_llc_range(si_.get(), 1), NO_ERROR);
    EXPECT_EQ(sim_.value(61, 0x2002, 0), 700u);
    EXPECT_EQ(sim_.value(61, 0x2004, 0), 3300u);
    // No source is active here, so the expected 1000 and 4500 come from the defaults and not from
    // the channel arrays.
    EXPECT_EQ(can_set_llc_range(si_.get(), -1), NO_ERROR);
    EXPECT_EQ(sim_.value(61, 0x2002, 0), 1000u);
    EXPECT_EQ(sim_.value(61, 0x2004, 0), 4500u);
    // A zero limit is not written.
    si_->llcChannel[0].avgCurLimit[0] = 0;
    si_->llcChannel[0].fwdVoltage[0] = 2000;
    // Object 0x2002 still holds the 1000 left by the previous call because the zero limit is
    // skipped, while the 2000 voltage is written as usual.
    EXPECT_EQ(can_set_llc_range(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(sim_.value(61, 0x2002, 0), 1000u);
    EXPECT_EQ(sim_.value(61, 0x2004, 0), 2000u);
    // The capture must exist before the failing call, or the error line would not be collected.
    CaptureMessages messages;
    si_->llcChannel[0].avgCurLimit[0] = 1001;
    // 1001 is one above the largest limit accepted (1000), so the call fails and logs the range
    // error under its own name.
    EXPECT_EQ(can_set_llc_range(si_.get(), 0), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_NE(messages.text().find("can_set_llc_range failed: ERR_PARAM_OUT_OF_RANGE\n"), std::string::npos);
}

// The offset goes to node 127 object 0x2009:1, and with the wait flag set the call polls until the
// ramp reports idle.
TEST_F(CanCompound, PifocOffsetWaitsUntilTheRampIsIdle) {
    PifocInfo pifoc{};
    si_->pifocInfo = &pifoc;
    // The simulated bridge reports busy for the next three status reads.
    ASSERT_EQ(sim_.preset("node127.pifoc_busy_reads", "3"), true);
    EXPECT_EQ(can_write_pifoc_offset(si_.get(), 0x8000, true), NO_ERROR);
    EXPECT_EQ(sim_.value(127, 0x2009, 1), 0x8000u);
    // Three busy polls give 300 000 µs on the virtual clock, which matches 100 ms per poll that
    // finds the ramp busy.
    EXPECT_EQ(clock_.elapsed_us(), 300'000u);
    // The PIFOC run record gets a level time stamped when the write completes and a record is
    // attached.
    EXPECT_GT(pifoc.run.levelTime, 0.0);
    // Busy for longer than 20 polls.
    ASSERT_TRUE(sim_.preset("node127.pifoc_busy_reads", "25"));
    // Twenty-five busy reads outlast the poll limit, so the wait gives up with the ramp timeout
    // error.
    EXPECT_EQ(can_write_pifoc_offset(si_.get(), 1, true), ERR_RAMP_WAIT_TIMEOUT);
    // Without a PIFOC record the write still works.
    si_->pifocInfo = nullptr;
    // With no record attached and the wait flag false, the write completes normally.
    EXPECT_EQ(can_write_pifoc_offset(si_.get(), 2, false), NO_ERROR);
}

// The "stopped" event is opened by name, so the ND-wheel write and this test share the same event.
TEST_F(CanCompound, NdWheelLevelRearmsTheStoppedEvent) {
    // The event is created manual-reset, so it stays set until something clears it and the test
    // can check its state at any later point.
    plat::EventHandle stopped = plat::create_named_event(kCanNdwStoppedEventName, plat::Event::Reset::manual, true);
    ASSERT_TRUE(stopped);
    stopped->set();
    // A successful level write goes to node 64 object 0x2028 and clears the stopped event.
    EXPECT_EQ(can_write_ndw_llcLevel(si_.get(), 0x0100, false), NO_ERROR);
    EXPECT_EQ(sim_.value(64, 0x2028, 0), 0x0100u);
    EXPECT_FALSE(stopped->is_set());
    // Every later SDO write now aborts with this code until the abort is cleared.
    sim_.sdo_abort("CAN_SDOWrite", 0x06090011);
    EXPECT_EQ(can_write_ndw_llcLevel(si_.get(), 0x0200, true), ERR_CAN_SDO_NDW_ERROR);
    // After the failed write the event is set again, so it does not stay cleared.
    EXPECT_TRUE(stopped->is_set());
}

// Homing driven by status reads. Each case presets how many reads node 64 takes before the home
// search ends and whether the search reports failure; the limit in ms bounds the wait.
TEST_F(CanCompound, HomingByStatusReads) {
    struct Case {
        const char* name;
        const char* homeReads;
        const char* fails;
        int32_t limitMs;
        int32_t err;
        const char* message;
    };
    const Case cases[] = {
        {"success", "3", "0", 10000, NO_ERROR, ""},
        {"home search fails", "2", "1", 10000, ERR_CAN_NDW_HOME_ERROR, "can_home_ndw: llcHomeStatus=16\n"},
        {"search never ends in time", "200", "0", 1000, ERR_CAN_NDW_HOME_ERROR,
         "can_home_ndw: timeout waiting for home search, time=1000 ms\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureMessages messages;
        // Presets are applied afresh in each iteration, so one case's counts do not carry into the
        // next.
        ASSERT_TRUE(sim_.preset("node64.home_reads", c.homeReads));
        ASSERT_TRUE(sim_.preset("node64.home_fails", c.fails));
        EXPECT_EQ(can_home_ndw(si_.get(), true, c.limitMs), c.err);
        // Only the failure cases log. The timeout line quotes the limit passed in (1000 ms), and a
        // failed search quotes the status value the node returned.
        EXPECT_EQ(messages.text(), c.message);
        // Object 0x2020 holds 3 after every case, whatever the outcome.
        EXPECT_EQ(sim_.value(64, 0x2020, 0), 3u);
    }
}

// The home search ends after one read, but the move back to the start position needs 100 reads.
// The 2000 ms limit is reached first, and the log names that move as the step that timed out.
TEST_F(CanCompound, HomingMoveToTheStartTimesOut) {
    CaptureMessages messages;
    ASSERT_TRUE(sim_.preset("node64.home_reads", "1"));
    ASSERT_TRUE(sim_.preset("node64.move_reads", "100"));
    EXPECT_EQ(can_home_ndw(si_.get(), true, 2000), ERR_CAN_NDW_HOME_ERROR);
    EXPECT_EQ(messages.text(), "can_home_ndw: timeout waiting for move to initial position, time=2000 ms\n");
}

// The wheel's PDOs arrive while the homing waits: the idle hook plays the
// wheel, sending its status after the first and third pauses.
CanSim* g_sim = nullptr;
// Counts the idle-hook calls, so the test can check how many waits the PDO homing needed.
int g_idle_calls = 0;
void wheel_idle() {
    ++g_idle_calls;
    if (g_idle_calls == 1) g_sim->inject_pdos({make_pdo(0x2C0, {0x02})});  // home found, turning
    if (g_idle_calls == 3) g_sim->inject_pdos({make_pdo(0x2C0, {0x00})});  // stopped
    // Waiting for the simulator to go idle lets an injected PDO be handled before the hook returns
    // to the homing loop.
    g_sim->wait_idle();
}

// With the second argument false, homing follows the wheel's PDOs instead of polling status.
TEST_F(CanCompound, HomingByPdos) {
    si_->systemType = 23;
    // The events are registered for system type 23 before homing and unregistered with 0 at the
    // end, so no handler outlives the test.
    ASSERT_EQ(can_register_events(si_.get(), 1), NO_ERROR);
    // The plain function hook cannot capture the fixture, so it reaches the simulator through this
    // global.
    g_sim = &sim_;
    g_idle_calls = 0;
    // The idle hook sits in the third slot; the TearDown reset removes it again.
    u_app_hooks_set(AppHooks{nullptr, nullptr, wheel_idle});
    EXPECT_EQ(can_home_ndw(si_.get(), false, 10000), NO_ERROR);
    // Homing returns on the third call, when the stopped PDO arrives, so the hook runs exactly
    // three times.
    EXPECT_EQ(g_idle_calls, 3);
    // The last PDO (status 0) leaves the wheel recorded as not moving.
    EXPECT_EQ(can_ndw_moving(), 0);
    EXPECT_EQ(can_register_events(si_.get(), 0), NO_ERROR);
}

// Ring/spot moves on node 68. A move writes a signed current to 0x2034 and the raw target,
// position plus one, to 0x2047.
TEST_F(CanCompound, RingSpotMoves) {
    si_->ringSpot = 1;
    // At position 0 (raw 1) already: nothing is written.
    clear_log();
    EXPECT_EQ(can_set_ring_spot(si_.get(), 0, true), NO_ERROR);
    EXPECT_EQ(log_since().find("CAN_SDOWrite"), std::string::npos);

    // To position 1 with waiting; the keys are locked and restored.
    sim_.set_value(68, 0x2044, 8, 0x03, 1);
    ASSERT_TRUE(sim_.preset("node68.move_reads", "4"));
    EXPECT_EQ(can_set_ring_spot(si_.get(), 1, true), NO_ERROR);
    // A 16-bit value of -800 is stored as 65536 - 800 = 64736 = 0xFCE0.
    EXPECT_EQ(sim_.value(68, 0x2034, 0), 0xFCE0u);  // −800
    // Position 1 is written as raw 2.
    EXPECT_EQ(sim_.value(68, 0x2047, 0), 2u);
    EXPECT_EQ(sim_.value(68, 0x2044, 8), 0x03u);
    // During the move the keypress mode is switched to 1 (the lock), then the original 0x03 is
    // written back.
    EXPECT_NE(log_since().find("CAN_SDOWrite(68, 0x2044, 8, 1, 0x1)"), std::string::npos);
    // Four move-status reads at 250 ms each add up to one second of virtual time.
    EXPECT_EQ(clock_.elapsed_us(), 4 * 250'000u);

    // Back without waiting: no status polls.
    clear_log();
    EXPECT_EQ(can_set_ring_spot(si_.get(), 0, false), NO_ERROR);
    // 0x2021 appears only in status polls, so its absence shows no poll was made.
    EXPECT_EQ(log_since().find("0x2021"), std::string::npos);
    // Moving toward position 0 drives the motor with +800 instead of -800.
    EXPECT_EQ(sim_.value(68, 0x2034, 0), 800u);

    // A motor that never stops.
    ASSERT_TRUE(sim_.preset("node68.move_reads", "1000"));
    // The raw position is set back to 1, so a move to position 1 is needed again.
    sim_.set_value(68, 0x2047, 0, 1, 1);
    EXPECT_EQ(can_set_ring_spot(si_.get(), 1, true), ERR_RS_TIMEOUT);
    // The keypress mode is restored even when the move times out.
    EXPECT_EQ(sim_.value(68, 0x2044, 8), 0x03u);

    EXPECT_EQ(can_set_ring_spot(nullptr, 0, false), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(can_set_ring_spot(si_.get(), 2, false), ERR_INVALID_PARAM);
    // With ring/spot off the call returns success without any SDO traffic, even for a move that
    // would otherwise be made.
    si_->ringSpot = 0;
    clear_log();
    EXPECT_EQ(can_set_ring_spot(si_.get(), 1, true), NO_ERROR);
    EXPECT_EQ(log_since(), "");
}

// Ramp-start fixture with two ramps, held in instrument slots 2 and 1. The ramp set points into
// this fixture's own array.
class CanRampStart : public CanCompound {
protected:
    void SetUp() override {
        CanCompound::SetUp();
        ramps_[0].instrSlot = 2;
        ramps_[1].instrSlot = 1;
        si_->ramps.set = ramps_;
        si_->ramps.count = 2;
        // The virtual clock starts 5 s in, so start times taken in these tests are not zero.
        clock_.advance_us(5'000'000);
    }
    // The pointer into ramps_ and the verifier are cleared before the members go away, so no later
    // code sees them.
    void TearDown() override {
        si_->ramps.set = nullptr;
        upcall_install_verify_pi_ramp(nullptr);
        CanCompound::TearDown();
    }
    rr_ramp_t ramps_[2]{};
};

TEST_F(CanRampStart, BridgeAndPztGenerators) {
    si_->systemType = 22;  // bridge ramps
    // Status object 0x2005:1 reads 1 from here on.
    sim_.set_value(127, 0x2005, 1, 1, 1);
    EXPECT_EQ(can_start_ramp(si_.get(), 0), NO_ERROR);
    // Starting ramp 0 writes its instrument slot, 2, to the bridge's 0x2001.
    EXPECT_EQ(sim_.value(127, 0x2001, 0), 2u);
    EXPECT_EQ(ramps_[0].lastStartTime, 1'300'000'005);
    // Still busy from that start.
    CaptureMessages messages;
    // With the status still 1, a second start is refused as busy, and the status value is quoted
    // in the log.
    EXPECT_EQ(can_start_ramp(si_.get(), 0), ERR_RAMP_BUSY);
    EXPECT_EQ(messages.text(), "can_start_ramp/pztramp: cannot start ramp, status = 1\n");

    si_->systemType = 29;  // PZT ramps
    // Under PZT ramps, slot 1 counts as empty until PZT data has been written for it.
    EXPECT_EQ(can_start_ramp(si_.get(), 1), ERR_INVALID_RAMP_INDEX);  // slot 1 holds nothing
    const uint16_t points[2] = {1, 2};
    ASSERT_EQ(can_write_pztramp_data(si_.get(), 1, points, 2), NO_ERROR);
    EXPECT_EQ(can_start_ramp(si_.get(), 1), NO_ERROR);
    // Once data is loaded, the start goes to the PZT node 62 with slot 1.
    EXPECT_EQ(sim_.value(62, 0x2001, 0), 1u);

    si_->systemType = 30;
    // System type 30 is refused with the internal error.
    EXPECT_EQ(can_start_ramp(si_.get(), 1), ERR_INTERNAL_TQ);
    si_->ramps.set = nullptr;
    // Without a ramp set the start fails before any slot is looked at.
    EXPECT_EQ(can_start_ramp(si_.get(), 0), ERR_NO_RAMP_INFO);
}

// A verifier that refuses every ramp, so the test can see how the start handles a refusal.
int32_t refuse_ramp(SystemInfo*, int32_t) { return ERR_INVALID_RAMP_INDEX; }

// Starting a ramp on a PI scanner of type 2. The slot goes to 0x2041:1, and the firmware version
// decides whether the installed verifier is consulted first.
TEST_F(CanRampStart, PiVerificationFailureMarksTheBridge) {
    si_->systemType = 22;
    PifocInfo pifoc{};
    pifoc.type = 2;
    si_->pifocInfo = &pifoc;
    ramps_[0].instrSlot = 5;
    upcall_install_verify_pi_ramp(refuse_ramp);
    // Firmware 1.12 does not verify.
    EXPECT_EQ(can_start_ramp(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(sim_.value(127, 0x2041, 1), 5u);
    // Firmware 7.3 verifies a ramp never started.
    info_.firmwareMajor = 7;
    info_.firmwareMinor = 3;
    ramps_[0].lastStartTime = 0;
    // The bridge config object is reset to 0x0100 before each refused start, so the bits added by
    // the refusal can be seen.
    sim_.set_value(127, 0x2010, 2, 0x0100, 2);
    EXPECT_EQ(can_start_ramp(si_.get(), 0), ERR_INVALID_RAMP_INDEX);
    // The refusal adds 0x2000 to the config: 0x0100 becomes 0x2100.
    EXPECT_EQ(sim_.value(127, 0x2010, 2), 0x2100u);
    // Without a verifier the ramp is not passed unchecked.
    upcall_install_verify_pi_ramp(nullptr);
    sim_.set_value(127, 0x2010, 2, 0x0100, 2);
    CaptureMessages messages;
    // With no verifier installed, the start fails as not implemented and the ramp's start time
    // stays 0.
    EXPECT_EQ(can_start_ramp(si_.get(), 0), ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(messages.text(), "upcall_verify_pi_ramp: not installed\n");
    EXPECT_EQ(ramps_[0].lastStartTime, 0);
    si_->pifocInfo = nullptr;
}

// The reset writes 0x8000 to node 48 object 0x2100, then polls readiness every 50 ms. Three
// not-ready reads plus the ready one give 4 × 50 000 µs.
TEST_F(CanCompound, DmiResetWaitsForReady) {
    ASSERT_TRUE(sim_.preset("node48.reset_reads", "3"));
    EXPECT_EQ(can_dmi_reset(si_.get()), NO_ERROR);
    EXPECT_EQ(sim_.value(48, 0x2100, 0), 0x8000u);
    EXPECT_EQ(clock_.elapsed_us(), 4 * 50'000u);
    CaptureMessages messages;
    ASSERT_TRUE(sim_.preset("node48.reset_reads", "50"));
    EXPECT_EQ(can_dmi_reset(si_.get()), ERR_HW_FAIL);
    // With 50 not-ready reads the loop stops after 11 iterations and reports a hardware failure.
    EXPECT_NE(messages.text().find(" can_dmi_reset: not ready after 11 iterations\n"), std::string::npos);
}

// Each capture value is four bytes, most significant first: 00 00 01 02 gives 0x102, and FF FF FF
// FE gives -2 as a signed 32-bit value.
TEST_F(CanCompound, DmiCaptureBufferValuesAreBigEndian) {
    sim_.set_object(48, 0x2002, 4, {0x00, 0x00, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFE});
    int32_t values[2] = {};
    EXPECT_EQ(can_dmi_read_capture_buffer_array(si_.get(), values, 2), NO_ERROR);
    EXPECT_EQ(values[0], 0x102);
    EXPECT_EQ(values[1], -2);
}

// Zoom reads from node 63 object 0x2012. The raw code is translated by product: for the D7 the raw
// 1 reads as 6, while for the D5 the raw 9 passes through as 9.
TEST_F(CanCompound, ZoomReadsByKindAndProduct) {
    si_->zoom = 1;
    info_.brushMotorProductId = CAN_BRMOTOR_PRODUCT_D7;
    // The tracked last position is cleared first, so the 6 checked below comes from this read.
    can_reset_zoom_tracking();
    sim_.set_value(63, 0x2012, 0, 1, 1);
    int32_t pos = -1;
    EXPECT_EQ(can_read_zoom(si_.get(), &pos), NO_ERROR);
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(can_last_zoom_position(), 6);
    sim_.set_value(63, 0x2012, 0, 8, 1);
    EXPECT_EQ(can_read_zoom(si_.get(), &pos), ERR_PARAM_OUT_OF_RANGE);
    // A code outside the D7 table fails with a range error and leaves the position at 0.
    EXPECT_EQ(pos, 0);
    // Reading all zoom codes is refused for the D7.
    EXPECT_EQ(can_read_all_zoom(si_.get()), ERR_INVALID_PARAM);

    info_.brushMotorProductId = CAN_BRMOTOR_PRODUCT_D5;
    sim_.set_value(63, 0x2012, 0, 15, 1);
    EXPECT_EQ(can_read_zoom(si_.get(), &pos), NO_ERROR);
    // On the D5 the raw 15 reads as -2.
    EXPECT_EQ(pos, -2);
    sim_.set_value(63, 0x2012, 0, 9, 1);
    EXPECT_EQ(can_read_zoom(si_.get(), &pos), NO_ERROR);
    EXPECT_EQ(pos, 9);

    // Seven positions configured: six codes read, the seventh keeps -2.
    sim_.set_object(63, 0x2015, 0, {3, 15, 5, 6, 7, 8});
    // The count of configured positions is read from 0x2020:1. Here it is 7, but only six codes
    // are stored in 0x2015; the raw 15 in the list becomes -2 as in the single read.
    sim_.set_value(63, 0x2020, 1, 0x0007, 2);
    // The 99 must be overwritten, which shows the seventh slot is filled with -2 and not left
    // alone.
    info_.zoomCodes[6] = 99;
    EXPECT_EQ(can_read_all_zoom(si_.get()), NO_ERROR);
    EXPECT_EQ(std::vector<int32_t>(info_.zoomCodes, info_.zoomCodes + 7),
              (std::vector<int32_t>{3, -2, 5, 6, 7, 8, -2}));

    si_->zoom = 0;
    EXPECT_EQ(can_read_zoom(si_.get(), &pos), ERR_ZOOM_NOT_AVAILABLE);
    // A turret setting of 0 refuses the turret read before any transfer.
    si_->turret = 0;
    uint8_t t = 0;
    EXPECT_EQ(can_read_turret(si_.get(), &t), ERR_MOTORIZED_OR_ENCODED_TURRET_NOT_AVAILABLE);
}

}  // namespace
