// The light-level control's rules that need no device: the scale and
// percent arithmetic, the empty range and values that are not numbers, the
// steps, which instruments have automatic modes, the refusals by board and
// system type, the pauses of the waits under a virtual clock, and the
// automatic light control's placeholders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "calibration/system_info.h"
#include "can/can_ndw_status.h"
#include "errors/err_codes.h"
#include "light/can_agc.h"
#include "light/llc.h"
#include "platform/clock.h"
#include "platform/named_objects.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureMessages;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class LlcRules : public ::testing::Test {
protected:
    void range(uint16_t low, uint16_t high) {
        si->llcRange[0] = low;
        si->llcRange[1] = high;
    }
    LightChannelState& channel(int i = 0) { return si->light.channel[i]; }

    std::unique_ptr<SystemInfo> si = std::make_unique<SystemInfo>();
    plat::VirtualClock clock;
    plat::ScopedClock use{clock};
};

TEST_F(LlcRules, FromScaleMapsOntoTheRangeRoundingHalfAwayFromZero) {
    struct Case {
        uint16_t low, high;
        double v, a, b;
        uint16_t level;
    };
    const Case cases[] = {
        {100, 3000, 0, 0, 1, 100},        {100, 3000, 1, 0, 1, 3000},    {100, 3000, 0.5, 0, 1, 1550},
        {100, 3000, -5, 0, 1, 100},       {100, 3000, 7, 0, 1, 3000},    {0, 3, 0.5, 0, 1, 2},  // 1.5 rounds up
        {0, 5, 0.5, 0, 1, 3},             // 2.5 rounds away from zero
        {0, 4095, 50, 0, 100, 2048},      // 2047.5
        {10, 20, 5, 5, 5, 10},            // an empty scale: the low end
        {10, 20, kNaN, 0, 1, 10},         // not a number: the low end
        {10, 20, kInf, 0, 1, 20},         {10, 20, -kInf, 0, 1, 10},
        {10, 20, 0.5, 0, kInf, 10},       // an endless scale: the value sits at its start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high) + " v=" + std::to_string(c.v));
        range(c.low, c.high);
        EXPECT_EQ(ac_llc_from_scale(si.get(), c.v, c.a, c.b), c.level);
    }
}

TEST_F(LlcRules, ToScaleMapsTheRangeOntoTheScale) {
    struct Case {
        uint16_t low, high, level;
        double a, b, v;
    };
    const Case cases[] = {
        {100, 3000, 100, 0, 1, 0.0},   {100, 3000, 3000, 0, 1, 1.0}, {100, 3000, 1550, 0, 1, 0.5},
        {100, 3000, 50, 0, 1, 0.0},    // clamped to the range first
        {100, 3000, 4000, 0, 1, 1.0},  {0, 4095, 1024, 0, 100, 100.0 * 1024 / 4095},
        {500, 500, 500, 3, 9, 3.0},    // an empty range: the scale's low end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level));
        range(c.low, c.high);
        EXPECT_DOUBLE_EQ(ac_llc_to_scale(si.get(), c.level, c.a, c.b), c.v);
    }
}

TEST_F(LlcRules, PercentOfTheRangeAndPerCount) {
    range(0, 4095);
    channel().llcLevel = 3071;
    float percent = -1;
    EXPECT_EQ(ac_llc_get_percent(si.get(), &percent), NO_ERROR);
    EXPECT_FLOAT_EQ(percent, 100.0f * 1024.0f / 4095.0f);
    EXPECT_FLOAT_EQ(ac_llc_percent_per_count(si.get()), 100.0f / 4095.0f);

    // Channel 1 has a range of its own.
    si->llcRange2[0] = 0;
    si->llcRange2[1] = 200;
    si->light.llcCurChannel = 1;
    channel(1).llcLevel = 150;
    EXPECT_EQ(ac_llc_get_percent(si.get(), &percent), NO_ERROR);
    EXPECT_FLOAT_EQ(percent, 25.0f);
    EXPECT_FLOAT_EQ(ac_llc_percent_per_count(si.get()), 0.5f);

    // An empty range is never divided by.
    si->llcRange2[0] = si->llcRange2[1] = 77;
    percent = -1;
    EXPECT_EQ(ac_llc_get_percent(si.get(), &percent), ERR_INVALID_PARAM);
    EXPECT_EQ(percent, 0.0f);
    EXPECT_EQ(ac_llc_percent_per_count(si.get()), 0.0f);
    EXPECT_EQ(ac_llc_set_percent(si.get(), 50, 1), ERR_INVALID_PARAM);
    EXPECT_EQ(ac_llc_get_percent(nullptr, &percent), ERR_SYS_INFO_NOT_AVAIL);
}

