// Every firmware and configuration gate of the node operations, on both
// sides.
#include <gtest/gtest.h>

#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "support/test_support.h"
#include "tests/can/node_ops_fixture.h"

namespace {

using testing_support::CaptureMessages;

// Base for the gate tests. firmware() changes only the version in the fixture's CanInfo; the
// simulated bridge keeps its own version unless it is rebuilt.
class CanGates : public CanNodeFixture {
protected:
    void firmware(uint8_t major, uint8_t minor) {
        info_.firmwareMajor = major;
        info_.firmwareMinor = minor;
    }
};

TEST_F(CanGates, FrameGrabberTriggerWidthFollowsTheBridgeFirmware) {
    struct Case {
        uint8_t major, minor;
        std::vector<uint8_t> written;
    };
    // Firmware 1.12 and later writes the full 16-bit width (0x1234 as 34 12); older firmware
    // writes only the low byte.
    const Case cases[] = {{1, 12, {0x34, 0x12}}, {2, 0, {0x34, 0x12}}, {1, 11, {0x34}}, {0, 5, {0x34}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
        firmware(c.major, c.minor);
        // The simulated bridge checks the width against its own firmware.
        sim_.reset();
        sim_.add_bridge(kIp, {0, 0x50, 0xC2, 1, 2, 3}, c.major, c.minor);
        sim_.add_model(127, "bridge");
        connect();
        EXPECT_EQ(can_write_fg_trigger(si_.get(), 0x1234), NO_ERROR);
        EXPECT_EQ(sim_.object(127, 0x2010, 5), c.written);
    }
}

// Operations that change course for a PI scanner. Type 1 and type 2 take different ramp-number
// ranges and paths, and with no scanner attached the PI-only calls refuse.
TEST_F(CanGates, PiScannerDiversionsAndStatusObject) {
    PifocInfo pifoc{};
    pifoc.type = 1;
    si_->pifocInfo = &pifoc;
    uint8_t v = 0;
    clear_log();
    // The ramp valid byte is not read for a PI scanner.
    EXPECT_EQ(can_read_ramp_valid(si_.get(), 0, &v), NO_ERROR);
    // For a PI scanner the valid flag is reported as 1 without any transfer.
    EXPECT_EQ(v, 1);
    EXPECT_EQ(log_since(), "");
    // Older firmware: status in 0x2041:11; 6.6 and later: 0x2040:0.
    sim_.set_value(127, 0x2041, 11, 7, 2);
    firmware(6, 5);
    EXPECT_EQ(can_read_ramp_status(si_.get(), &v), NO_ERROR);
    // Before 6.6 the status comes from 0x2041:11; the preset 7 is reported as 3.
    EXPECT_EQ(v, 3);
    firmware(6, 6);
    EXPECT_EQ(can_read_ramp_status(si_.get(), &v), NO_ERROR);
    EXPECT_EQ(v, 0);
    // From 6.6 the status is read from 0x2040:0 with a 2-byte transfer.
    EXPECT_NE(log_since().find("CAN_SDORead(127, 0x2040, 0, 2)"), std::string::npos);
    // Ramp numbers by kind.
    EXPECT_EQ(can_write_ramp_select(si_.get(), 15), NO_ERROR);
    EXPECT_EQ(can_write_ramp_select(si_.get(), 16), ERR_PARAM_OUT_OF_RANGE);
    pifoc.type = 2;
    EXPECT_EQ(can_write_ramp_select(si_.get(), 100), NO_ERROR);
    EXPECT_EQ(can_write_ramp_select(si_.get(), 0), ERR_PARAM_OUT_OF_RANGE);
    // Start and PIFOC offset.
    EXPECT_EQ(can_ramp_start(si_.get()), NO_ERROR);
    // Under type 2 the ramp start writes 1 to 0x2041:6.
    EXPECT_EQ(sim_.value(127, 0x2041, 6), 1u);
    clear_log();
    EXPECT_EQ(can_write_pifoc_offset(si_.get(), 5, true), NO_ERROR);
    // Under type 2 the offset write makes no transfer at all.
    EXPECT_EQ(log_since(), "");
    // DDL tables only on the first kind.
    uint16_t tables = 0;
    // Loading DDL tables is refused for type 2.
    EXPECT_EQ(can_pi_load_ddl_tables(si_.get(), &tables), ERR_INVALID_PARAM);
    pifoc.type = 1;
    ASSERT_TRUE(sim_.preset("node127.ddl_tables", "12"));
    EXPECT_EQ(can_pi_load_ddl_tables(si_.get(), &tables), NO_ERROR);
    EXPECT_EQ(tables, 12);
    // Loading the tables takes 2 s of virtual time before the count is returned.
    EXPECT_EQ(clock_.elapsed_us(), 2'000'000u);
    // Without a scanner the PI operations refuse.
    si_->pifocInfo = nullptr;
    float a = 0;
    EXPECT_EQ(can_read_pi_ramp_amplitude(si_.get(), &a), ERR_INVALID_PARAM);
    EXPECT_EQ(can_write_pi_ramp_select(si_.get(), 1), ERR_INVALID_PARAM);
}

// Alignment diode control follows the bridge firmware. Version 0.0 sends nothing, below 10.9 bit 0
// of digital output 0x6200:1 is used, and 10.9 or later uses objects 0x6240:1 and 0x6220:1.
TEST_F(CanGates, AlignmentDiodeByFirmware) {
    firmware(0, 0);
    clear_log();
    EXPECT_EQ(can_set_align_illumination_diode(si_.get(), true), NO_ERROR);
    EXPECT_EQ(log_since(), "");
    // Below 10.9: bit 0 of the digital output, clear for on.
    firmware(10, 8);
    sim_.set_value(127, 0x6200, 1, 0x07, 1);
    EXPECT_EQ(can_set_align_illumination_diode(si_.get(), true), NO_ERROR);
    // Switching on clears bit 0 only: 0x07 becomes 0x06, and switching off sets it back to 0x07.
    EXPECT_EQ(sim_.value(127, 0x6200, 1), 0x06u);
    EXPECT_EQ(can_set_align_illumination_diode(si_.get(), false), NO_ERROR);
    EXPECT_EQ(sim_.value(127, 0x6200, 1), 0x07u);
    // 10.9 and later: the two objects.
    firmware(10, 9);
    EXPECT_EQ(can_set_align_illumination_diode(si_.get(), true), NO_ERROR);
    EXPECT_EQ(sim_.value(127, 0x6240, 1), 1u);
    EXPECT_EQ(sim_.value(127, 0x6220, 1), 1u);
    EXPECT_EQ(can_set_align_illumination_diode(si_.get(), false), NO_ERROR);
    EXPECT_EQ(sim_.value(127, 0x6220, 1), 0u);
    si_->canInfo = nullptr;
    // Without a CanInfo record the call still returns success.
    EXPECT_EQ(can_set_align_illumination_diode(si_.get(), true), NO_ERROR);
}

// Setting up the encoded zoom on node 64. The node's firmware, read from 0x1018:3, must be at
// least 4.3; then the mode, the two travel limits and the backlash are written.
TEST_F(CanGates, EncodedZoomFirmwareAndSetUp) {
    EncZoomInfo zoom{};
    zoom.config = 1;
    zoom.wandLim[0] = 100;
    zoom.wandLim[1] = 50000;
    zoom.backlash = -12;
    zoom.calFile.set("/nonexistent/ZoomCal.txt");
    si_->encZoom = &zoom;
    CaptureMessages messages;
    // The version word holds the major in the upper 16 bits and the minor in the lower: 0x00040002
    // is 4.2.
    sim_.set_value(64, 0x1018, 3, 0x00040002, 4);  // 4.2
    EXPECT_EQ(vega_enc_zoom_set_backlash(si_.get()), ERR_VEGA_ENC_ZOOM_FIRMWARE_VERSION_OLD);
    EXPECT_EQ(messages.text(), "VEGA encoded zoom firmware version 4.2 is old; version 4.3 or later is required\n");
    sim_.set_value(64, 0x1018, 3, 0x00040003, 4);  // 4.3
    EXPECT_EQ(vega_enc_zoom_set_backlash(si_.get()), NO_ERROR);  // the missing file is no error here
    EXPECT_EQ(sim_.value(64, 0x2002, 0), 3u);
    EXPECT_EQ(sim_.value(64, 0x607D, 1), 100u);
    EXPECT_EQ(sim_.value(64, 0x607D, 2), 50000u);
    // A backlash of -12 is stored as its 32-bit two's-complement form, 0xFFFFFFF4.
    EXPECT_EQ(sim_.value(64, 0x2019, 0), 0xFFFFFFF4u);
    // Not configured: nothing is sent.
    zoom.config = 2;
    clear_log();
    EXPECT_EQ(vega_enc_zoom_set_backlash(si_.get()), NO_ERROR);
    EXPECT_EQ(log_since(), "");
    si_->encZoom = nullptr;
}

}  // namespace
