// The PMAC backend's single-variable slots against the simulator's
// variable store: what each writes or reads, its checks and its failures.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "motion/backends/pmac_backend.h"
#include "motion/mc_ccl_slots.h"
#include "motion/mc_model.h"
#include "pmac_fixture.h"

namespace {

// Each test starts from a controller opened through the PmacTest fixture. The open's messages are
// discarded so said() sees only the test's own output.
class PmacSlots : public PmacTest {
protected:
    void SetUp() override {
        PmacTest::SetUp();
        ASSERT_EQ(open(), NO_ERROR);
        messages_.clear();
    }
    // A plain substring search, so a partial call such as "PmacGetVariableLong(0, P31" matches
    // whatever arguments follow.
    bool wrote(const std::string& log, const std::string& call) { return log.find(call) != std::string::npos; }
};

TEST_F(PmacSlots, AccelerationAndVelocity) {
    // Acceleration 0 and 32768 both fall outside the accepted range, and velocity 16384 is refused
    // too.
    EXPECT_EQ(mc_set_accel_pmac(info_, 0, 0), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mc_set_accel_pmac(info_, 0, 32768), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mc_set_velocity_pmac(info_, 0, 16384), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_TRUE(said("mc_set_accel_pmac() failed - ERR_PARAM_OUT_OF_RANGE\n")) << messages_.text();
    // The log read here is dropped, so the next check looks only at calls made after it.
    calls();
    ASSERT_EQ(mc_set_accel_pmac(info_, 1, 100), NO_ERROR);
    // 977 / (100 x 16)
    char expected[80];
    // Axis 1 writes I217 with 977 / (100 * 16) = 0.610625, printed with 17 significant digits to
    // match the simulator's text for a double.
    std::snprintf(expected, sizeof expected, "PmacSetVariableDouble(0, I217, %.17g)", 977.0 / (100 * 16));
    EXPECT_TRUE(wrote(calls(), expected));
    EXPECT_EQ(info_->axes[1].accel, 100);
    // 4096 * 8000 / (16 * 32768) = 32768000 / 524288 = 62.5. With MC_ALL_AXES only the two motor
    // axes are written, as I116 and I216.
    ASSERT_EQ(mc_set_velocity_pmac(info_, MC_ALL_AXES, 4096), NO_ERROR);
    // 4096 x 8000 / (16 x 32768) for motors 1 and 2 only
    const std::string log = calls();
    EXPECT_TRUE(wrote(log, "PmacSetVariableDouble(0, I116, 62.5)")) << log;
    EXPECT_TRUE(wrote(log, "PmacSetVariableDouble(0, I216, 62.5)")) << log;
    // Exactly two double writes show the axes without motors were skipped.
    EXPECT_EQ(count(log, "PmacSetVariableDouble"), 2) << log;
    EXPECT_EQ(info_->axes[0].velocity, 4096);
    EXPECT_EQ(mc_set_accel_pmac(info_, 2, 100), ERR_MC_AXIS_INACTIVE);  // Z has no motor
    EXPECT_EQ(mc_set_accel_pmac(info_, 9, 100), ERR_MC_INVALID_AXIS);
    // A scale of 0 is refused, never written as infinity.
    info_->axes[0].velScale = 0;
    EXPECT_EQ(mc_set_accel_pmac(info_, 0, 100), ERR_MC_INVALID_CONFIG);
    EXPECT_EQ(mc_set_velocity_pmac(info_, 0, 100), ERR_MC_INVALID_CONFIG);
    // Neither refused call wrote a double.
    EXPECT_EQ(calls().find("PmacSetVariableDouble"), std::string::npos);
    // The start-stop velocity slot still returns NO_ERROR on the axis whose scale was just zeroed.
    EXPECT_EQ(mc_set_ss_vel_pmac(info_, 0, 5), NO_ERROR);
}

TEST_F(PmacSlots, ModeWrittenWhenItChanges) {
    ASSERT_EQ(mc_set_mode_pmac(info_, 0, MC_MODE_RELATIVE), NO_ERROR);
    // The axis is already relative, so asking for relative again leaves P152 untouched.
    EXPECT_EQ(calls().find("P152"), std::string::npos);
    ASSERT_EQ(mc_set_mode_pmac(info_, 0, MC_MODE_ABSOLUTE), NO_ERROR);
    EXPECT_TRUE(wrote(calls(), "PmacSetVariableLong(0, P152, 1)"));
    // With MC_ALL_AXES both motor axes get P152 and P252, including axis 0, which was already
    // absolute.
    ASSERT_EQ(mc_set_mode_pmac(info_, MC_ALL_AXES, MC_MODE_ABSOLUTE), NO_ERROR);
    const std::string log = calls();
    EXPECT_TRUE(wrote(log, "PmacSetVariableLong(0, P152, 1)"));
    EXPECT_TRUE(wrote(log, "PmacSetVariableLong(0, P252, 1)"));
    // Mode 2 is neither relative nor absolute and is refused.
    EXPECT_EQ(mc_set_mode_pmac(info_, 0, 2), ERR_PARAM_OUT_OF_RANGE);
}

TEST_F(PmacSlots, Moves) {
    const double per_unit = mc_counts_per_unit(info_, 0);
    // Expected counts come from the same counts-per-unit the backend reports, rounded to nearest,
    // so the scale is not hard-coded.
    const auto counts_of = [&](double units) { return static_cast<int32_t>(std::lround(units * per_unit)); };
    ASSERT_EQ(mc_move_pmac(info_, 0, 10.25f), NO_ERROR);
    std::string log = calls();
    const size_t target = log.find("PmacSetVariableDouble(0, P150, " + std::to_string(counts_of(10.25)) + ")");
    const size_t start = log.find("PmacSetVariableLong(0, P163, 1)");
    ASSERT_NE(target, std::string::npos) << log;
    // The target P150 must be in the log before the start flag P163 is set to 1.
    EXPECT_LT(target, start);
    EXPECT_EQ(info_->axes[0].moving, 1);
    EXPECT_EQ(info_->axes[0].rawPos, MC_RAW_POS_NA);  // relative from an unknown position
    // In absolute mode the target is a known position, so rawPos becomes the counts of -5.
    info_->axes[0].mode = MC_MODE_ABSOLUTE;
    ASSERT_EQ(mc_move_pmac(info_, 0, -5.0f), NO_ERROR);
    EXPECT_EQ(info_->axes[0].rawPos, counts_of(-5.0));
    EXPECT_EQ(mc_move_pmac(info_, 0, 3e9f), ERR_MC_RANGE);  // beyond 32 bits
    EXPECT_EQ(mc_move_pmac(info_, 2, 1.0f), ERR_MC_AXIS_INACTIVE);
    // Moves are per axis: MC_ALL_AXES is refused as an invalid axis.
    EXPECT_EQ(mc_move_pmac(info_, MC_ALL_AXES, 1.0f), ERR_MC_INVALID_AXIS);
    info_->axes[1].joyOn = 1;
    messages_.clear();
    EXPECT_EQ(mc_move_pmac(info_, 1, 1.0f), ERR_MC_MISC);
    // With axis 1's joystick on, the move is refused with ERR_MC_MISC and one line naming joy_on.
    EXPECT_EQ(messages_.text(), "mc_move_pmac failed: joy_on\n");
}

TEST_F(PmacSlots, StatusAndError) {
    preset("long", "0,P159,0");
    preset("long", "0,P258,17");
    // Motor 1's status P159 reads 0, motor 2's error P258 reads 17, and the controller status P27
    // reads 21.
    preset("long", "0,P27,21");
    int32_t status = -1;
    ASSERT_EQ(mc_get_status_pmac(info_, 0, &status), NO_ERROR);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(calls(), "P159"), 2);  // read once more when 0
    ASSERT_EQ(mc_get_status_pmac(info_, 2, &status), NO_ERROR);
    // Axis 2 has no motor and reports status 4, and axis 3 reports 254.
    EXPECT_EQ(status, 4);
    ASSERT_EQ(mc_get_status_pmac(info_, 3, &status), NO_ERROR);
    EXPECT_EQ(status, 254);
    ASSERT_EQ(mc_get_status_pmac(info_, MC_CONTROLLER, &status), NO_ERROR);
    EXPECT_EQ(status, 21);
    int32_t all[8] = {};
    ASSERT_EQ(mc_get_error_pmac(info_, MC_ALL_AXES, all), NO_ERROR);
    // The MC_ALL_AXES error array gets 17 for motor 2, 255 for axis 2 and 254 for axis 3.
    EXPECT_EQ(all[1], 17);
    EXPECT_EQ(all[2], 255);
    EXPECT_EQ(all[3], 254);
    // Axis 10 is out of range and also writes a failure line.
    EXPECT_EQ(mc_get_status_pmac(info_, 10, &status), ERR_MC_INVALID_AXIS);
    EXPECT_TRUE(said("mc_get_status_pmac failed: ERR_MC_INVALID_AXIS\n")) << messages_.text();
}

TEST_F(PmacSlots, Positions) {
    int32_t counts = 0;
    EXPECT_EQ(mc_get_ipos_pmac(info_, 0, &counts), ERR_MC_NO_HOME);
    // Before home is found the read fails with ERR_MC_NO_HOME, but it still stores MC_RAW_POS_NA
    // in the output.
    EXPECT_EQ(counts, MC_RAW_POS_NA);
    EXPECT_TRUE(said("mc_get_ipos_pmac() failed: ERR_MC_NO_HOME\n")) << messages_.text();
    EXPECT_EQ(mc_get_ipos_pmac(info_, 3, &counts), ERR_MC_AXIS_INACTIVE);
    info_->axes[0].homeFound = 1;
    info_->axes[1].homeFound = 1;
    struct Case {
        const char* value;  // null: not delivered
        int32_t counts;
    };
    // Values are truncated toward zero: 1234.9 gives 1234 and -7.5 gives -7. A missing variable,
    // NaN, infinity, 3e9 and -2147483648 all give MC_RAW_POS_NA.
    const Case cases[] = {{nullptr, MC_RAW_POS_NA}, {"1234.9", 1234},   {"-7.5", -7},
                          {"nan", MC_RAW_POS_NA},   {"inf", MC_RAW_POS_NA}, {"3e9", MC_RAW_POS_NA},
                          {"-2147483648", MC_RAW_POS_NA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "undelivered");
        if (c.value != nullptr) preset("double", std::string("0,P167,") + c.value);
        else preset("undefine", "0,P167");
        ASSERT_EQ(mc_get_ipos_pmac(info_, 0, &counts), NO_ERROR);
        EXPECT_EQ(counts, c.counts);
    }
    // The log holds the value the simulator returned for the last case.
    EXPECT_NE(calls().find("PmacGetVariableDouble(0, P167, -2147483648)"), std::string::npos);
    preset("double", "0,P267,99");
    int32_t all[8] = {};
    ASSERT_EQ(mc_get_ipos_pmac(info_, MC_ALL_AXES, all), NO_ERROR);
    // The array is filled per axis: axis 1 reads P267 as 99, and the inactive axis 2 gets
    // MC_RAW_POS_NA.
    EXPECT_EQ(all[1], 99);
    EXPECT_EQ(all[2], MC_RAW_POS_NA);
}

TEST_F(PmacSlots, RevisionConfigurationAndAxisConfiguration) {
    // Firmware 3.1 is reported. Reading it stores the minor as boardMinor and prints one version
    // line.
    preset("version", "0,3.1");
    uint16_t major = 0;
    uint16_t minor = 0;
    ASSERT_EQ(mc_get_revision_pmac(info_, &major, &minor), NO_ERROR);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(info_->boardMinor, 1);
    EXPECT_EQ(messages_.text(), "Motion Controller Firmware version: major = 3\tminor = 1\n");
    // "stage_A.cfg" in four texts.
    const char name[17] = "stage_A.cfg\0\0\0\0\0";
    for (int i = 0; i < 4; ++i) {
        uint32_t packed = 0;
        // Packs each four-byte group lowest byte first into P3 to P6, the same scheme as
        // PmacSetup::text_long. The trailing zero bytes fill the last word.
        for (int b = 3; b >= 0; --b) packed = (packed << 8) | static_cast<uint8_t>(name[4 * i + b]);
        preset("long", "0,P" + std::to_string(3 + i) + "," + std::to_string(static_cast<int32_t>(packed)));
    }
    preset("long", "0,P7,2");
    preset("long", "0,P8,5");
    char text[MC_CONFIG_NAME_SIZE];
    ASSERT_EQ(mc_get_config_pmac(info_, text, &major, &minor), NO_ERROR);
    // Only the 16 bytes held in the four words are compared.
    EXPECT_EQ(std::memcmp(text, name, 16), 0);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 5);
    preset("long", "0,P201,-2");
    // P201 holds -2, and the axis configuration returns its low 16 bits, 0xFFFE.
    EXPECT_EQ(mc_get_axis_config_pmac(info_, 1), 0xFFFE);
    EXPECT_EQ(mc_get_axis_config_pmac(info_, 2), ERR_MC_AXIS_INACTIVE);
}