TEST_F(LlcRules, StepsFollowTheSystemType) {
    for (int32_t type = 0; type <= 36; ++type) {
        SCOPED_TRACE(type);
        si->systemType = type;
        const bool fine = type == 22 || type == 28 || type == 29 || type == 31 || type == 34 || type == 35;
        EXPECT_EQ(ac_llc_step(si.get(), true), fine ? 0.5f : 1.0f);
        EXPECT_EQ(ac_llc_step(si.get(), false), fine ? 0.01f : 0.2f);
    }
}

TEST_F(LlcRules, AutomaticModesExistOnBoard3AndTheNdWheelSystems) {
    struct Case {
        int32_t board, system;
        bool modes;
    };
    const Case cases[] = {{3, 0, true},   {3, 23, true},  {8, 23, true},  {8, 25, true},  {8, 26, true},
                          {8, 30, true},  {8, 32, true},  {8, 33, true},  {8, 22, false}, {8, 29, false},
                          {1, 23, false}, {6, 0, false},  {7, 16, false}, {5, 17, false}, {9, 21, false}};
    for (const Case& c : cases) {
        si->instrBdType = c.board;
        si->systemType = c.system;
        EXPECT_EQ(ac_llc_has_modes(si.get()), c.modes) << c.board << " " << c.system;
    }
    EXPECT_FALSE(ac_llc_has_modes(nullptr));
}

// Refusals change nothing: neither the level nor the mode.
TEST_F(LlcRules, BoardAndSystemTypeRefusalsLeaveTheStateAlone) {
    struct Case {
        int32_t board, system, error;
    };
    const Case cases[] = {{9, 14, ERR_WRONG_SYSTEM_TYPE}, {9, 0, ERR_WRONG_SYSTEM_TYPE},
                          {2, 0, ERR_WRONG_INSTR_BOARD},  {4, 21, ERR_WRONG_INSTR_BOARD},
                          {0, 0, ERR_WRONG_INSTR_BOARD}};
    range(0, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + " " + std::to_string(c.system));
        si->instrBdType = c.board;
        si->systemType = c.system;
        channel() = LightChannelState{2, 300, 200};
        EXPECT_EQ(ac_llc_set(si.get(), 500), c.error);
        uint16_t level = 9;
        EXPECT_EQ(ac_llc_read(si.get(), &level), c.error);
        EXPECT_EQ(level, 0) << "a failed read yields 0";
        int32_t mode = 9;
        EXPECT_EQ(ac_llc_read_mode(si.get(), &level, &mode), c.error);
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(ac_llc_restore(si.get()), c.error);
        EXPECT_EQ(channel().llcMode, 2);
        EXPECT_EQ(channel().llcLevel, 300);
        EXPECT_EQ(channel().llcPrevLevel, 200);
        EXPECT_EQ(ac_llc_get(si.get()), 300);
    }
    EXPECT_EQ(ac_llc_set(nullptr, 1), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(ac_llc_get(nullptr), 0);
}

