// The serial controller's slots over the pseudo-terminal: what each sends
// for each axis argument, what it mirrors into the axis table, and what it
// answers.
#include <array>
#include <functional>

#include "nova_fixture.h"

namespace {

// Exercises the serial controller's slot functions through NovaTest, whose info_, commands(),
// with_model, said, clock_ and sim_ come from nova_fixture.h. Each check calls a slot and then
// drains what the simulated controller received, so a test asserts both the returned code and the
// exact text on the line; nullptr or an empty list means nothing was sent. Axis arguments cover
// single axes, MC_ALL_AXES (sent on the line as axis 6), MC_CONTROLLER and out-of-range numbers,
// and the tests also check the fields mirrored into info_->axes. Fault injection on the simulated
// serial line covers retries and malformed replies. sent_ wraps commands() so run_axes can drain
// the log without knowing the fixture.
class NovaSlots : public NovaTest {
protected:
    std::function<std::vector<std::string>()> sent_ = [this] { return commands(); };
};

// Axis 4 is treated as inactive here: addressed alone it still gets commands, but an MC_ALL_AXES
// setting does not reach its table entry, and a status request for it asks only for errors.
constexpr int32_t kInactive = 4;

// One row of an axis sweep: the argument, the expected return code and the single expected
// command.
struct AxisCase {
    int32_t axis;
    int32_t result;
    const char* sent;  // nullptr: nothing sent
};

// Runs `slot` for each case, checking the result and the text sent.
template <typename Sent, typename Slot, size_t N>
void run_axes(Sent commands, const char* name, const std::array<AxisCase, N>& cases, Slot slot) {
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(std::string(name) + " axis " + std::to_string(c.axis));
        EXPECT_EQ(slot(c.axis), c.result);
        // Draining after every call makes each case's expectation independent of the cases before
        // it, and it proves that a refused case sent nothing.
        const std::vector<std::string> sent = commands();
        if (c.sent == nullptr) {
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_EQ(sent, std::vector<std::string>{c.sent});
        }
    }
}

TEST_F(NovaSlots, SettingsAddressAnAxisOrEveryAxisAndMirrorIntoTheAxisTable) {
    // Only 0 to 5 and MC_ALL_AXES are accepted. 6, 7, -1, 10 and MC_CONTROLLER are refused before
    // sending, because 6 is the wire form of "all axes" and not a real axis.
    const std::array<AxisCase, 9> accel{{{0, NO_ERROR, "AA 0 500 "},
                                         {kInactive, NO_ERROR, "AA 4 500 "},
                                         {5, NO_ERROR, "AA 5 500 "},
                                         {6, ERR_MC_INVALID_AXIS, nullptr},
                                         {7, ERR_MC_INVALID_AXIS, nullptr},
                                         {MC_ALL_AXES, NO_ERROR, "AA 6 500 "},
                                         {MC_CONTROLLER, ERR_MC_INVALID_AXIS, nullptr},
                                         {-1, ERR_MC_INVALID_AXIS, nullptr},
                                         {10, ERR_MC_INVALID_AXIS, nullptr}}};
    run_axes(sent_, "accel", accel, [&](int32_t axis) { return mc_set_accel_nova(info_, axis, 500); });
    // Every active axis took the value for axis 6; the inactive ones only
    // when addressed alone.
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) EXPECT_EQ(info_->axes[i].accel, i < 6 ? 500 : 0) << i;
    // Zeroing axis 4 first makes the check below show that it is skipped. After the all-axes
    // velocity of 16383, only indices 0 to 3 hold it in the table, yet the model's axis 5 took the
    // value, so the controller was set even where the table was not.
    info_->axes[kInactive].velocity = 0;
    ASSERT_EQ(mc_set_velocity_nova(info_, MC_ALL_AXES, 16383), NO_ERROR);
    EXPECT_EQ(commands(), std::vector<std::string>{"AR 6 16383 "});
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) EXPECT_EQ(info_->axes[i].velocity, i < 4 ? 16383 : 0) << i;
    with_model([](NovaControllerState& s) { EXPECT_EQ(s.axes[5].velocity, 16383); });
    // Each refused accel call logs this failure line.
    EXPECT_TRUE(said("mc_set_accel_nova() failed - ERR_MC_INVALID_AXIS\n")) << messages_.text();

    const std::array<AxisCase, 4> stop{{{3, NO_ERROR, "ST 3 "},
                                        {MC_ALL_AXES, NO_ERROR, "ST 6 "},
                                        {6, ERR_MC_INVALID_AXIS, nullptr},
                                        {MC_CONTROLLER, ERR_MC_INVALID_AXIS, nullptr}}};
    run_axes(sent_, "stop", stop, [&](int32_t axis) { return mc_stop_nova(info_, axis); });
    const std::array<AxisCase, 3> report{{{1, NO_ERROR, "AP 1 0 "},
                                          {MC_ALL_AXES, NO_ERROR, "AP 6 0 "},
                                          {7, ERR_MC_INVALID_AXIS, nullptr}}};
    // Set to 1 beforehand so the check after the sweep shows that "AP 1 0 " mirrored 0 into the
    // table.
    info_->axes[1].posReportOn = 1;
    run_axes(sent_, "position report", report,
             [&](int32_t axis) { return mc_axis_pos_report_nova(info_, axis, 0); });
    EXPECT_EQ(info_->axes[1].posReportOn, 0);
}

