// The node operations end to end through the bridge simulator: each row
// of the operation table, the refusals, SDO aborts and transport failures.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "can/can_node_ops.h"
#include "can/can_sdo.h"
#include "can/can_sdo_table.h"
#include "errors/err_codes.h"
#include "ramps/ramp_header.h"
#include "support/test_support.h"
#include "tests/can/node_ops_fixture.h"

namespace {

using testing_support::CaptureMessages;

// One write check. After call runs, the object node/index/sub must hold exactly bytes.
struct WriteCase {
    const char* name;
    std::function<int32_t(const SystemInfo*)> call;
    uint8_t node;
    uint16_t index;
    uint8_t sub;
    std::vector<uint8_t> bytes;  // what the node holds afterwards
};

class CanNodeOps : public CanNodeFixture {};

TEST_F(CanNodeOps, WritesReachTheirObject) {
    // Multi-byte values are stored least significant byte first: 0x2100 is 00 21, -500 as a 16-bit
    // value is 0xFE0C (stored 0C FE), and an inverted level of 0 is written as FF FF.
    const WriteCase cases[] = {
        {"bridge config", [](auto si) { return can_bridge_write_config(si, 0x2100); }, 127, 0x2010, 2, {0x00, 0x21}},
        {"fg trigger, newer firmware", [](auto si) { return can_write_fg_trigger(si, 0x0102); }, 127, 0x2010, 5, {2, 1}},
        {"syncgen", [](auto si) { return can_write_syncgen(si, 30.0); }, 127, 0x2030, 0, {0, 0, 0xF0, 0x41}},
        {"digital out", [](auto si) { return can_bridge_write_digitalout(si, 4); }, 127, 0x6200, 1, {4}},
        {"ramp select", [](auto si) { return can_write_ramp_select(si, 3); }, 127, 0x2001, 0, {3}},
        {"ramp rate", [](auto si) { return can_write_ramp_rate(si, 2, 0.5); }, 127, 0x2005, 4, {0, 0, 0xFA, 0x43}},
        {"LED setup", [](auto si) { return can_write_led_setup(si, 7); }, 61, 0x2000, 0, {7}},
        {"LED level", [](auto si) { return can_write_llc(si, 0x1234, false); }, 61, 0x2001, 0, {0x34, 0x12}},
        {"LED level inverted 0", [](auto si) { return can_write_llc(si, 0, true); }, 61, 0x2001, 0, {0xFF, 0xFF}},
        {"LED current limit", [](auto si) { return can_write_llc_avgcurlmt(si, 1000); }, 61, 0x2002, 0, {0xE8, 3}},
        {"LED voltage", [](auto si) { return can_write_llc_fwdvlt(si, 10000); }, 61, 0x2004, 0, {0x10, 0x27}},
        {"LED PWM", [](auto si) { return can_write_llc_pwmfreq(si, 1000000); }, 61, 0x2006, 0, {0x40, 0x42, 0x0F, 0}},
        {"motor 1 control", [](auto si) { return can_write_dmd_motor1_control(si, 70, 1); }, 70, 0x2000, 0, {1}},
        {"motor 1 mode 4", [](auto si) { return can_write_dmd_motor1_mode(si, 70, 4); }, 70, 0x2002, 0, {4}},
        {"motor 1 velocity 10", [](auto si) { return can_write_dmd_motor1_targetVel(si, 70, 10.0); }, 70, 0x2004, 0,
         {0, 0, 0x20, 0x41}},
        {"motor 2 current -500", [](auto si) { return can_write_dmd_motor2_current(si, 66, -500); }, 66, 0x2034, 0,
         {0x0C, 0xFE}},
        {"keypress", [](auto si) { return can_write_dmd_keypress_mode(si, 68, 2); }, 68, 0x2044, 8, {2}},
        {"ring/spot mode", [](auto si) { return can_write_rs_dd_mode(si, 1); }, 68, 0x2002, 0, {1}},
        {"zoom disk velocity", [](auto si) { return can_write_zoom_dd_targetVel(si, 64.0); }, 70, 0x2004, 0,
         {0, 0, 0x80, 0x42}},
        {"focus keypress", [](auto si) { return can_write_focus_keypress_mode(si, 1); }, 64, 0x2044, 8, {1}},
        {"PZT select", [](auto si) { return can_write_pztramp_select(si, 2); }, 62, 0x2001, 0, {2}},
        {"PZT gain kind 3", [](auto si) { return can_write_pztramp_gain(si, 1, 3, 16383); }, 62, 0x2004, 8,
         {0xFF, 0x3F}},
        {"PZT data", [](auto si) {
             // The two 16-bit points are stored one after the other, each low byte first: 02 01
             // then B0 A0.
             const uint16_t points[2] = {0x0102, 0xA0B0};
             return can_write_pztramp_data(si, 0, points, 2);
         }, 62, 0x2003, 5, {2, 1, 0xB0, 0xA0}},
        {"DMI preset axis 2", [](auto si) { return can_dmi_preset_pos(si, 2, -2); }, 48, 0x6010, 2,
         {0xFE, 0xFF, 0xFF, 0xFF}},
        {"DMI home required", [](auto si) { return can_dmi_reset_home_required(si); }, 48, 0x2100, 0, {64, 0}},
    };
    // The cases run in order against the same simulated instrument; SCOPED_TRACE names the failing
    // case.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(si_.get()), NO_ERROR);
        EXPECT_EQ(sim_.object(c.node, c.index, c.sub), c.bytes);
    }
}

