// The serial controller's joystick, moves, position reports and events
// over the pseudo-terminal.
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "nova_fixture.h"

namespace {

using NovaMotion = NovaTest;

TEST_F(NovaMotion, JoystickIsCheckedThroughTheStatusWhenTheFirmwareCan) {
    struct Case {
        const char* name;
        uint16_t fwMinor;  // 3: feature 6 supported; 2: not
        bool follows;      // the controller puts the axes under the joystick
        int32_t result;
        std::vector<std::string> sent;
    };
    // With minor 3 the enable is checked by a status read and the controller's refusal fails it;
    // with minor 2 the JE alone counts as success.
    const Case cases[] = {
        {"checked", 3, true, NO_ERROR, {"JE 6 ", "RS "}},
        {"checked, refused", 3, false, ERR_MC_JOYSTICK_ENABLE, {"JE 6 ", "RS "}},
        {"not checked", 2, false, NO_ERROR, {"JE 6 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info_->fwMinor = c.fwMinor;
        info_->joyMask = 0;
        for (McAxis& a : info_->axes) {
            a.joyOn = 0;
            // Raw positions start at 5 so a successful enable can be seen setting them to
            // MC_RAW_POS_NA.
            a.rawPos = 5;
        }
        with_model([&](NovaControllerState& s) {
            s.joystickFollows = c.follows;
            for (auto& a : s.axes) a.status = 0;
        });
        EXPECT_EQ(mc_enable_joy_nova(info_, MC_ALL_AXES), c.result);
        EXPECT_EQ(commands(), c.sent);
        const bool on = c.result == NO_ERROR;
        // On success all six low bits are set in the mask, yet the inactive axis's own flag stays
        // off.
        EXPECT_EQ(info_->joyMask, on ? 0x3F : 0);
        EXPECT_EQ(info_->axes[0].joyOn, on ? 1 : 0);
        EXPECT_EQ(info_->axes[0].rawPos, on ? MC_RAW_POS_NA : 5);
        EXPECT_EQ(info_->axes[kInactiveAxis].joyOn, 0);
    }
    EXPECT_TRUE(said("mc_enable_joy() failed - ERR_MC_JOYSTICK_ENABLE\n")) << messages_.text();
}

TEST_F(NovaMotion, JoystickOfOneAxisAlreadyInTheWantedStateOnlyChangesTheMask) {
    info_->axes[1].joyOn = 1;
    // Axis 1 is already on, so only its mask bit is set and nothing is sent.
    ASSERT_EQ(mc_enable_joy_nova(info_, 1), NO_ERROR);
    EXPECT_EQ(info_->joyMask, 0x02);
    EXPECT_TRUE(commands().empty());
    ASSERT_EQ(mc_enable_joy_nova(info_, 0), NO_ERROR);
    // Axis 0 is switched on with JE and checked with a status read; the mask then holds bits 0 and
    // 1.
    EXPECT_EQ(commands(), (std::vector<std::string>{"JE 0 ", "RS "}));
    EXPECT_EQ(info_->joyMask, 0x03);
    // Off: the controller is asked after its 50 ms.
    const uint64_t before = clock_.elapsed_us();
    ASSERT_EQ(mc_disable_joy_nova(info_, 0), NO_ERROR);
    // 50,000 µs is the 50 ms wait before the status read.
    EXPECT_EQ(clock_.elapsed_us() - before, 50'000u);
    EXPECT_EQ(commands(), (std::vector<std::string>{"JD 0 ", "RS "}));
    EXPECT_EQ(info_->joyMask, 0x02);
    EXPECT_EQ(info_->axes[0].joyOn, 0);
    info_->axes[3].joyOn = 0;
    // Axis 3 is already off, so nothing is sent.
    ASSERT_EQ(mc_disable_joy_nova(info_, 3), NO_ERROR);
    EXPECT_TRUE(commands().empty());
    // An axis the controller keeps under the joystick fails the switch-off.
    with_model([](NovaControllerState& s) {
        s.joystickFollows = false;
        s.axes[1].status = 6;
    });
    // With status 6 on axis 1 and the controller not following, the switch-off is refused and the
    // axis keeps joyOn 1.
    EXPECT_EQ(mc_disable_joy_nova(info_, MC_ALL_AXES), ERR_MC_JOYSTICK_ENABLE);
    EXPECT_EQ(info_->axes[1].joyOn, 1);
    EXPECT_TRUE(said("mc_disable_joy() failed - ERR_MC_JOYSTICK_ENABLE\n")) << messages_.text();
}

// A forward correction table that adds a tenth of the position.
class Stretch : public McCorrectionTable {
public:
    // Inputs beyond ±10 are refused, so a target there fails the move; inside, 2.0 becomes 2.2.
    bool map(double in, double* out) const override {
        if (std::fabs(in) > 10) return false;
        *out = in * 1.1;
        return true;
    }
};

TEST_F(NovaMotion, MovesSendCountsRoundedHalfAwayFromZeroAndKeepTheRawPosition) {
    struct Case {
        const char* name;
        int16_t mode;
        bool table;
        int32_t raw;      // raw position before
        float value;
        int32_t result;
        const char* sent;
        int32_t rawAfter;
    };
    // Four counts per unit: halves are exact.
    McAxis& a = info_->axes[0];
    a.steps = 1;
    a.microsteps = 1;
    a.pitch = 4.0f;
    // Worked halves: 0.125 × 4 = 0.5 count gives 1, −0.5 gives −1, 1.5 gives 2. Absolute −2.5
    // gives −10, also the new raw position. Through the table 2.0 → 2.2 → 8.8 → 9. 1e9 × 4 = 4e9
    // exceeds INT32_MAX.
    const Case cases[] = {
        {"relative, half", MC_MODE_RELATIVE, false, 1000, 0.125f, NO_ERROR, "MV 0 1", 1001},
        {"relative, negative half", MC_MODE_RELATIVE, false, 1000, -0.125f, NO_ERROR, "MV 0 -1", 999},
        {"relative, one and a half", MC_MODE_RELATIVE, false, 1000, 0.375f, NO_ERROR, "MV 0 2", 1002},
        {"relative, raw not known", MC_MODE_RELATIVE, false, MC_RAW_POS_NA, 1.0f, NO_ERROR, "MV 0 4",
         MC_RAW_POS_NA},
        {"absolute", MC_MODE_ABSOLUTE, false, 1000, -2.5f, NO_ERROR, "MV 0 -10", -10},
        {"absolute through the table", MC_MODE_ABSOLUTE, true, 0, 2.0f, NO_ERROR, "MV 0 9", 9},
        {"relative through the table", MC_MODE_RELATIVE, true, 4, 1.0f, NO_ERROR, "MV 0 4", 8},
        {"outside the table", MC_MODE_ABSOLUTE, true, 0, 20.0f, ERR_MC_RANGE, nullptr, 0},
        {"relative through the table, raw not known", MC_MODE_RELATIVE, true, MC_RAW_POS_NA, 1.0f, ERR_MC_RANGE,
         nullptr, MC_RAW_POS_NA},
        {"beyond 32 bits", MC_MODE_ABSOLUTE, false, 0, 1e9f, ERR_MC_RANGE, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.mode = c.mode;
        a.rawPos = c.raw;
        a.moving = 0;
        // Drops the previous case's table before a new one is attached, so each case runs with
        // only its own.
        mc_release_corrections(&a);
        if (c.table) a.fwdTable = new Stretch;
        EXPECT_EQ(mc_move_nova(info_, 0, c.value), c.result);
        const std::vector<std::string> sent = commands();
        EXPECT_EQ(sent, c.sent != nullptr ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
        EXPECT_EQ(a.rawPos, c.rawAfter);
        // An axis is marked moving only when the move was sent.
        EXPECT_EQ(a.moving, c.result == NO_ERROR ? 1 : 0);
    }
    EXPECT_TRUE(said("mc_move_nova() failed - ERR_MC_RANGE\n")) << messages_.text();
}

TEST_F(NovaMotion, MovesOfAJoystickAxisOrAnotherAxisAreRefused) {
    info_->axes[1].joyOn = 1;
    EXPECT_EQ(mc_move_nova(info_, 1, 1.0f), ERR_MC_MISC);
    EXPECT_EQ(messages_.text(), "mc_move_nova failed: joy_on\n");
    // Axes 6 and 7, the all-axes and controller selectors and −1 are all refused before anything
    // is sent.
    for (int32_t axis : {6, 7, MC_ALL_AXES, MC_CONTROLLER, -1}) EXPECT_EQ(mc_move_nova(info_, axis, 1.0f), ERR_MC_INVALID_AXIS);
    EXPECT_TRUE(commands().empty());
    // A move runs for the status reads the controller was told, then the
    // axis stands still (status 2, which the waits take as the move's end).
    ASSERT_EQ(mc_move_nova(info_, 0, 1.0f), NO_ERROR);
    // After this move the model reports status 1 for two reads, then 2.
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        int32_t status = -1;
        ASSERT_EQ(mc_get_status_nova(info_, 0, &status), NO_ERROR);
        seen.push_back(status);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 2}));
}

TEST_F(NovaMotion, PositionReportsNeedTheFeatureAndAreIgnoredForThreeSeconds) {
    // Firmware 0.3 lacks position reports, so the enable returns ERR_NOT_IMPLEMENTED without
    // sending; 0.4 has them.
    info_->fwMajor = 0;
    info_->fwMinor = 3;
    EXPECT_EQ(mc_enable_pos_report_nova(info_), ERR_NOT_IMPLEMENTED);
    EXPECT_TRUE(commands().empty());
    info_->fwMinor = 4;
    ASSERT_EQ(mc_enable_pos_report_nova(info_), NO_ERROR);
    // A second enable while reports are on sends nothing, so only one PE is seen.
    ASSERT_EQ(mc_enable_pos_report_nova(info_), NO_ERROR);
    EXPECT_EQ(commands(), std::vector<std::string>{"PE "});
    EXPECT_EQ(info_->posReportState, 1);

    int32_t kind = -1;
    int32_t key = -1;
    clock_.advance_us(2'000'000);
    controller_sends("RP 10000 -20000 268435455 0 0 0");
    ASSERT_EQ(mc_get_event_nova(info_, &kind, &key), NO_ERROR);
    EXPECT_EQ(kind, MC_EVENT_POS_REPORT);
    // Two seconds after the enable the report is read as an event, but its positions are not
    // stored.
    EXPECT_EQ(info_->axes[0].reportedPos, FLT_MAX);  // 2 s after "PE": ignored
    clock_.advance_us(2'000'000);
    controller_sends("RP 10000 -20000 268435455 0 0 0");
    ASSERT_EQ(mc_get_event_nova(info_, &kind, &key), NO_ERROR);
    // At four seconds the counts are stored: 10000 → 1.0 on axis 0 and −20000 → −2.0 on axis 1,
    // while 268435455 on axis 2 and the axes past the six fields stay FLT_MAX.
    EXPECT_FLOAT_EQ(info_->axes[0].reportedPos, 1.0f);
    EXPECT_FLOAT_EQ(info_->axes[1].reportedPos, -2.0f);
    EXPECT_EQ(info_->axes[2].reportedPos, FLT_MAX);
    EXPECT_EQ(info_->axes[6].reportedPos, FLT_MAX);
    EXPECT_EQ(info_->axes[7].reportedPos, FLT_MAX);

    ASSERT_EQ(mc_disable_pos_report_nova(info_), NO_ERROR);
    EXPECT_EQ(commands(), std::vector<std::string>{"PD "});
    EXPECT_EQ(info_->posReportState, 0);
}

TEST_F(NovaMotion, EachEventLineGivesItsEvent) {
    struct Case {
        const char* line;
        int32_t result;
        int32_t kind;
        int32_t key;
        int32_t state;
        const char* message;
    };
    // EP and EL set the state and log it; key 2 gives MC_EVENT_FKEY with that key while 0 and 4
    // are refused; a position line needs six fields, and a status line is no event.
    const Case cases[] = {
        {"EP", NO_ERROR, MC_EVENT_ESTOP, 0, MC_STATE_ESTOP, "mc_get_event_nova *mcState = MC_STATE_ESTOP\n"},
        {"EL", NO_ERROR, MC_EVENT_RESET, 0, MC_STATE_RESET, "mc_get_event_nova *mcState = MC_STATE_RESET\n"},
        {"RF 2 ", NO_ERROR, MC_EVENT_FKEY, 2, MC_STATE_READY, ""},
        {"RF 4 ", ERR_MC_RECV_FAILED, 0, 0, MC_STATE_READY, "mc_get_event_nova() failed - ERR_MC_RECV_FAILED\n"},
        {"RF 0 ", ERR_MC_RECV_FAILED, 0, 0, MC_STATE_READY, "mc_get_event_nova() failed - ERR_MC_RECV_FAILED\n"},
        {"RP 1 2 3 4 5 6", NO_ERROR, MC_EVENT_POS_REPORT, 0, MC_STATE_READY, ""},
        {"RP 1 2 3", ERR_MC_RECV_FAILED, 0, 0, MC_STATE_READY, "mc_get_event_nova() failed - ERR_MC_RECV_FAILED\n"},
        {"RS 1 2 3 4 5 6 7", ERR_MC_RECV_FAILED, 0, 0, MC_STATE_READY,
         "mc_get_event_nova() failed - ERR_MC_RECV_FAILED\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        messages_.clear();
        info_->state = MC_STATE_READY;
        controller_sends(c.line);
        int32_t kind = -1;
        int32_t key = -1;
        EXPECT_EQ(mc_get_event_nova(info_, &kind, &key), c.result);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(info_->state, c.state);
        EXPECT_EQ(messages_.text(), c.message);
    }
    int32_t kind = -1;
    // With no line waiting the call times out; a null key pointer is accepted.
    EXPECT_EQ(mc_get_event_nova(info_, &kind, nullptr), ERR_MC_RECV_TIMEOUT);
}

TEST_F(NovaMotion, DrainingReadsEveryWaitingEvent) {
    controller_sends("RF 1 ");
    controller_sends("EL");
    controller_sends("RP 1 2 3 4 5 6");
    // Waiting until the model has sent all three lines ensures the drain sees every one.
    ASSERT_TRUE(sim_.serial().wait_until([&] { return !sim_.serial().output_pending(); }, 1000));
    EXPECT_EQ(mc_drain_events_nova(info_), NO_ERROR);
    // The reset line, last of its kind, sets the state, and the timed-out read below shows nothing
    // was left behind.
    EXPECT_EQ(info_->state, MC_STATE_RESET);
    char line[MC_NOVA_LINE_MAX];
    int32_t state = 0;
    EXPECT_EQ(mc_nova_read_line(info_, line, MC_NOVA_READ_EVENT, nullptr, &state), ERR_MC_RECV_TIMEOUT);
}

}  // namespace
