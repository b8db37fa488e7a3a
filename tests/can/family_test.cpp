// The family start-up sequences end to end: a whole simulated instrument
// of each CAN system type, then each way the start-up fails.
#include <gtest/gtest.h>

#include <string>

#include "calibration/sb_release.h"
#include "can/can_events.h"
#include "can/can_family.h"
#include "can/can_nodes.h"
#include "can/can_pdo_cobids.h"
#include "errors/err_codes.h"
#include "platform/named_objects.h"
#include "support/test_support.h"
#include "tests/can/node_ops_fixture.h"
#include "util/upcalls.h"

namespace {

using testing_support::CaptureMessages;

// Sends a system type to its start-up entry. Types 11, 13, 22, 28, 31 and 34 go to castor/mimosa,
// and 29 and 35 go to acrux/shaula. Every other type, such as 23 or 26, goes to vega.
int32_t start_family(SystemInfo* si, CanInfo* info) {
    switch (si->systemType) {
        case 11: case 13: case 22: case 28: case 31: case 34: return can_castor_mimosa_on(si, info);
        case 29: case 35: return can_acrux_or_shaula_on(si, info);
        default: return can_vega_on(si, info);
    }
}

// Stands in for the light-level control, reached through the light-mode
// upcall: records the last mode asked for.
int32_t g_light_mode = -1;
// SetUp installs this as the light-mode upcall. The SystemInfo argument is ignored.
int32_t record_light_mode(SystemInfo*, int32_t mode) {
    g_light_mode = mode;
    return NO_ERROR;
}

class CanFamily : public CanNodeFixture {
protected:
    // g_light_mode is reset for each test, so a value of 1 afterwards can only come from that
    // test's own start-up.
    void SetUp() override {
        CanNodeFixture::SetUp();
        g_light_mode = -1;
        upcall_install_light_mode(record_light_mode);
    }
    // The upcall is removed before the base teardown, so record_light_mode is not left installed
    // after the test.
    void TearDown() override {
        upcall_install_light_mode(nullptr);
        CanNodeFixture::TearDown();
    }
};

struct FamilyCase {
    int32_t systemType;
    const char* report;
};

// Castor and Acrux differ only on the Triple PZT line: it is "No, Ignore" here and "Yes" in the
// Acrux report.
constexpr const char* kCastorReport =
    "Instrument CAN node status:\n"
    "  Ramper           : Yes  \n"
    "  LED              : Yes  \n"
    "  Dual Brush Motor : Yes\n"
    "  Triple PZT       : No, Ignore\n";
constexpr const char* kAcruxReport =
    "Instrument CAN node status:\n"
    "  Ramper           : Yes  \n"
    "  LED              : Yes  \n"
    "  Dual Brush Motor : Yes\n"
    "  Triple PZT       : Yes\n";
constexpr const char* kVegaReport =
    "Instrument CAN node status:\n"
    "  Triple PZT          : Yes\n"
    "  Large Aperture      : Yes\n"
    "  Primary Wand        : Yes\n"
    "  Secondary Wand      : Yes\n"
    "  Zoom & Diffuser Disk: Yes\n"
    "  RoF & Diffuser Disk : Yes\n"
    "  Focus & ND Wheel    : Yes\n"
    "  Auxiliary Motor     : No\n";
// Type 26 reports no Large Aperture, Secondary Wand or RoF disk, but it does have the Auxiliary
// Motor that the Vega types lack.
constexpr const char* kPolluxReport =
    "Instrument CAN node status:\n"
    "  Triple PZT          : Yes\n"
    "  Large Aperture      : No\n"
    "  Primary Wand        : Yes\n"
    "  Secondary Wand      : No\n"
    "  Zoom & Diffuser Disk: Yes\n"
    "  RoF & Diffuser Disk : No\n"
    "  Focus & ND Wheel    : Yes\n"
    "  Auxiliary Motor     : Yes\n";

TEST_F(CanFamily, EveryFamilyStartsItsWholeInstrument) {
    const FamilyCase cases[] = {
        {11, kCastorReport}, {13, kCastorReport}, {22, kCastorReport}, {28, kCastorReport},
        {31, kCastorReport}, {34, kCastorReport}, {29, kAcruxReport},  {35, kAcruxReport},
        {23, kVegaReport},   {25, kVegaReport},   {26, kPolluxReport}, {30, kVegaReport},
        {32, kVegaReport},   {33, kVegaReport},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.systemType);
        // Each case rebuilds the simulated instrument. The message capture starts after that, so
        // the whole captured text is just the start-up report.
        instrument(c.systemType);
        CaptureMessages messages;
        EXPECT_EQ(start_family(si_.get(), &info_), NO_ERROR);
        EXPECT_EQ(messages.text(), c.report);
        // This branch covers every castor/mimosa and acrux/shaula type. The c.report test compares
        // pointers, which works because the cases share the same constant.
        if (c.systemType == 29 || c.systemType == 35 || c.report == kCastorReport) {
            EXPECT_EQ(info_.ledProductId, 0x2672137D);
            EXPECT_EQ(info_.brushMotorProductId, CAN_BRMOTOR_PRODUCT_D5);
            EXPECT_EQ(sim_.value(61, 0x2006, 0), 35000u);  // the LED was set up
            EXPECT_EQ(sim_.value(61, 0x2002, 0), 1000u);
        } else {
            // The Vega-side checks: the zoom disk's run bit is set, and the 0x2044 key objects on
            // nodes 70 and 64 hold 2 and 1.
            EXPECT_EQ(sim_.value(70, 0x2000, 0) & 1, 1u);  // zoom disk running
            EXPECT_EQ(sim_.value(70, 0x2044, 8), 0x02u);  // keys of the zoom node set up
            EXPECT_EQ(sim_.value(64, 0x2044, 8), 0x01u);
            EXPECT_EQ(si_->pztPwr, -1);
        }
        if (c.systemType == 26) {
            // The auxiliary motor rests and the digital output is 4.
            EXPECT_EQ(sim_.value(66, 0x2034, 0), 65036u);
            EXPECT_EQ(sim_.value(127, 0x6200, 1), 4u);
        }
    }
}