// One read check. The object is preset with bytes, and call widens the decoded result into an
// int64 for comparison with expected.
struct ReadCase {
    const char* name;
    uint8_t node;
    uint16_t index;
    uint8_t sub;
    std::vector<uint8_t> bytes;  // what the node holds
    std::function<int32_t(const SystemInfo*, int64_t*)> call;
    int64_t expected;
};

// Examples of decoding: the inverted LED level 0xFF00 reads as 0x00FF, the ND-wheel 0x0010
// inverted reads as 0xFFEF, 20 03 gives 0x0320 = 800, and 00 00 40 00 has bit 22 set, giving 1.
TEST_F(CanNodeOps, ReadsDecodeTheirObject) {
    const ReadCase cases[] = {
        {"product ID", 61, 0x1018, 2, {0x81, 0x23, 0x72, 0x26},
         [](auto si, int64_t* v) { uint32_t x; int32_t e = can_read_productID(si, 61, &x); *v = x; return e; },
         0x26722381},
        {"version", 64, 0x1018, 3, {3, 0, 4, 0},
         [](auto si, int64_t* v) {
             // The version object 0x00040003 decodes to major 4 and minor 3, which packs here as
             // 403.
             uint16_t ma, mi;
             int32_t e = can_read_version(si, 64, &ma, &mi);
             *v = ma * 100 + mi;
             return e;
         },
         403},
        {"bridge status", 127, 0x2010, 1, {0x0C},
         [](auto si, int64_t* v) { uint8_t x; int32_t e = can_read_bridge_status(si, &x); *v = x; return e; }, 0x0C},
        {"LED level inverted", 61, 0x2001, 0, {0x00, 0xFF},
         [](auto si, int64_t* v) { uint16_t x; int32_t e = can_read_llc(si, &x, true); *v = x; return e; }, 0x00FF},
        {"ND-wheel level inverted", 64, 0x2028, 0, {0x10, 0x00},
         [](auto si, int64_t* v) { uint16_t x; int32_t e = can_read_ndw_llcLevel(si, &x, true); *v = x; return e; },
         0xFFEF},
        {"turret", 63, 0x2002, 0, {4},
         [](auto si, int64_t* v) { uint8_t x; int32_t e = can_read_turret(si, &x); *v = x; return e; }, 4},
        {"brush-motor config", 63, 0x2020, 1, {0x0E, 0x0D},
         [](auto si, int64_t* v) {
             uint8_t z, t;
             int32_t e = can_get_brmtr_config(si, &z, &t);
             *v = z * 10 + t;
             return e;
         },
         65},
        {"PZT fault byte", 52, 0x1002, 0, {1, 2, 3, 0x40},
         [](auto si, int64_t* v) {
             // The record cannot be copied: the fixture's own record gets the
             // multiplexer for this call and has it put back.
             SystemInfo* own = const_cast<SystemInfo*>(si);
             // The multiplexer is saved and put back, so the cases after this one still see the
             // fixture's value.
             const int32_t mux = own->can.rampMux;
             own->can.rampMux = 1;
             uint8_t x;
             int32_t e = can_read_pztramp_errchk(own, &x);
             own->can.rampMux = mux;
             *v = x;
             return e;
         },
         0x40},
        {"DMI position axis 1", 48, 0x6020, 1, {0xFF, 0xFF, 0xFF, 0x7F},
         [](auto si, int64_t* v) { int32_t x; int32_t e = can_dmi_read_pos(si, 1, &x); *v = x; return e; }, INT32_MAX},
        {"DMI status bit 22", 48, 0x1002, 0, {0, 0, 0x40, 0},
         [](auto si, int64_t* v) { uint32_t x; int32_t e = can_dmi_read_status_bit22(si, &x); *v = x; return e; }, 1},
        {"ring/spot limit", 68, 0x2036, 0, {0x20, 0x03},
         [](auto si, int64_t* v) { uint16_t x; int32_t e = can_read_rs_maxCurrent(si, &x); *v = x; return e; }, 800},
    };
    // A non-zero turret setting is needed for the turret read to reach the node.
    si_->turret = 2;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sim_.set_object(c.node, c.index, c.sub, c.bytes), 0);
        // A value that was never written would stay -1 and fail the comparison.
        int64_t value = -1;
        EXPECT_EQ(c.call(si_.get(), &value), NO_ERROR);
        EXPECT_EQ(value, c.expected);
    }
}

