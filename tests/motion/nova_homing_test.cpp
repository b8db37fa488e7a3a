// Homing on the serial controller over the pseudo-terminal: the
// controller's find-home, the Z axis's search against its limit signal,
// and several axes in a row.
#include <algorithm>
#include <cmath>
#include <functional>

#include "nova_fixture.h"
#include "platform/serial_device.h"
#include "util/app_hooks.h"

namespace {

using kelm::sim::NovaFindHome;

class NovaHoming : public NovaTest {
protected:
    void SetUp() override {
        NovaTest::SetUp();
        // Clearing homeFound after the base setup means any 1 seen later was set by the homing
        // call under test.
        for (McAxis& a : info_->axes) a.homeFound = 0;
    }
    // The application asks to abort from the `n`-th question on.
    static void abort_after(int n) {
        questions_ = 0;
        abort_from_ = n;
        // The hooks object is built only once and its lambda captures nothing, so it reads the
        // static counters, and a later abort_after only resets them. With abort_after(3) the
        // lambda returns 0, then 0, then 1 on the third call and on every later call, as
        // ++questions_ reaches abort_from_.
        static const AppHooks hooks{[](int32_t) -> int32_t { return ++questions_ >= abort_from_ ? 1 : 0; }, nullptr,
                                    nullptr};
        u_app_hooks_set(hooks);
    }
    void expect_stacks_balanced() {
        EXPECT_EQ(info_->joyStackIndex, -1);
        EXPECT_EQ(info_->posReportStackIndex, -1);
    }
    // Static so the captureless lambda in abort_after can reach them; questions_ also lets a test
    // count how often the question was asked.
    static inline int questions_ = 0;
    static inline int abort_from_ = 0;
};

TEST_F(NovaHoming, FindHomeWaitsForTheReplyOfItsAxis) {
    struct Case {
        const char* name;
        NovaFindHome how;
        uint32_t delayMs;
        int32_t result;
        std::vector<std::string> sent;
        uint8_t found;
    };
    // Delays are in serial time, which each 2 s read advances: 99 reads cover 198000 ms, so a
    // reply due at 199000 ms arrives during the 100th and last read. With never, every read fails
    // and the axis is stopped with "ST 1 ".
    const Case cases[] = {
        {"found at once", NovaFindHome::found_later, 0, NO_ERROR, {"FH 1 "}, 1},
        {"found after 10 s", NovaFindHome::found_later, 10000, NO_ERROR, {"FH 1 "}, 1},
        {"not found", NovaFindHome::not_found, 0, ERR_MC_CANT_FIND_HOME, {"FH 1 "}, 0},
        {"another axis", NovaFindHome::other_axis, 0, ERR_MC_MISC, {"FH 1 "}, 0},
        {"found on the 100th read", NovaFindHome::found_later, 199000, NO_ERROR, {"FH 1 "}, 1},
        {"never", NovaFindHome::never, 0, ERR_MC_CANT_FIND_HOME, {"FH 1 ", "ST 1 "}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        // The axis is marked as homed before each call, so the failing cases show the call resets
        // the flag to 0 rather than leaving it alone.
        info_->axes[1].homeFound = 1;
        with_model([&](NovaControllerState& s) {
            s.findHome = c.how;
            s.findHomeDelayMs = c.delayMs;
        });
        EXPECT_EQ(mc_find_home_nova(info_, 1), c.result);
        EXPECT_EQ(commands(), c.sent);
        EXPECT_EQ(info_->axes[1].homeFound, c.found);
        if (c.how == NovaFindHome::other_axis) {
            EXPECT_EQ(messages_.text(), "mc_find_home_nova failed\n");
        }
        // Flushing between cases keeps any reply left over from this case out of the next case's
        // reads.
        mc_flush_comm_nova(info_);
    }
}

TEST_F(NovaHoming, FindHomeReadsAHundredTimesWithAPauseBetween) {
    with_model([](NovaControllerState& s) { s.findHome = NovaFindHome::never; });
    // Two clocks are measured: serial time advances only while a read waits for input, the fixture
    // clock only through the pauses.
    const uint64_t serial_start = plat::serial_time_ms();
    const uint64_t before = clock_.elapsed_us();
    EXPECT_EQ(mc_find_home_nova(info_, 0), ERR_MC_CANT_FIND_HOME);
    // 100 reads of 2 s each in serial time; 99 pauses of 500 ms and the
    // stop's 250 ms on the clock.
    EXPECT_EQ(plat::serial_time_ms() - serial_start, 100u * 2000u);
    // 100 reads leave 99 pauses between them, plus 250 ms after the stop: (99 × 500 + 250) ms =
    // 49,750 ms = 49,750,000 µs.
    EXPECT_EQ(clock_.elapsed_us() - before, (99u * 500u + 250u) * 1000u);
    EXPECT_TRUE(said("mc_find_home_nova() failed - ERR_MC_CANT_FIND_HOME\n")) << messages_.text();
}

TEST_F(NovaHoming, FindHomeStopsTheAxisOnAbort) {
    with_model([](NovaControllerState& s) { s.findHome = NovaFindHome::never; });
    // The third question aborts, so only the find-home and the stop reach the controller, and
    // questions_ staying at 3 shows no question is asked after the abort.
    abort_after(3);
    EXPECT_EQ(mc_find_home_nova(info_, 0), ERR_PELLAGOR_ABORTED);
    EXPECT_EQ(commands(), (std::vector<std::string>{"FH 0 ", "ST 0 "}));
    EXPECT_EQ(questions_, 3);
}

TEST_F(NovaHoming, FindHomeOfAJoystickAxisTakesTheJoystickOffFirst) {
    info_->axes[0].joyOn = 1;
    info_->joyMask = 1;
    with_model([](NovaControllerState& s) { s.findHomeDelayMs = 0; });
    ASSERT_EQ(mc_find_home_nova(info_, 0), NO_ERROR);
    // The joystick is switched off and a status read follows before the find-home, and the axis's
    // joyOn flag is cleared.
    EXPECT_EQ(commands(), (std::vector<std::string>{"JD 0 ", "RS ", "FH 0 "}));
    EXPECT_EQ(info_->axes[0].joyOn, 0);
    // The inactive axis and axis 6 are refused before anything is sent, as the empty command list
    // below shows.
    EXPECT_EQ(mc_find_home_nova(info_, kInactiveAxis), ERR_MC_AXIS_INACTIVE);
    EXPECT_EQ(mc_find_home_nova(info_, 6), ERR_MC_INVALID_AXIS);
    EXPECT_TRUE(commands().empty());
}

// One row of the Z search: the PZT identifier and home type that select it, and the distance,
// direction and poll limit the search must then use.
struct ZRow {
    const char* name;
    int32_t pztId;
    int16_t homeType;
    double distance;
    int32_t direction;
    int32_t pollLimit;
};

// The counter the controller must get: the middle of 24 bits moved by the
// distance in counts per millimetre.
int32_t expected_counter(double distance, int32_t direction, double counts_per_unit) {
    // static_cast truncates toward zero. For 56.584576 mm, direction -1 and 10000 counts per unit:
    // 56.584576 × 10000 / 25.4 ≈ 22277.39, and 8388607 − 22277.39 = 8366329.61 becomes 8366329,
    // the counter seen as "ZH 8366329" in the failure test.
    return static_cast<int32_t>(8388607.0 + direction * distance * (counts_per_unit / 25.4));
}

TEST_F(NovaHoming, ZHomeChoosesItsSearchByThePztIdentifier) {
    const ZRow rows[] = {
        {"first range", 50000, 5, 56.584576, -1, 120},
        {"first range, long identifier", 529999, 5, 56.584576, -1, 120},
        {"second range", 59000, 5, 50.0, +1, 120},
        {"second range, 71000", 71999, 5, 50.0, +1, 120},
        {"third range", 680000, 1, 150.0, -1, 120},
        {"fourth range", 65000, 1, 812.7616, +1, 200},
    };
    for (const ZRow& r : rows) {
        SCOPED_TRACE(r.name);
        info_->axes[kZ].homeType = r.homeType;
        info_->axes[kZ].homeFound = 0;
        ASSERT_EQ(mc_z_home_nova(info_, r.pztId), NO_ERROR) << messages_.text();
        const int32_t counter = expected_counter(r.distance, r.direction, 10000.0);
        // Every row sends the same frame of commands: PD first and last, the search move of axis 2
        // to 16777215, four status polls, the error read, and only the ZH counter differs between
        // rows.
        EXPECT_EQ(commands(), (std::vector<std::string>{"PD ", "MV 2 16777215", "RS ", "RS ", "RS ", "RS ", "RE ",
                                                        "ZH " + std::to_string(counter), "PD "}));
        // Checking the model too proves the counter as the controller parsed it, not only as sent
        // text.
        with_model([&](NovaControllerState& s) { EXPECT_EQ(s.zhCounters.back(), counter); });
        EXPECT_EQ(info_->axes[kZ].homeFound, 1);
        EXPECT_EQ(info_->axes[kZ].moving, 0);
        expect_stacks_balanced();
    }
}

// Where the Z search does not apply the call falls back to a plain FH on axis 2, while a first- or
// second-range identifier with home type 1 is a configuration error refused before any command.
TEST_F(NovaHoming, ZHomeOfOtherIdentifiersOrOldFirmwareIsAPlainFindHome) {
    struct Case {
        const char* name;
        int32_t pztId;
        int16_t homeType;
        uint16_t fwMajor;
        int32_t result;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"unknown identifier", 12345, 1, 2, NO_ERROR, {"FH 2 "}},
        {"firmware 1", 50000, 5, 1, NO_ERROR, {"FH 2 "}},
        {"fourth range, home type 2", 65000, 2, 2, NO_ERROR, {"FH 2 "}},
        {"first range, home type 1", 50000, 1, 2, ERR_MC_INVALID_CONFIG, {}},
        {"second range, home type 1", 73000, 1, 2, ERR_MC_INVALID_CONFIG, {}},
    };
    // Zero delay lets each plain find-home succeed on its first read.
    with_model([](NovaControllerState& s) { s.findHomeDelayMs = 0; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info_->axes[kZ].homeType = c.homeType;
        info_->fwMajor = c.fwMajor;
        EXPECT_EQ(mc_z_home_nova(info_, c.pztId), c.result);
        EXPECT_EQ(commands(), c.sent);
    }
    // messages_ is not cleared between cases, so this only shows the message was logged by one of
    // the refused cases.
    EXPECT_TRUE(said("mc_z_home_nova failed: ERR_MC_INVALID_CONFIG\n")) << messages_.text();
}

TEST_F(NovaHoming, ZHomeFailuresStopZAndRestoreTheStacks) {
    struct Case {
        const char* name;
        std::function<void(NovaControllerState&)> prepare;
        int32_t result;
        std::vector<std::string> tail;  // the commands after the search move's polls
        const char* message;
    };
    const Case cases[] = {
        {"another error", [](NovaControllerState& s) { s.zSearchError = 5; }, ERR_MC_CANT_FIND_Z_HOME,
         {"RE ", "ST 2 ", "PD "}, "mc_z_home_nova: mcErr != MC_ERR_LIMIT_SIGNAL\n"},
        {"ZH answers an error", [](NovaControllerState& s) { s.zhAnswer = 3; }, ERR_MC_CANT_FIND_Z_HOME,
         {"RE ", "ZH 8366329", "ST 2 ", "PD "}, "mc_z_home_nova: mcErr != MC_ERR_NO_ERROR\n"},
        {"time-out", [](NovaControllerState& s) { s.zSearchReads = 1000; }, ERR_MC_CANT_FIND_Z_HOME,
         {"RS ", "ST 2 ", "PD "}, "mc_z_home_nova: timeout\n"},
    };
    info_->axes[kZ].homeType = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        // The baseline makes the search succeed after three status reads; each case's prepare then
        // spoils one step.
        with_model([&](NovaControllerState& s) {
            s.zSearchError = 18;
            s.zhAnswer = 0;
            s.zSearchReads = 3;
            c.prepare(s);
        });
        EXPECT_EQ(mc_z_home_nova(info_, 50000), c.result);
        const std::vector<std::string> sent = commands();
        ASSERT_GE(sent.size(), c.tail.size());
        // Only the last commands are compared, since the number of status polls before them
        // differs between cases.
        EXPECT_EQ(std::vector<std::string>(sent.end() - static_cast<ptrdiff_t>(c.tail.size()), sent.end()), c.tail);
        EXPECT_TRUE(said(c.message)) << messages_.text();
        EXPECT_TRUE(said("mc_z_home_nova failed: ERR_MC_CANT_FIND_Z_HOME\n")) << messages_.text();
        EXPECT_EQ(info_->axes[kZ].homeFound, 0);
        EXPECT_EQ(info_->axes[kZ].moving, 0);
        expect_stacks_balanced();
        with_model([](NovaControllerState& s) { s.axes[2].status = 0; });
    }
}

TEST_F(NovaHoming, ZHomePollsUpToTheLimitOfItsRow) {
    struct Case {
        int32_t pztId;
        int16_t homeType;
        size_t polls;
    };
    with_model([](NovaControllerState& s) { s.zSearchReads = 1000; });
    // The search never ends here (1000 reads), so each row runs to its own poll limit: 120, or 200
    // for identifier 65000.
    for (const Case& c : {Case{50000, 5, 120}, Case{59000, 5, 120}, Case{680000, 1, 120}, Case{65000, 1, 200}}) {
        SCOPED_TRACE(c.pztId);
        info_->axes[kZ].homeType = c.homeType;
        const uint64_t before = clock_.elapsed_us();
        EXPECT_EQ(mc_z_home_nova(info_, c.pztId), ERR_MC_CANT_FIND_Z_HOME);
        const std::vector<std::string> sent = commands();
        EXPECT_EQ(static_cast<size_t>(std::count(sent.begin(), sent.end(), "RS ")), c.polls);
        // A second between polls, and the stop's pause.
        EXPECT_EQ(clock_.elapsed_us() - before, (c.polls * 1000u + 250u) * 1000u);
        expect_stacks_balanced();
    }
}

TEST_F(NovaHoming, ZHomeStopsOnAbortAndRestoresTheStacks) {
    info_->axes[kZ].homeType = 5;
    with_model([](NovaControllerState& s) { s.zSearchReads = 1000; });
    // With the second question aborting, exactly one status poll is sent before the stop and the
    // closing PD.
    abort_after(2);
    EXPECT_EQ(mc_z_home_nova(info_, 50000), ERR_PELLAGOR_ABORTED);
    EXPECT_EQ(commands(), (std::vector<std::string>{"PD ", "MV 2 16777215", "RS ", "ST 2 ", "PD "}));
    EXPECT_EQ(info_->axes[kZ].moving, 0);
    expect_stacks_balanced();
}

TEST_F(NovaHoming, ZHomeCounterFromAConfiguredDistanceMustFit32Bits) {
    info_->axes[kZ].homeType = 5;
    // A configured search distance replaces the row's: 10 mm gives 8388607 − 3937.01 = 8384669.99,
    // truncated to 8384669.
    info_->axes[kZ].homeSearchDist = 10.0f;
    ASSERT_EQ(mc_z_home_nova(info_, 50000), NO_ERROR);
    with_model([](NovaControllerState& s) { EXPECT_EQ(s.zhCounters.back(), expected_counter(10.0, -1, 10000.0)); });
    // Discards the first call's commands so the check below sees only the second call's.
    commands();
    // 1e30 mm in counts is far beyond 32 bits, so the call fails before sending anything.
    info_->axes[kZ].homeSearchDist = 1e30f;
    EXPECT_EQ(mc_z_home_nova(info_, 50000), ERR_MC_INVALID_CONFIG);
    EXPECT_TRUE(commands().empty());
}

TEST_F(NovaHoming, HomingSeveralAxesSkipsAxesWithoutAHomeTypeAndAsksToAbortBetween) {
    info_->axes[1].homeType = 0;
    with_model([](NovaControllerState& s) { s.findHomeDelayMs = 0; });
    // Axis 1 has no home type, and kInactiveAxis and 7 are passed as well; none of these three
    // produces a command, and the call still succeeds.
    const int32_t axes[] = {0, 1, kZ, kInactiveAxis, 7};
    ASSERT_EQ(mc_home_multiple_axes_nova(info_, axes, 5, 12345), NO_ERROR);
    EXPECT_EQ(commands(), (std::vector<std::string>{"PD ", "FH 0 ", "FH 2 ", "PD "}));
    expect_stacks_balanced();
    // The first question, asked after axis 0 is homed, aborts, so Z is never homed but the closing
    // PD is still sent.
    abort_after(1);
    EXPECT_EQ(mc_home_multiple_axes_nova(info_, axes, 5, 12345), ERR_PELLAGOR_ABORTED);
    EXPECT_EQ(commands(), (std::vector<std::string>{"PD ", "FH 0 ", "PD "}));
    expect_stacks_balanced();
}

}  // namespace