TEST_F(CanFamily, IgnoredBrushMotorIsReportedAndSkipped) {
    instrument(22);
    si_->dualBrushMotor = 0;
    // With dualBrushMotor 0, an absent node 63 is reported as ignored and the start-up still
    // succeeds.
    sim_.set_node(63, false);
    CaptureMessages messages;
    EXPECT_EQ(can_castor_mimosa_on(si_.get(), &info_), NO_ERROR);
    EXPECT_NE(messages.text().find("  Dual Brush Motor : No, Ignore\n"), std::string::npos);
}

TEST_F(CanFamily, MissingRequiredNodes) {
    struct Case {
        int32_t systemType;
        uint8_t node;
        const char* message;
    };
    // Each case removes one node the family requires, and the start-up must fail with
    // ERR_CAN_NODE_MISSING and name that node.
    const Case cases[] = {
        {11, 63, "Missing the CAN Dual Brush Motor node\n"},
        {29, 62, "Missing the CAN Triple PZT node\n"},
        {23, 62, "Missing the CAN Triple PZT node\n"},
        {23, 52, "Missing the CAN Large Aperture node\n"},
        {30, 70, "Missing the CAN Zoom & Diffuser Disk node\n"},
        {33, 68, "Missing the CAN Ring/Spot & Diffuser Disk node\n"},
        {32, 64, "Missing the CAN Focus & ND Wheel node\n"},
        {26, 66, "Missing the CAN Auxiliary Motor node\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        instrument(c.systemType);
        sim_.set_node(c.node, false);
        CaptureMessages messages;
        EXPECT_EQ(start_family(si_.get(), &info_), ERR_CAN_NODE_MISSING);
        EXPECT_NE(messages.text().find(c.message), std::string::npos) << messages.text();
    }
}

TEST_F(CanFamily, NodeNeverOperational) {
    instrument(13);
    // An operationalAfter of -1 keeps the LED node from ever becoming operational.
    sim_.set_node(61, true, true, -1);
    CaptureMessages messages;
    EXPECT_EQ(can_castor_mimosa_on(si_.get(), &info_), ERR_CAN_LED_ERROR);
    EXPECT_NE(messages.text().find("wait_for_node_operational: Timeout waiting for node CAN_NODE_ID_LED operational: "
                                   "CAN_GetNodeState status = 127\n"),
              std::string::npos)
        << messages.text();
    // The wait uses the fixture's clock, which must have advanced exactly 1.8 s, shown as nine 200
    // ms steps.
    EXPECT_EQ(clock_.elapsed_us(), 9 * 200'000u);

    // Not found at all.
    instrument(13);
    // A node that is present but not found makes find_node fail, and the start-up reports ramp
    // error.
    sim_.set_node(127, true, false);
    messages.clear();
    EXPECT_EQ(can_castor_mimosa_on(si_.get(), &info_), ERR_CAN_RAMP_ERROR);
    EXPECT_NE(messages.text().find("find_node: Error finding node CAN_NODE_ID_RAMP: CAN_FindNode status = 0\n"),
              std::string::npos);

    // A Vega node that does not come up loses its presence; a wand does not fail.
    instrument(23);
    // When node 52 never comes up as well, the start-up fails on the Large Aperture and clears
    // hasLargeAp. With node 72 alone, it succeeds and only clears hasWand.
    sim_.set_node(72, true, true, -1);
    sim_.set_node(52, true, true, -1);
    messages.clear();
    EXPECT_EQ(can_vega_on(si_.get(), &info_), ERR_CAN_LARGEAP_ERROR);
    EXPECT_EQ(si_->can.hasLargeAp, 0);
    instrument(23);
    sim_.set_node(72, true, true, -1);
    EXPECT_EQ(can_vega_on(si_.get(), &info_), NO_ERROR);
    EXPECT_EQ(si_->can.hasWand, 0);
}

// The ND-wheel families switch the light control to automatic through the
// light-mode upcall; without it the start-up fails instead of going on.
TEST_F(CanFamily, LightModeThroughTheUpcall) {
    instrument(32);
    EXPECT_EQ(can_vega_on(si_.get(), &info_), NO_ERROR);
    EXPECT_EQ(g_light_mode, 1);

    instrument(32);
    upcall_install_light_mode(nullptr);
    CaptureMessages messages;
    EXPECT_EQ(can_vega_on(si_.get(), &info_), ERR_NOT_IMPLEMENTED);
    EXPECT_NE(messages.text().find("upcall_light_mode: not installed\n"), std::string::npos) << messages.text();
}

TEST_F(CanFamily, WrongProductIds) {
    instrument(31);
    // The message prints the product id in decimal: 0x12345678 is 305419896.
    sim_.set_value(61, 0x1018, 2, 0x12345678, 4);
    CaptureMessages messages;
    EXPECT_EQ(can_castor_mimosa_on(si_.get(), &info_), ERR_CAN_INVALID_PRODUCTID);
    EXPECT_NE(messages.text().find("can_castor_mimosa_on: Invalid productID = 305419896 for CAN_NODE_ID_LED\n"),
              std::string::npos);
    instrument(35);
    sim_.set_value(63, 0x1018, 2, 0x267215D6, 4);
    messages.clear();
    EXPECT_EQ(can_acrux_or_shaula_on(si_.get(), &info_), ERR_CAN_INVALID_PRODUCTID);
    EXPECT_NE(messages.text().find("can_acrux_or_shaula_on: Invalid productID = 645010902 for CAN_NODE_ID_BRUSHMOTOR\n"),
              std::string::npos);
    // The encoded zoom changer's product reads the first position.
    instrument(11);
    sim_.set_value(63, 0x1018, 2, CAN_BRMOTOR_PRODUCT_D7, 4);
    // With zoom set and the D7 product, the raw 2 stored in 0x2012 comes back as zoom position 5.
    sim_.set_value(63, 0x2012, 0, 2, 1);
    si_->zoom = 1;
    EXPECT_EQ(can_castor_mimosa_on(si_.get(), &info_), NO_ERROR);
    EXPECT_EQ(can_last_zoom_position(), 5);
}

TEST_F(CanFamily, PiScannerVerification) {
    PifocInfo pifoc{};
    instrument(22);
    pifoc.type = 2;
    si_->pifocInfo = &pifoc;
    // For scanner type 2, the start-up fails until object 0x2041 sub 2 holds the float bits
    // 0x3F800000, and sub 1 reads 1 after the first attempt.
    CaptureMessages messages;
    EXPECT_EQ(can_castor_mimosa_on(si_.get(), &info_), ERR_CAN_DIGITAL_SCANNER_MISSING);
    EXPECT_NE(messages.text().find("Scanner verification failed. Verify connections and configuration.\n"),
              std::string::npos);
    EXPECT_EQ(sim_.value(127, 0x2041, 1), 1u);
    sim_.set_value(127, 0x2041, 2, 0x3F800000, 4);  // 1.0
    EXPECT_EQ(can_castor_mimosa_on(si_.get(), &info_), NO_ERROR);

    pifoc.type = 1;
    messages.clear();
    // For type 1, the node127.ddl_tables preset decides the outcome: 0 tables fails and 15
    // succeeds.
    ASSERT_TRUE(sim_.preset("node127.ddl_tables", "0"));
    EXPECT_EQ(can_castor_mimosa_on(si_.get(), &info_), ERR_CAN_DIGITAL_SCANNER_MISSING);
    EXPECT_NE(messages.text().find("Loaded 0 PI 751 digital scanner DDL tables\n"), std::string::npos);
    ASSERT_TRUE(sim_.preset("node127.ddl_tables", "15"));
    messages.clear();
    EXPECT_EQ(can_castor_mimosa_on(si_.get(), &info_), NO_ERROR);
    EXPECT_NE(messages.text().find("Loaded 15 PI 751 digital scanner DDL tables\n"), std::string::npos);
    // pifoc is a local variable, so the pointer is cleared before pifoc goes out of scope.
    si_->pifocInfo = nullptr;
}

TEST_F(CanFamily, FailingHomingStopsTheDisks) {
    instrument(30);
    // When homing fails, the start-up stops both diffuser disks again, and the named ND-wheel stop
    // event exists afterwards.
    ASSERT_TRUE(sim_.preset("node64.home_fails", "1"));
    CaptureMessages messages;
    EXPECT_EQ(can_vega_on(si_.get(), &info_), ERR_CAN_NDW_HOME_ERROR);
    EXPECT_NE(messages.text().find("can_vega_on: Error homing the ND wheel\n"), std::string::npos);
    EXPECT_EQ(sim_.value(70, 0x2000, 0) & 1, 0u);  // zoom disk stopped again
    EXPECT_EQ(sim_.value(68, 0x2000, 0) & 1, 0u);  // ring/spot disk stopped again
    EXPECT_TRUE(plat::open_named_event("CAN_NDWHEEL_STOPPED"));
}

TEST_F(CanFamily, LateFailureOfTheAuxiliaryMotor) {
    instrument(26);
    // With node66.move_reads at 100, the start-up ends in ERR_AV_TIMEOUT. The auxiliary motor is
    // left at its rest value and the zoom disk is stopped.
    ASSERT_TRUE(sim_.preset("node66.move_reads", "100"));
    EXPECT_EQ(can_vega_on(si_.get(), &info_), ERR_AV_TIMEOUT);
    EXPECT_EQ(sim_.value(66, 0x2034, 0), 65036u);
    EXPECT_EQ(sim_.value(70, 0x2000, 0) & 1, 0u);
}

TEST_F(CanFamily, DiffuserDiskVelocityRule) {
    instrument(23);
    const struct {
        float rate;
        double modeRate;
        int grabMode;
        int lastMode;
        double expected;
    } cases[] = {
        {-1, 25, 0, 0, 25 / 0.85}, {-1, 30, 0, 0, 30 / 0.85}, {-1, 31, 0, 0, 31 * 0.85},
        {-1, 75, 0, 0, 75 * 0.85}, {-1, 76, 0, 0, 64},        {-1, 25, 2, 1, 64},
        {12, 25, 0, 0, 12},
    };
    for (const auto& c : cases) {
        si_->diffDiskRate = c.rate;
        si_->acq.modeRate[c.grabMode] = c.modeRate;
        si_->acq.grabMode = static_cast<uint8_t>(c.grabMode);
        si_->acq.lastModeIndex = static_cast<uint8_t>(c.lastMode);
        EXPECT_NEAR(can_diffuser_disk_velocity(si_.get()), c.expected, 1e-4);
    }
    // A null SystemInfo gives 64.
    EXPECT_EQ(can_diffuser_disk_velocity(nullptr), 64);
}

}  // namespace