TEST_F(LlcRules, PercentagesThatAreNoNumberAreRefused) {
    si->instrBdType = 2;  // a board with no route: a percentage that got through would fail otherwise
    range(0, 4095);
    EXPECT_EQ(ac_llc_set_percent(si.get(), std::nanf(""), 1), ERR_INVALID_PARAM);
    EXPECT_EQ(ac_llc_set_percent(si.get(), std::nanf(""), 0), ERR_INVALID_PARAM);
    // Endless percentages are clamped like any other.
    EXPECT_EQ(ac_llc_set_percent(si.get(), std::numeric_limits<float>::infinity(), 1), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(ac_llc_set_percent(si.get(), -std::numeric_limits<float>::infinity(), 0), ERR_WRONG_INSTR_BOARD);
}

// A mode without automatic modes returns 0 before the mode is checked; with
// them an unknown mode is refused.
TEST_F(LlcRules, ModesWithoutAutomaticModesChangeNothing) {
    channel() = LightChannelState{0, 300, 200};
    si->instrBdType = 1;
    for (int32_t mode : {1, 2, 3, -1}) {
        EXPECT_EQ(ac_llc_mode(si.get(), mode), NO_ERROR) << mode;
    }
    si->instrBdType = 3;
    EXPECT_EQ(ac_llc_mode(si.get(), 3), ERR_INVALID_PARAM);
    EXPECT_EQ(ac_llc_mode(si.get(), -1), ERR_INVALID_PARAM);
    EXPECT_EQ(channel().llcMode, 0);
    EXPECT_EQ(channel().llcLevel, 300);
    EXPECT_EQ(channel().llcPrevLevel, 200);
}

// The pause each board needs after a change, and mode 1 where a board has
// no such mode.
TEST_F(LlcRules, WaitsPauseAsTheBoardNeeds) {
    struct Case {
        int32_t board, system, camera, mode;
        int32_t result;
        uint64_t ms;
    };
    const Case cases[] = {
        {1, 5, 0, 0, NO_ERROR, 700},        {1, 5, 0, 2, NO_ERROR, 700},       {1, 5, 0, 1, ERR_INVALID_PARAM, 0},
        {7, 16, 0, 0, NO_ERROR, 1000},      {7, 16, 0, 1, ERR_INVALID_PARAM, 0},
        {8, 22, 0, 0, NO_ERROR, 250},       {8, 29, 0, 1, NO_ERROR, 250},
        {5, 14, 0, 0, NO_ERROR, 50},        {5, 17, 0, 0, NO_ERROR, 50},       {5, 14, 0, 1, ERR_INVALID_PARAM, 0},
        {5, 21, 18, 0, NO_ERROR, 200},      {5, 21, 17, 0, NO_ERROR, 200},     {5, 21, 10, 0, NO_ERROR, 0},
        {9, 21, 18, 2, NO_ERROR, 200},      {9, 21, 10, 0, NO_ERROR, 0},       {9, 21, 18, 1, ERR_INVALID_PARAM, 0},
        {9, 14, 0, 0, NO_ERROR, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board) + " system " + std::to_string(c.system) + " camera " +
                     std::to_string(c.camera) + " mode " + std::to_string(c.mode));
        si->instrBdType = c.board;
        si->systemType = c.system;
        si->cameraType = c.camera;
        channel().llcMode = c.mode;
        const uint64_t start = clock.elapsed_us();
        EXPECT_EQ(ac_llc_wait(si.get()), c.result);
        EXPECT_EQ(clock.elapsed_us() - start, c.ms * 1000);
    }
}

// The ND wheel's wait: 1300 ms when the stopped event does not exist; with
// the event, 300 waits of 10 ms that find it clear fail, one that finds it
// set ends the wait at once. The wait's own handle goes on every path: the
// event is kept only by whoever created it.
TEST_F(LlcRules, NdWheelWaitFollowsTheStoppedEvent) {
    si->instrBdType = 8;
    si->systemType = 23;
    ASSERT_FALSE(plat::open_named_event(kCanNdwStoppedEventName));
    uint64_t start = clock.elapsed_us();
    EXPECT_EQ(ac_llc_wait(si.get()), NO_ERROR);
    EXPECT_EQ(clock.elapsed_us() - start, 1'300'000u);

    plat::EventHandle stopped = plat::create_named_event(kCanNdwStoppedEventName, plat::Event::Reset::manual, false);
    ASSERT_TRUE(stopped);
    start = clock.elapsed_us();
    EXPECT_EQ(ac_llc_wait(si.get()), ERR_HW_FAIL);
    EXPECT_EQ(clock.elapsed_us() - start, 300u * 10'000u);
    EXPECT_EQ(stopped.use_count(), 1) << "the wait closed its handle";

    stopped->set();
    start = clock.elapsed_us();
    EXPECT_EQ(ac_llc_wait(si.get()), NO_ERROR);
    EXPECT_EQ(clock.elapsed_us() - start, 0u);
    EXPECT_EQ(stopped.use_count(), 1);
}

}  // namespace