// Bounds: accel is accepted from 1 to 32767, so 0 and 32768 are refused. Velocity is refused at 0
// and at 16384, while 16383 is accepted in the test above. Mode 2 and a 40-character label are
// refused too. None of the refusals reaches the line.
TEST_F(NovaSlots, ValuesOutsideTheirRangeAreRefusedBeforeSending) {
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t result;
        const char* sent;
    };
    const Case cases[] = {
        {"accel 0", [&] { return mc_set_accel_nova(info_, 0, 0); }, ERR_PARAM_OUT_OF_RANGE, nullptr},
        {"accel 32768", [&] { return mc_set_accel_nova(info_, 0, 32768); }, ERR_PARAM_OUT_OF_RANGE, nullptr},
        {"accel 32767", [&] { return mc_set_accel_nova(info_, 0, 32767); }, NO_ERROR, "AA 0 32767 "},
        {"accel 1", [&] { return mc_set_accel_nova(info_, 0, 1); }, NO_ERROR, "AA 0 1 "},
        {"velocity 16384", [&] { return mc_set_velocity_nova(info_, 0, 16384); }, ERR_PARAM_OUT_OF_RANGE, nullptr},
        {"velocity 0", [&] { return mc_set_velocity_nova(info_, 0, 0); }, ERR_PARAM_OUT_OF_RANGE, nullptr},
        {"mode 2", [&] { return mc_set_mode_nova(info_, 0, 2); }, ERR_PARAM_OUT_OF_RANGE, nullptr},
        {"label too long", [&] { return mc_fkey_label_nova(info_, std::string(40, 'x').c_str()); },
         ERR_PARAM_OUT_OF_RANGE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.result);
        const std::vector<std::string> sent = commands();
        EXPECT_EQ(sent, c.sent != nullptr ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
    }
    // The refused calls left the table alone: axis 0 holds 1, the last accepted value.
    EXPECT_EQ(info_->axes[0].accel, 1);
}

// For a single axis, mode is sent only when it differs from the table, so the repeated ABSOLUTE
// sends nothing. MC_ALL_AXES always sends, so the same call twice gives two "MM 6 0 " and still
// updates axis 1's entry.
TEST_F(NovaSlots, ModeIsSentWhenItChangesOrForEveryAxis) {
    ASSERT_EQ(mc_set_mode_nova(info_, 1, MC_MODE_ABSOLUTE), NO_ERROR);
    ASSERT_EQ(mc_set_mode_nova(info_, 1, MC_MODE_ABSOLUTE), NO_ERROR);
    EXPECT_EQ(commands(), std::vector<std::string>{"MM 1 1 "});
    EXPECT_EQ(info_->axes[1].mode, MC_MODE_ABSOLUTE);
    ASSERT_EQ(mc_set_mode_nova(info_, MC_ALL_AXES, MC_MODE_RELATIVE), NO_ERROR);
    ASSERT_EQ(mc_set_mode_nova(info_, MC_ALL_AXES, MC_MODE_RELATIVE), NO_ERROR);
    EXPECT_EQ(commands(), (std::vector<std::string>{"MM 6 0 ", "MM 6 0 "}));
    EXPECT_EQ(info_->axes[1].mode, MC_MODE_RELATIVE);
}