TEST_F(PmacSlots, HomeStateAndClamps) {
    preset("long", "0,M145,1");
    uint8_t found = 9;
    ASSERT_EQ(mc_home_state_pmac(info_, 0, &found), NO_ERROR);
    EXPECT_EQ(found, 1);
    // M145 at 1 reads as home found for axis 0 and also sets homeFound.
    EXPECT_EQ(info_->axes[0].homeFound, 1);
    ASSERT_EQ(mc_home_state_pmac(info_, 2, &found), NO_ERROR);
    // Axis 2 has no motor and reads as not found rather than failing.
    EXPECT_EQ(found, 0);
    int32_t clamped = -1;
    preset("long", "0,M197,0");
    ASSERT_EQ(mc_is_stage_clamped_pmac(info_, 0, &clamped), NO_ERROR);
    // For axis 0, M197 at 0 reads as clamped and M197 at 2 as unclamped. Axis 3 reads as
    // unclamped.
    EXPECT_EQ(clamped, 1);
    preset("long", "0,M197,2");
    ASSERT_EQ(mc_is_stage_clamped_pmac(info_, 0, &clamped), NO_ERROR);
    EXPECT_EQ(clamped, 0);
    ASSERT_EQ(mc_is_stage_clamped_pmac(info_, 3, &clamped), NO_ERROR);
    EXPECT_EQ(clamped, 0);
    info_->boardMajor = 2;
    info_->boardMinor = 1;
    // Under board version 2.1 the same clamp query is refused with ERR_MC_WRONG_VERSION.
    EXPECT_EQ(mc_is_stage_clamped_pmac(info_, 0, &clamped), ERR_MC_WRONG_VERSION);
}