// Instrument board 3 is refused by every operation before any transfer. The whole log is searched,
// and it must hold no SDO call at all.
TEST_F(CanNodeOps, EveryRowIsCheckedAgainstTheBoard) {
    si_->instrBdType = 3;
    uint8_t b = 0;
    EXPECT_EQ(can_read_bridge_status(si_.get(), &b), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(can_write_llc(si_.get(), 1, false), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(can_pztramp_start(si_.get()), ERR_WRONG_INSTR_BOARD);
    // Node 64 is refused as a motor node for these calls with an invalid-parameter error.
    EXPECT_EQ(can_read_dmd_motor2_status(si_.get(), 64, &b), ERR_INVALID_PARAM);
    EXPECT_EQ(can_write_dmd_motor1_mode(si_.get(), 64, 1), ERR_INVALID_PARAM);
    // A null SystemInfo is refused with the board error as well.
    EXPECT_EQ(can_read_productID(nullptr, 61, nullptr), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(sim_.log().find("CAN_SDO"), std::string::npos);
}

// Each value here lies just outside a limit whose boundary is accepted elsewhere. For example,
// 1000, 10000 and 1000000 pass in the write cases while 1001, 10001 and 1000001 fail, and no
// transfer is made for any refusal.
TEST_F(CanNodeOps, ValuesOutOfRangeAreRefusedWithoutATransfer) {
    CaptureMessages messages;
    clear_log();
    EXPECT_EQ(can_write_dmd_motor1_targetVel(si_.get(), 70, 9.999), ERR_INVALID_PARAM);
    EXPECT_EQ(can_write_dmd_motor1_targetVel(si_.get(), 70, 10000.001), ERR_INVALID_PARAM);
    EXPECT_EQ(can_write_dmd_motor1_mode(si_.get(), 70, 5), ERR_INVALID_PARAM);
    EXPECT_NE(messages.text().find("can_write_dmd_motor1_mode: invalid mode=5\n"), std::string::npos);
    EXPECT_EQ(can_write_syncgen(si_.get(), 100000.5), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(can_write_ramp_rate(si_.get(), 0, 200.001), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(can_write_ramp_select(si_.get(), 4), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(can_write_llc_avgcurlmt(si_.get(), 1001), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(can_write_llc_fwdvlt(si_.get(), 10001), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(can_write_llc_pwmfreq(si_.get(), 1000001), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(can_write_pifoc_offset(si_.get(), 0x10000, false), ERR_PARAM_OUT_OF_RANGE);
    const uint16_t points[1] = {0};
    // A point count of 0 or above 16384 is refused.
    EXPECT_EQ(can_write_pztramp_data(si_.get(), 0, points, 0), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(can_write_pztramp_data(si_.get(), 0, points, 16385), ERR_PARAM_OUT_OF_RANGE);
    // Gain kind 4 is refused, and so is a gain of 16384, one above the 16383 accepted earlier.
    EXPECT_EQ(can_write_pztramp_gain(si_.get(), 0, 4, 1), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(can_write_pztramp_gain(si_.get(), 0, 1, 16384), ERR_PARAM_OUT_OF_RANGE);
    uint8_t v = 0;
    EXPECT_EQ(can_read_ramp_valid(si_.get(), 4, &v), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(log_since().find("CAN_SDO"), std::string::npos) << log_since();
}

TEST_F(CanNodeOps, RampTriggerFrameNumbers) {
    CaptureMessages messages;
    // The trigger frame is derived from the header: start address × camera rate / (sample clock ×
    // 1000), rounded by adding 0.5.
    rr_ramp_hdr_t hdr{};
    hdr.sampleClkFreq = 5.0f;
    hdr.cameraRate = 50.0f;
    // frame = addr × 50 / 5000 + 0.5: 25500 gives 255, 25550 gives 256.
    hdr.trigStartAddr = 25500;
    EXPECT_EQ(can_write_ramp_trigger(si_.get(), 1, hdr), NO_ERROR);
    // The ramp trigger is written to the bridge's 0x2004, at a subindex that follows the ramp
    // number, here 2.
    EXPECT_EQ(sim_.value(127, 0x2004, 2), 255u);
    hdr.trigStartAddr = 25550;
    EXPECT_EQ(can_write_ramp_trigger(si_.get(), 1, hdr), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_NE(messages.text().find("can_write_ramp_trigger: calculated frameNumber=256 outside of valid range\n"),
              std::string::npos);
    // Beyond 16 bits: refused, not wrapped (65540 would become 4).
    hdr.trigStartAddr = 6554000;
    // 6 554 000 × 50 / 5000 = 65 540, past the PZT limit of 16 383.
    EXPECT_EQ(can_write_pztramp_trigger(si_.get(), 0, hdr), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_NE(messages.text().find("calculated frameNumber=65540 outside of valid range [0,16383]\n"),
              std::string::npos);
    hdr.sampleClkFreq = 0.0f;
    // A zero sample clock is refused instead of being divided by.
    EXPECT_EQ(can_write_pztramp_trigger(si_.get(), 0, hdr), ERR_PARAM_OUT_OF_RANGE);
    // System type 25 counts half frames: 2n + 1.
    hdr.sampleClkFreq = 5.0f;
    hdr.trigStartAddr = 1000;  // n = 10
    si_->systemType = 25;
    EXPECT_EQ(can_write_pztramp_trigger(si_.get(), 3, hdr), NO_ERROR);
    // 1000 × 50 / 5000 = 10, and system type 25 writes 2 × 10 + 1 = 21 to PZT node 62, at a
    // subindex that follows the ramp number, here 2.
    EXPECT_EQ(sim_.value(62, 0x2006, 2), 21u);
}

// rampMux picks the PZT node: 1 is the large-aperture node 52, 0 the triple PZT node 62, and 2 is
// invalid for every PZT call. Each node's presence flag is checked separately.
TEST_F(CanNodeOps, PztNodeFollowsRampMux) {
    CaptureMessages messages;
    si_->can.rampMux = 1;
    EXPECT_EQ(can_write_pztramp_select(si_.get(), 1), NO_ERROR);
    EXPECT_EQ(sim_.value(52, 0x2001, 0), 1u);
    si_->can.hasLargeAp = 0;
    EXPECT_EQ(can_pztramp_start(si_.get()), ERR_CAN_NODE_NOT_AVAIL);
    EXPECT_EQ(messages.text(), "The large aperture PZT power node is not available\n");
    si_->can.rampMux = 0;
    si_->can.hasTriplePzt = 0;
    // Messages are cleared, so each comparison covers only the call just made.
    messages.clear();
    EXPECT_EQ(can_pztramp_start(si_.get()), ERR_CAN_NODE_NOT_AVAIL);
    EXPECT_EQ(messages.text(), "The triple PZT node is not available\n");
    si_->can.rampMux = 2;
    messages.clear();
    uint8_t v = 0;
    EXPECT_EQ(can_pztramp_start(si_.get()), ERR_INVALID_PARAM);
    EXPECT_EQ(can_read_pztramp_status(si_.get(), &v), ERR_INVALID_PARAM);
    EXPECT_EQ(can_read_pztramp_errchk(si_.get(), &v), ERR_INVALID_PARAM);
    EXPECT_NE(messages.text().find("Invalid parameter si->rampMux=2\n"), std::string::npos);
}

// Each case clears one presence flag through a member pointer, checks the refusal and its log
// line, then sets the flag again. This matters because two cases share hasFocusNdw.
TEST_F(CanNodeOps, AbsentNodesAreRefusedByTheirWrappers) {
    struct Case {
        uint8_t CanRunState::*presence;
        std::function<int32_t(const SystemInfo*)> call;
        const char* message;
    };
    const Case cases[] = {
        {&CanRunState::hasRingSpotDiffuser, [](auto si) { return can_write_rs_dd_control(si, 1); },
         "can_write_rs_dd_control: CAN Ring-of-Fire and Diffuser Disk node is not available\n"},
        {&CanRunState::hasZoomDiffuser, [](auto si) { return can_write_zoom_dd_mode(si, 0); },
         "can_write_zoom_dd_mode: CAN Zoom and Diffuser Disk node is not available\n"},
        {&CanRunState::hasFocusNdw, [](auto si) { return can_write_ndw_control(si, 3); },
         "can_write_ndw_control: CAN Focus and ND Wheel node is not available\n"},
        {&CanRunState::hasFocusNdw, [](auto si) { return can_write_focus_keypress_mode(si, 1); },
         "can_write_focus_keypress_mode: CAN Focus and ND Wheel node is not available\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CaptureMessages messages;
        si_->can.*(c.presence) = 0;
        EXPECT_EQ(c.call(si_.get()), ERR_CAN_NODE_NOT_AVAIL);
        EXPECT_EQ(messages.text(), c.message);
        si_->can.*(c.presence) = 1;
    }
}

// An injected abort code 0x0800000A on an SDO export must come back as the error that belongs to
// the node or operation, with the abort code in the log.
TEST_F(CanNodeOps, SdoAbortsGiveTheOperationsOwnError) {
    struct Case {
        const char* exportName;
        std::function<int32_t(const SystemInfo*)> call;
        int32_t err;
        const char* line;
    };
    const Case cases[] = {
        {"CAN_SDORead", [](auto si) { uint8_t v; return can_read_bridge_status(si, &v); }, ERR_CAN_SDO_BRIDGE_ERROR,
         "can_sdo_read2 called by can_read_bridge_status: err=ERR_CAN_SDO_BRIDGE_ERROR, result=0, abortcode=0800000A\n"},
        {"CAN_SDOWrite", [](auto si) { return can_write_llc(si, 5, false); }, ERR_CAN_SDO_LED_ERROR,
         "can_sdo_write2 called by can_write_llc: err=ERR_CAN_SDO_LED_ERROR, result=0, abortcode=0800000A\n"},
        {"CAN_SDORead", [](auto si) { uint8_t v; return can_read_rs_status(si, &v); }, ERR_CAN_SDO_ROF_ERROR,
         "can_sdo_read2 called by can_read_dmd_motor2_status: err=ERR_CAN_SDO_DMD_ERROR, result=0, "
         "abortcode=0800000A\n"},
        {"CAN_SDOWrite", [](auto si) { return can_write_zoom_dd_targetVel(si, 20); }, ERR_CAN_SDO_ZOOM_ERROR, ""},
        {"CAN_SDORead", [](auto si) { uint8_t v; return can_read_ndw_status(si, &v); }, ERR_CAN_SDO_NDW_ERROR, ""},
        {"CAN_SDORead", [](auto si) { uint8_t v; return can_read_focus_keypress_mode(si, &v); },
         ERR_CAN_SDO_FZM_ERROR, ""},
        {"CAN_SDOWrite", [](auto si) { return can_pztramp_start(si); }, ERR_CAN_SDO_PZT_ERROR, ""},
        {"CAN_SDORead", [](auto si) { uint32_t v; return can_dmi_read_all_status(si, &v); }, ERR_CAN_SDO_DMI_ERROR, ""},
        {"CAN_SDORead", [](auto si) { uint32_t v; return can_read_productID(si, 63, &v); }, ERR_CAN_ERROR, ""},
        {"CAN_SDORead", [](auto si) { uint8_t v; return can_read_turret(si, &v); }, ERR_CAN_SDO_BRMOTOR_ERROR, ""},
        {"CAN_SDOWrite", [](auto si) { return vega_enc_zoom_set_motion_mode(si); }, ERR_CAN_SDO_ENC_ZOOM_ERROR, ""},
    };
    // Turret 1 lets the turret read reach the node, and with no encoded-zoom record the
    // motion-mode write still gets as far as the transfer.
    si_->turret = 1;
    si_->encZoom = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        CaptureMessages messages;
        ASSERT_EQ(sim_.sdo_abort(c.exportName, 0x0800000A), 0);
        EXPECT_EQ(c.call(si_.get()), c.err);
        // An empty line means only the abort code is checked for that case.
        if (*c.line != 0) {
            EXPECT_NE(messages.text().find(c.line), std::string::npos) << messages.text();
        }
        EXPECT_NE(messages.text().find("abortcode=0800000A"), std::string::npos);
        // The abort is cleared after each case, so it does not fail the next one.
        sim_.sdo_abort(c.exportName, 0, 0);
    }
}

// A transport status instead of an abort: timeout maps to ERR_CAN_TIMEOUT and the log line has no
// abort code, while an unknown status, 42, maps to ERR_UNKNOWN.
TEST_F(CanNodeOps, TransportFailuresGiveTheMappedStatus) {
    CaptureMessages messages;
    sim_.fail("CAN_SDORead", CAN_STATUS_TIMEOUT);
    uint16_t level = 0;
    EXPECT_EQ(can_read_llc(si_.get(), &level, false), ERR_CAN_TIMEOUT);
    EXPECT_EQ(messages.text(), "can_sdo_read2 called by can_read_llc: err=ERR_CAN_TIMEOUT\n");
    messages.clear();
    sim_.fail("CAN_SDOWrite", 42);
    EXPECT_EQ(can_write_rs_dd_control(si_.get(), 1), ERR_UNKNOWN);
    // The ring/spot control write goes through can_write_dmd_motor1_control, which is the name the
    // log line carries.
    EXPECT_NE(messages.text().find("can_sdo_write2 called by can_write_dmd_motor1_control: err=ERR_UNKNOWN\n"),
              std::string::npos)
        << messages.text();
}

TEST_F(CanNodeOps, AbsentNodeTimesOutAsAnAbort) {
    // With node 61 switched off, the read fails with the LED node's SDO error, just as an abort
    // does.
    sim_.set_node(61, false);
    uint16_t level = 0;
    EXPECT_EQ(can_read_llc(si_.get(), &level, false), ERR_CAN_SDO_LED_ERROR);
}

}  // namespace