// The model gives axis i status 10+i and error 20+i, and the controller status 7 and error 21. An
// active axis sends RS then RE. The inactive axis sends only RE and gets status 254 without
// asking. MC_ALL_AXES fills all eight slots, with 4 and 255 for the two slots beyond the
// controller's six axes. A refused axis writes and sends nothing.
TEST_F(NovaSlots, StatusAndErrorsPerAxisForEveryAxisAndForTheController) {
    with_model([](NovaControllerState& s) {
        for (int32_t i = 0; i < 6; ++i) {
            s.axes[static_cast<size_t>(i)].status = static_cast<uint16_t>(10 + i);
            s.axes[static_cast<size_t>(i)].error = static_cast<uint16_t>(20 + i);
        }
        s.controllerStatus = 7;
        s.controllerError = 21;
    });
    struct Case {
        int32_t axis;
        int32_t result;
        std::vector<int32_t> status;  // empty: not written
        std::vector<int32_t> error;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {0, NO_ERROR, {10}, {20}, {"RS ", "RE "}},
        {3, NO_ERROR, {13}, {23}, {"RS ", "RE "}},
        {kInactive, NO_ERROR, {254}, {24}, {"RE "}},
        {MC_ALL_AXES, NO_ERROR, {10, 11, 12, 13, 14, 15, 4, 4}, {20, 21, 22, 23, 24, 25, 255, 255}, {"RS ", "RE "}},
        {MC_CONTROLLER, NO_ERROR, {7}, {21}, {"RS ", "RE "}},
        {6, ERR_MC_INVALID_AXIS, {}, {}, {}},
        {7, ERR_MC_INVALID_AXIS, {}, {}, {}},
        {-1, ERR_MC_INVALID_AXIS, {}, {}, {}},
        {10, ERR_MC_INVALID_AXIS, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        std::array<int32_t, MC_MAX_AXES> status{};
        std::array<int32_t, MC_MAX_AXES> error{};
        // The -1 sentinel tells unwritten slots apart from any real value.
        status.fill(-1);
        error.fill(-1);
        EXPECT_EQ(mc_get_status_nova(info_, c.axis, status.data()), c.result);
        EXPECT_EQ(mc_get_error_nova(info_, c.axis, error.data()), c.result);
        for (size_t i = 0; i < c.status.size(); ++i) {
            EXPECT_EQ(status[i], c.status[i]) << i;
            EXPECT_EQ(error[i], c.error[i]) << i;
        }
        if (c.status.empty()) {
            EXPECT_EQ(status[0], -1);
        }
        EXPECT_EQ(commands(), c.sent);
    }
    EXPECT_TRUE(said("mc_get_status_nova failed: ERR_MC_INVALID_AXIS\n")) << messages_.text();
}

// With the reply cut four times, each of the first four tries logs a receive error and a retry,
// and the fifth reads the stopped status. On the virtual clock that costs 4 × 5000 µs = 20000 µs,
// one poll interval per retry.
TEST_F(NovaSlots, StatusRetriesFiveExchangesAfterThePollInterval) {
    // The ACK comes, the line does not: a reply failure; no ACK at all is a
    // send failure.
    sim_.serial().fault_reply_to("RS", ReplyFault::cut(1), 4);
    int32_t status = -1;
    const uint64_t slept = clock_.elapsed_us();
    EXPECT_EQ(mc_get_status_nova(info_, 0, &status), NO_ERROR);
    EXPECT_EQ(status, kelm::sim::kNovaSimStopped);
    EXPECT_EQ(clock_.elapsed_us() - slept, 4u * 5000u);
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        expected += "mc_get_status_nova: recv error " + std::to_string(ERR_MC_RECV_TIMEOUT) + "\n";
        expected += "mc_get_status_nova retry\n";
    }
    EXPECT_EQ(messages_.text(), expected);
    messages_.clear();
    // Five silent replies exhaust every try, so the call fails with ERR_MC_CANT_GET_STATUS.
    sim_.serial().fault_reply_to("RS", ReplyFault::silence(), 5);
    EXPECT_EQ(mc_get_status_nova(info_, 0, &status), ERR_MC_CANT_GET_STATUS);
    EXPECT_TRUE(said("mc_get_status_nova: send error " + std::to_string(ERR_MC_RECV_TIMEOUT) + "\n"));
    // The log was not drained between the calls: five RS from the first call (four failed and one
    // good) plus five from the second.
    EXPECT_EQ(commands().size(), 4u + 1u + 5u);
    EXPECT_TRUE(said("mc_get_status_nova failed: ERR_MC_CANT_GET_STATUS\n")) << messages_.text();
}