TEST_F(PmacSlots, SwitchesWriteTheirVariables) {
    struct Case {
        const char* name;
        int32_t (*slot)(McInfo*);
        const char* call;
    };
    // Each entry pairs a switch slot with one write that must appear in its log.
    // auto_focus_zero_clear writes -1 to M987. cancel_delayed_motion also clears the motors' start
    // flags, which the next test checks.
    const Case cases[] = {
        {"enable_fkey", mc_enable_fkey_pmac, "PmacSetVariableLong(0, P975, 1)"},
        {"disable_fkey", mc_disable_fkey_pmac, "PmacSetVariableLong(0, P975, 0)"},
        {"enable_auto_clamp", mc_enable_auto_clamp_pmac, "PmacSetVariableLong(0, P93, 1)"},
        {"disable_auto_clamp", mc_disable_auto_clamp_pmac, "PmacSetVariableLong(0, P93, 0)"},
        {"enable_auto_focus", mc_enable_auto_focus_pmac, "PmacSetVariableLong(0, P87, 1)"},
        {"disable_auto_focus", mc_disable_auto_focus_pmac, "PmacSetVariableLong(0, P87, 0)"},
        {"auto_focus_zero_set", mc_auto_focus_zero_set_pmac, "PmacSetVariableLong(0, M987, 1)"},
        {"auto_focus_zero_clear", mc_auto_focus_zero_clear_pmac, "PmacSetVariableLong(0, M987, -1)"},
        {"disable_pos_report", mc_disable_pos_report_pmac, "PmacSetVariableLong(0, P976, 0)"},
        {"cancel_delayed_motion", mc_cancel_delayed_motion_pmac, "PmacSetVariableLong(0, P28, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.slot(info_), NO_ERROR);
        EXPECT_TRUE(wrote(calls(), c.call));
    }
    preset("long", "0,P86,5");
    int32_t on = -1;
    ASSERT_EQ(mc_is_auto_focus_enabled_pmac(info_, &on), NO_ERROR);
    EXPECT_EQ(on, 1);
    ASSERT_EQ(mc_is_auto_focus_zero_set_pmac(info_, &on), NO_ERROR);
    // With P86 at 5, both the enabled and the zero-set queries read 1. At 0 the zero-set query
    // reads 0.
    EXPECT_EQ(on, 1);
    preset("long", "0,P86,0");
    ASSERT_EQ(mc_is_auto_focus_zero_set_pmac(info_, &on), NO_ERROR);
    EXPECT_EQ(on, 0);
    info_->boardMinor = 0;  // 3.0 has no focus-zero command
    EXPECT_EQ(mc_auto_focus_zero_set_pmac(info_), ERR_MC_WRONG_VERSION);
    EXPECT_TRUE(said("mc_auto_focus_zero_set_pmac() failed - ERR_MC_WRONG_VERSION\n")) << messages_.text();
    EXPECT_EQ(mc_get_kind_pmac(info_), 2);
    // The backend reports kind 2 and eight axes.
    EXPECT_EQ(mc_get_axis_count_pmac(info_), 8);
    EXPECT_EQ(mc_set_align_view_indicator_pmac(info_, 1), NO_ERROR);
}

TEST_F(PmacSlots, CancelDelayedMotionStopsEveryMotor) {
    ASSERT_EQ(mc_cancel_delayed_motion_pmac(info_), NO_ERROR);
    const std::string log = calls();
    const size_t m1 = log.find("PmacSetVariableLong(0, P163, 0)");
    const size_t m2 = log.find("PmacSetVariableLong(0, P263, 0)");
    const size_t flag = log.find("PmacSetVariableLong(0, P28, 0)");
    ASSERT_NE(m2, std::string::npos) << log;
    EXPECT_LT(m1, m2);
    // Each motor's start flag is cleared in axis order before P28 is written.
    EXPECT_LT(m2, flag);
    EXPECT_EQ(log.find("P463"), std::string::npos);  // the inactive axis
}

TEST_F(PmacSlots, VectorAndDelayedMotion) {
    int32_t on = -1;
    ASSERT_EQ(mc_vect_motion_pmac(info_, 0), NO_ERROR);  // already off: nothing runs
    EXPECT_EQ(calls().find("P950"), std::string::npos);
    const uint64_t start = now_ms();
    ASSERT_EQ(mc_vect_motion_pmac(info_, 1), NO_ERROR);
    std::string log = calls();
    // Switching vector motion on writes P29, sets P950 to 4 and then reads P31.
    EXPECT_TRUE(wrote(log, "PmacSetVariableLong(0, P29, 1)"));
    EXPECT_TRUE(wrote(log, "PmacSetVariableLong(0, P950, 4)"));
    EXPECT_TRUE(wrote(log, "PmacGetVariableLong(0, P31"));
    ASSERT_EQ(mc_get_vect_motion_pmac(info_, &on), NO_ERROR);
    EXPECT_EQ(on, 1);
    // The clock checks are exact. Switching vector motion on and delaying motion take no time;
    // releasing the delay waits 100 ms.
    EXPECT_EQ(now_ms() - start, 0u);
    ASSERT_EQ(mc_delay_motion_pmac(info_, 1), NO_ERROR);
    EXPECT_EQ(now_ms() - start, 0u);
    ASSERT_EQ(mc_get_delay_motion_pmac(info_, &on), NO_ERROR);
    EXPECT_EQ(on, 1);
    ASSERT_EQ(mc_delay_motion_pmac(info_, 0), NO_ERROR);
    EXPECT_EQ(now_ms() - start, 100u);  // a release pauses
    ASSERT_EQ(mc_get_delay_motion_pmac(info_, &on), NO_ERROR);
    EXPECT_EQ(on, 0);
}

TEST_F(PmacSlots, PositionReports) {
    // Feature 0 (position reports) depends on the firmware version.
    info_->fwMajor = 9;
    ASSERT_EQ(mc_enable_pos_report_pmac(info_), NO_ERROR);
    EXPECT_TRUE(wrote(calls(), "PmacSetVariableLong(0, P976, 1)"));
    EXPECT_EQ(info_->posReportState, 1);
    // The switch-on time is stored as 1'300'000'000.
    EXPECT_EQ(info_->posReportOnTime, 1'300'000'000);
    ASSERT_EQ(mc_enable_pos_report_pmac(info_), NO_ERROR);  // on already: nothing
    EXPECT_EQ(calls().find("P976"), std::string::npos);
    ASSERT_EQ(mc_axis_pos_report_pmac(info_, MC_ALL_AXES, 1), NO_ERROR);
    const std::string log = calls();
    // With MC_ALL_AXES only the motor axes get P168 and P268. The inactive axis 2 keeps
    // posReportOn at 0.
    EXPECT_TRUE(wrote(log, "PmacSetVariableLong(0, P168, 1)")) << log;
    EXPECT_TRUE(wrote(log, "PmacSetVariableLong(0, P268, 1)")) << log;
    EXPECT_EQ(info_->axes[2].posReportOn, 0);
    EXPECT_EQ(info_->axes[1].posReportOn, 1);
    messages_.clear();
    EXPECT_EQ(mc_axis_pos_report_pmac(info_, 12, 1), ERR_MC_INVALID_AXIS);
    // Axis 12 is refused, and the message names it.
    EXPECT_TRUE(said("axis 12\n")) << messages_.text();
}

TEST_F(PmacSlots, NoClosedLoopAxes) {
    uint8_t flag = 9;
    // The backend reports no external closed loop. Enabling one still returns NO_ERROR, and axis 8
    // is out of range.
    EXPECT_EQ(g_mc_pmac_ops.get_supports_external_closed_loop(info_, 0, &flag), NO_ERROR);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(g_mc_pmac_ops.set_external_closed_loop_enabled(info_, 1, 1), NO_ERROR);
    EXPECT_EQ(g_mc_pmac_ops.get_external_closed_loop_amp_fault(info_, 8, &flag), ERR_MC_INVALID_AXIS);
}

}  // namespace
