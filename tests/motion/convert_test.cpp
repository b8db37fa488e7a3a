// Readiness, firmware features and unit conversions.
#include <cfloat>

#include "errors/err_codes.h"
#include "model_fixture.h"

namespace {

TEST(McFeatures, FirmwareVersionsPerBackend) {
    struct Case {
        int32_t kind;
        uint16_t major;
        uint16_t minor;
        int32_t feature;
        int32_t arg;
        bool supported;
    };
    // Each row gives the backend kind, the firmware major and minor version, the feature number,
    // an argument and the expected answer. For feature 2 the argument decides: 52999 and 689999
    // are supported, 53000 is not. PXX supports features 4 and 2 at version 0.0, and neither
    // MC_KIND_NONE nor feature 7 is ever supported.
    const Case cases[] = {
        {MC_KIND_NOVA, 0, 4, 0, 0, true},     {MC_KIND_NOVA, 0, 3, 0, 0, false},
        {MC_KIND_PMAC, 0, 4, 1, 0, false},    {MC_KIND_PMAC, 0, 5, 1, 0, true},
        {MC_KIND_NOVA, 2, 0, 3, 0, false},    {MC_KIND_NOVA, 2, 1, 3, 0, true},
        {MC_KIND_NOVA, 9, 9, 4, 0, false},    {MC_KIND_PMAC, 0, 6, 4, 0, true},
        {MC_KIND_NOVA, 2, 3, 5, 0, true},     {MC_KIND_PMAC, 1, 7, 5, 0, false},
        {MC_KIND_PMAC, 1, 8, 6, 0, true},     {MC_KIND_NOVA, 3, 0, 6, 0, true},
        {MC_KIND_NOVA, 0, 0, 2, 52999, true}, {MC_KIND_PMAC, 0, 0, 2, 53000, false},
        {MC_KIND_PMAC, 0, 0, 2, 689999, true}, {MC_KIND_NOVA, 9, 9, 2, 0, false},
        {MC_KIND_PXX, 0, 0, 4, 0, true},      {MC_KIND_PXX, 0, 0, 2, 0, true},
        {MC_KIND_NONE, 9, 9, 0, 0, false},    {MC_KIND_NOVA, 9, 9, 7, 0, false},
    };
    McInfo info{};
    for (const Case& c : cases) {
        info.kind = c.kind;
        info.fwMajor = c.major;
        info.fwMinor = c.minor;
        EXPECT_EQ(mc_feature_supported(c.feature, &info, c.arg), c.supported)
            << "kind " << c.kind << " fw " << c.major << "." << c.minor << " feature " << c.feature;
    }
    // A null record reports no feature.
    EXPECT_FALSE(mc_feature_supported(0, nullptr, 0));
}

TEST(McCheckReady, ControllerStateOnlyWithFeatureFive) {
    EXPECT_EQ(mc_check_ready(nullptr), ERR_MC_NOT_AVAIL);
    McInfo info{};
    info.kind = MC_KIND_NOVA;
    info.fwMajor = 2;
    info.fwMinor = 2;
    info.state = MC_STATE_ESTOP;
    // On NOVA the state counts only from firmware 2.3, the version at which feature 5 turns on in
    // the table above.
    EXPECT_EQ(mc_check_ready(&info), NO_ERROR);  // too old to know its state
    info.fwMinor = 3;
    // A state outside the three known values gives ERR_MC_MISC.
    const std::pair<int32_t, int32_t> states[] = {
        {MC_STATE_READY, NO_ERROR}, {MC_STATE_RESET, ERR_MC_NEEDS_RESET}, {MC_STATE_ESTOP, ERR_MC_KILL_SWITCH}, {7, ERR_MC_MISC}};
    for (const auto& [state, err] : states) {
        info.state = state;
        EXPECT_EQ(mc_check_ready(&info), err) << state;
    }
}

// A correction table that adds 0.5 inside [-10, 10].
class ShiftTable : public McCorrectionTable {
public:
    bool map(double in, double* out) const override {
        // A false result here makes the conversion return FLT_MAX, as the 20-unit case below
        // shows.
        if (in < -10 || in > 10) return false;
        *out = in + 0.5;
        return true;
    }
};

class McConvert : public ::testing::Test {
protected:
    // Each of the six axes gets 200 steps x 10 microsteps x 5 pitch = 10000 counts per unit. It is
    // marked active and homed, and its raw position is MC_RAW_POS_NA, so every read goes to the
    // controller.
    void SetUp() override {
        info_ = mc_alloc_info();
        const char labels[] = {'X', 'Y', 'Z', 'R', 'P', 'T'};
        for (int i = 0; i < 6; ++i) {
            McAxis& a = info_->axes[i];
            a.label = labels[i];
            a.active = 1;
            a.steps = 200;
            a.pitch = 5;
            a.microsteps = 10;
            a.velScale = 16;
            a.homeFound = 1;
            a.rawPos = MC_RAW_POS_NA;
        }
        // The axes are found from the labels just set, so the label order decides which index
        // becomes Y or T.
        mc_find_axes(info_);
        info_->kind = MC_KIND_NOVA;
        // The fake is reset and its backends registered before its table becomes the active ops.
        fake_reset();
        gl_mc_ops = fake_ops();
    }
    void TearDown() override {
        mc_free_info(info_);
        fake_unregister();
    }
    McInfo* info_ = nullptr;
    testing_support::CaptureMessages messages_;
};

TEST_F(McConvert, CountsToUserUnits) {
    // 10000 counts per unit on X; a 360th of that per degree on R, P, T.
    EXPECT_FLOAT_EQ(mc_counts_to_pos(info_, 0, 25000), 2.5f);
    EXPECT_FLOAT_EQ(mc_counts_to_pos(info_, 3, 2500), 90.0f);
    info_->axes[0].zero = 1.0f;
    info_->axes[0].userZero = 0.25f;
    // 25000 / 10000 = 2.5, less the zero of 1.0 and the user zero of 0.25, gives 1.25.
    EXPECT_FLOAT_EQ(mc_counts_to_pos(info_, 0, 25000), 1.25f);
    info_->axes[1].pitch = 0;
    // A pitch of 0 gives no counts per unit, and the result is FLT_MAX.
    EXPECT_EQ(mc_counts_to_pos(info_, 1, 25000), FLT_MAX);
    info_->axes[2].invTable = new ShiftTable;
    // 20000 counts is 2.0, and the table adds 0.5.
    EXPECT_FLOAT_EQ(mc_counts_to_pos(info_, 2, 20000), 2.5f);
    EXPECT_EQ(mc_counts_to_pos(info_, 2, 200000), FLT_MAX);  // 20 lies outside the table
}

TEST_F(McConvert, TAxisWrapsByTheYAxis) {
    struct Case {
        double degrees;
        int y;  // 1 active, 0 inactive, -1 none
        float expected;
    };
    // With Y active the angle wraps into (-180, 180]: 190 gives -170, -180 gives 180, 730 gives
    // 10. With Y inactive it wraps into [0, 360): -90 gives 270. With no Y axis at all no wrap is
    // done.
    const Case cases[] = {{190, 1, -170}, {190, 0, 190}, {190, -1, 190}, {-180, 1, 180}, {180, 1, 180},
                          {-90, 0, 270},  {-90, -1, -90}, {730, 1, 10},  {-190, 1, 170}};
    // One count per degree.
    info_->axes[5].steps = 360;
    info_->axes[5].pitch = 1;
    info_->axes[5].microsteps = 1;
    for (const Case& c : cases) {
        info_->axes[1].active = c.y == 1;
        // Labelling Y as W leaves mc_find_axes with no Y axis.
        info_->axes[1].label = c.y < 0 ? 'W' : 'Y';
        mc_find_axes(info_);
        EXPECT_EQ(mc_counts_to_pos(info_, 5, static_cast<int32_t>(c.degrees)), c.expected) << c.degrees << " y " << c.y;
    }
}

TEST_F(McConvert, LinearVelocity) {
    // f = 5 * 200 * 10 * 16 * 32768 / 8000000 = 655.36
    float actual = 0;
    ASSERT_EQ(mc_set_lin_velocity(info_, 0, 2.0f, &actual), NO_ERROR);
    // 2.0 x 655.36 = 1310.72, sent as 1311.
    EXPECT_EQ(fake().take(), Calls{"set_velocity 0 1311"});
    // The speed reported back is that of the integer sent: 1311 / 655.36 is about 2.0004.
    EXPECT_NEAR(actual, 1311 / 655.36, 1e-4);
    // 30 units/s would need 19661: refused, not wrapped to 16 bits.
    EXPECT_EQ(mc_set_lin_velocity(info_, 0, 30.0f, &actual), ERR_PARAM_OUT_OF_RANGE);
    // Zero and negative speeds are refused like the too-fast one.
    EXPECT_EQ(mc_set_lin_velocity(info_, 0, 0.0f, &actual), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mc_set_lin_velocity(info_, 0, -1.0f, &actual), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mc_set_lin_velocity(info_, 8, 1.0f, &actual), ERR_MC_INVALID_AXIS);
    info_->axes[1].microsteps = 0;
    // With microsteps 0 the scale factor cannot be formed, and the axis config is refused.
    EXPECT_EQ(mc_set_lin_velocity(info_, 1, 1.0f, &actual), ERR_MC_INVALID_CONFIG);
    // No failing call reaches the backend.
    EXPECT_EQ(fake().take(), Calls{});
    EXPECT_EQ(messages_.text(), "mc_set_lin_velocity() failed - ERR_PARAM_OUT_OF_RANGE\n"
                                "mc_set_lin_velocity() failed - ERR_PARAM_OUT_OF_RANGE\n"
                                "mc_set_lin_velocity() failed - ERR_PARAM_OUT_OF_RANGE\n"
                                "mc_set_lin_velocity() failed - ERR_MC_INVALID_AXIS\n"
                                "mc_set_lin_velocity() failed - ERR_MC_INVALID_CONFIG\n");
}

TEST_F(McConvert, PositionOfOneAxis) {
    float pos = 0;
    fake().ipos[0] = 12345;
    ASSERT_EQ(mc_get_pos(info_, 0, &pos), NO_ERROR);
    // 12345 / 10000 = 1.2345, and the raw count is kept on the axis.
    EXPECT_FLOAT_EQ(pos, 1.2345f);
    EXPECT_EQ(info_->axes[0].rawPos, 12345);
    fake().take();
    ASSERT_EQ(mc_get_pos(info_, 0, &pos), NO_ERROR);  // the stored raw value serves
    EXPECT_EQ(fake().take(), Calls{});
    // Under the joystick the value read is not stored.
    info_->axes[1].joyOn = 1;
    fake().ipos[1] = 500;
    ASSERT_EQ(mc_get_pos(info_, 1, &pos), NO_ERROR);
    // The raw position stays MC_RAW_POS_NA, so the next read goes to the controller again.
    EXPECT_EQ(info_->axes[1].rawPos, MC_RAW_POS_NA);
}

TEST_F(McConvert, PositionFailures) {
    float pos = 0;
    info_->axes[0].active = 0;
    info_->axes[1].homeFound = 0;
    fake().ipos[2] = MC_RAW_POS_NA;
    EXPECT_EQ(mc_get_pos(info_, 0, &pos), ERR_MC_AXIS_INACTIVE);
    EXPECT_EQ(mc_get_pos(info_, 1, &pos), ERR_MC_NO_HOME);
    // A controller answer of MC_RAW_POS_NA is reported as ERR_MC_GET_POS.
    EXPECT_EQ(mc_get_pos(info_, 2, &pos), ERR_MC_GET_POS);
    EXPECT_EQ(mc_get_pos(info_, 9, &pos), ERR_MC_INVALID_AXIS);
    fake().fail["get_ipos"] = ERR_MC_RECV_TIMEOUT;
    // A failing controller read returns the backend's own error code.
    EXPECT_EQ(mc_get_pos(info_, 3, &pos), ERR_MC_RECV_TIMEOUT);
    EXPECT_EQ(mc_get_pos(nullptr, 3, &pos), ERR_MC_NOT_AVAIL);
    // Every failure prints an mc_get_pos line, the null-record case included.
    EXPECT_EQ(messages_.text(), "mc_get_pos() failed: ERR_MC_AXIS_INACTIVE\nmc_get_pos() failed: ERR_MC_NO_HOME\n"
                                "mc_get_pos() failed: ERR_MC_GET_POS\nmc_get_pos() failed: ERR_MC_INVALID_AXIS\n"
                                "mc_get_pos() failed: ERR_MC_RECV_TIMEOUT\nmc_get_pos() failed: ERR_MC_NOT_AVAIL\n");
}

TEST_F(McConvert, PositionsOfAllAxes) {
    for (int i = 0; i < MC_MAX_AXES; ++i) fake().ipos[i] = 10000 * (i + 1);
    fake().ipos[1] = MC_RAW_POS_NA;
    info_->axes[0].rawPos = 5000;  // known already
    float pos[MC_MAX_AXES];
    ASSERT_EQ(mc_get_pos(info_, MC_ALL_AXES, pos), NO_ERROR);
    // All axes are read with one get_ipos call on 8.
    EXPECT_EQ(fake().take(), Calls{"get_ipos 8"});
    // Axis 0 uses its stored 5000 counts, 0.5, and not the 10000 the controller would give.
    EXPECT_FLOAT_EQ(pos[0], 0.5f);
    // An axis whose counts are MC_RAW_POS_NA gets FLT_MAX, and the others are still converted.
    EXPECT_EQ(pos[1], FLT_MAX);
    EXPECT_FLOAT_EQ(pos[2], 3.0f);
    EXPECT_EQ(pos[6], FLT_MAX);  // inactive
}

}  // namespace