// The model positions 100*i − 150 give −150, −50, 50, 150, 250 and 350. Axis 3's "no position"
// surfaces as MC_RAW_POS_NA, and so do slots 6 and 7. A single-axis query writes element 0, so
// axis 1 gives counts[0] = −50. The inactive axis 4 still reports 250 in the all-axes read.
TEST_F(NovaSlots, RawPositionsOfAnActiveHomedAxisOrOfEveryAxis) {
    with_model([](NovaControllerState& s) {
        for (int32_t i = 0; i < 6; ++i) s.axes[static_cast<size_t>(i)].position = 100 * i - 150;
        s.axes[3].position = kelm::sim::kNovaSimNoPosition;
    });
    std::array<int32_t, MC_MAX_AXES> counts{};
    ASSERT_EQ(mc_get_ipos_nova(info_, MC_ALL_AXES, counts.data()), NO_ERROR);
    EXPECT_EQ(counts, (std::array<int32_t, MC_MAX_AXES>{-150, -50, 50, MC_RAW_POS_NA, 250, 350, MC_RAW_POS_NA,
                                                         MC_RAW_POS_NA}));
    ASSERT_EQ(mc_get_ipos_nova(info_, 1, counts.data()), NO_ERROR);
    EXPECT_EQ(counts[0], -50);
    EXPECT_EQ(commands(), (std::vector<std::string>{"RP ", "RP "}));
    struct Case {
        int32_t axis;
        int32_t result;
    };
    // The refused cases below must send nothing. The inactive and unhomed refusals still set
    // counts[0] to MC_RAW_POS_NA, while an invalid axis leaves it alone.
    info_->axes[1].homeFound = 0;
    for (const Case& c : {Case{kInactive, ERR_MC_AXIS_INACTIVE}, Case{1, ERR_MC_NO_HOME}, Case{6, ERR_MC_INVALID_AXIS},
                          Case{MC_CONTROLLER, ERR_MC_INVALID_AXIS}}) {
        SCOPED_TRACE(c.axis);
        counts[0] = 0;
        EXPECT_EQ(mc_get_ipos_nova(info_, c.axis, counts.data()), c.result);
        if (c.result != ERR_MC_INVALID_AXIS) {
            EXPECT_EQ(counts[0], MC_RAW_POS_NA);
        }
    }
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(said("mc_get_ipos_nova() failed: ERR_MC_NO_HOME\n")) << messages_.text();
}

// The revision is mirrored into fwMajor and fwMinor and logged. A 15-character configuration name
// is accepted; the 16-character one in the next test is refused. mc_get_axis_config_nova returns
// the value itself, or an error code for MC_ALL_AXES, which sends nothing.
TEST_F(NovaSlots, RevisionConfigurationAndAxisConfiguration) {
    uint16_t major = 0;
    uint16_t minor = 0;
    ASSERT_EQ(mc_get_revision_nova(info_, &major, &minor), NO_ERROR);
    EXPECT_EQ(info_->fwMajor, 2);
    EXPECT_EQ(info_->fwMinor, 3);
    EXPECT_TRUE(said("Motion Controller Firmware version: major = 2\tminor = 3\n"));
    with_model([](NovaControllerState& s) {
        s.configName = "fifteen_chars_x";
        s.axes[3].config = 77;
    });
    char name[MC_CONFIG_NAME_SIZE] = {};
    ASSERT_EQ(mc_get_config_nova(info_, name, &major, &minor), NO_ERROR);
    EXPECT_STREQ(name, "fifteen_chars_x");
    EXPECT_EQ(mc_get_axis_config_nova(info_, 3), 77);
    EXPECT_EQ(mc_get_axis_config_nova(info_, MC_ALL_AXES), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(commands(), (std::vector<std::string>{"RR ", "RC ", "GC 3 "}));
}

// Each malformed reply is injected with its ACK, so the failure comes from parsing, not from
// transport. Every call must fail and leave its outputs untouched. Examples of bad fields: 70000
// does not fit 16 bits, and 4294967296 is 2^32.
TEST_F(NovaSlots, ReplyFieldsBeyondTheirBoundsFailWithoutWritingAnything) {
    struct Case {
        const char* name;
        std::string reply;
        std::function<int32_t()> call;
    };
    char name[MC_CONFIG_NAME_SIZE] = "kept";
    uint16_t major = 9;
    uint16_t minor = 9;
    int32_t values[MC_MAX_AXES] = {-1, -1, -1, -1, -1, -1, -1, -1};
    const Case cases[] = {
        {"a name of 16 characters", "RC sixteen_chars_xy 1 0 ", [&] { return mc_get_config_nova(info_, name, &major, &minor); }},
        {"a version beyond 16 bits", "RR 70000 3 ", [&] { return mc_get_revision_nova(info_, &major, &minor); }},
        {"a version field missing", "RR 2 ", [&] { return mc_get_revision_nova(info_, &major, &minor); }},
        {"a status field missing", "RS 0 0 0 0 0 0", [&] { return mc_get_status_nova(info_, MC_ALL_AXES, values); }},
        {"a position beyond 32 bits", "RP 0 0 0 0 0 4294967296",
         [&] { return mc_get_ipos_nova(info_, MC_ALL_AXES, values); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is asked five times: each gets the bad reply.
        sim_.serial().fault_reply_to("R", ReplyFault::replace(std::string(1, kelm::sim::kNovaSimAck) +
                                                               NovaControllerModel::line(c.reply)),
                                     5);
        EXPECT_NE(c.call(), NO_ERROR);
        // Drops any replacements a case left unused before the next case runs.
        sim_.serial().clear_faults();
    }
    EXPECT_STREQ(name, "kept");
    EXPECT_EQ(major, 9);
    EXPECT_EQ(minor, 9);
    // get_ipos sets every slot to MC_RAW_POS_NA before parsing, so a bad reply leaves all slots at
    // that value, not the −1 the array started with.
    EXPECT_EQ(values[0], MC_RAW_POS_NA);  // preset by get_ipos, never half-filled
    EXPECT_EQ(values[5], MC_RAW_POS_NA);
    EXPECT_EQ(info_->fwMajor, 2);
}

// The value preset to 7 shows that each query really writes 0. The kind and axis count come back
// without sending, and the unused13 slot is null.
TEST_F(NovaSlots, SlotsTheControllerLacksAnswerZero) {
    const McOps& ops = g_mc_nova_ops;
    int32_t value = 7;
    EXPECT_EQ(ops.get_vect_motion(info_, &value), NO_ERROR);
    EXPECT_EQ(value, 0);
    value = 7;
    EXPECT_EQ(ops.get_delay_motion(info_, &value), NO_ERROR);
    EXPECT_EQ(value, 0);
    value = 7;
    EXPECT_EQ(ops.is_stage_clamped(info_, 0, &value), NO_ERROR);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ops.queue_joystick(info_, 0, MC_JOY_QUEUE_EXECUTE), NO_ERROR);
    EXPECT_EQ(ops.set_align_view_indicator(info_, 1), NO_ERROR);
    EXPECT_EQ(ops.get_kind(info_), MC_KIND_NOVA);
    EXPECT_EQ(ops.get_axis_count(info_), 6);
    EXPECT_EQ(ops.unused13, nullptr);
    EXPECT_TRUE(commands().empty());
}

}  // namespace
