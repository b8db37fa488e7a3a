// The light level on the serial boards (types 1, 3, 6 and 7) end to end
// against the board simulator over a pseudo-terminal, serial time on a line
// clock and the library's pauses on a virtual clock: the bytes each level
// is sent as, the values read back, the range refusals, the modes and the
// waits for the light to settle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "light/llc.h"
#include "platform/clock.h"
#include "seriallink/uz_ops.h"
#include "sim/board/board_commands.h"
#include "sim/board/board_llc.h"
#include "support/test_support.h"
#include "tests/seriallink/board_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kelm::sim::BoardState;
using testing_support::CaptureMessages;

// The board's own code for `name`, from the simulator's table.
int32_t sim_code(int32_t board, std::string_view name) {
    for (const auto& c : kelm::sim::board_commands()) {
        if (c.board == board && c.name == name) return c.code;
    }
    return -1;
}

class LlcBoard : public board_test::BoardFixture {
public:
    explicit LlcBoard(int32_t board) : BoardFixture(board) {}

    void range(uint16_t low, uint16_t high) {
        si->llcRange[0] = low;
        si->llcRange[1] = high;
    }
    LightChannelState& channel(int i = 0) { return si->light.channel[i]; }

    // The requests since the last clear, as (command, parameters).
    std::vector<std::pair<std::string, Bytes>> sent() {
        std::vector<std::pair<std::string, Bytes>> r;
        for (const auto& q : sim.requests()) r.emplace_back(q.base, q.params);
        return r;
    }
    int32_t count(std::string_view name) { return count_of(static_cast<uint8_t>(sim_code(sim.board(), name))); }

    // The device table's polling thread may still be waiting on the clock
    // when a test ends: uninstalling it moves that wait to the next clock.
    plat::VirtualClock clock;
    plat::ScopedClock use{clock};
};

using Sent = std::vector<std::pair<std::string, Bytes>>;

// Each level as the board takes it, and the levels it refuses: a range
// wider than the board takes lets the clamped level through to the check.
TEST(LlcBoardSet, LevelsAreSentInTheBoardsEncoding) {
    struct Case {
        int32_t board;
        uint16_t low, high, level;
        int32_t result;
        Sent sent;
    };
    const Case cases[] = {
        {1, 0, 4095, 100, NO_ERROR, {{"LLC_SET", {0x0F, 0x9B}}}},  // 4095 - 100
        {1, 0, 4095, 0, NO_ERROR, {{"LLC_SET", {0x0F, 0xFF}}}},
        {1, 0, 4095, 4095, NO_ERROR, {{"LLC_SET", {0x00, 0x00}}}},
        {1, 0, 5000, 4096, ERR_PARAM_OUT_OF_RANGE, {}},
        {3, 0, 159, 159, NO_ERROR, {{"LLC_SET", {159}}}},
        {3, 0, 300, 160, ERR_PARAM_OUT_OF_RANGE, {}},
        {6, 0, 255, 200, NO_ERROR, {{"LLC_SET", {200}}}},
        {6, 0, 300, 256, ERR_PARAM_OUT_OF_RANGE, {}},
        {7, 0, 3685, 0, NO_ERROR, {{"LLC_SET", {0x0E, 0x65}}}},  // 3685
        {7, 0, 3685, 3685, NO_ERROR, {{"LLC_SET", {0x00, 0x00}}}},
        {7, 0, 4000, 3686, ERR_PARAM_OUT_OF_RANGE, {}},
        // Clamped to the range (100, 3000) before it is encoded.
        {1, 100, 3000, 50, NO_ERROR, {{"LLC_SET", {0x0F, 0x9B}}}},
        {1, 100, 3000, 5000, NO_ERROR, {{"LLC_SET", {0x04, 0x47}}}},  // 4095 - 3000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board) + " level " + std::to_string(c.level));
        LlcBoard f(c.board);
        f.open();
        f.range(c.low, c.high);
        f.channel() = LightChannelState{0, 7, 5};
        EXPECT_EQ(ac_llc_set(f.si, c.level), c.result);
        EXPECT_EQ(f.sent(), c.sent);
        if (c.result == NO_ERROR) {
            const uint16_t clamped = c.level < c.low ? c.low : c.level > c.high ? c.high : c.level;
            EXPECT_EQ(f.channel().llcLevel, clamped);
            EXPECT_EQ(f.channel().llcPrevLevel, 7);
        } else {
            EXPECT_EQ(f.channel().llcLevel, 7) << "a failed set changes nothing";
            EXPECT_EQ(f.channel().llcPrevLevel, 5);
        }
        f.close();
    }
}

// What the board answers, decoded per board.
TEST(LlcBoardRead, AnswersAreDecodedPerBoard) {
    struct Case {
        int32_t board;
        Bytes stored;  // the board's stored level value
        uint16_t level;
    };
    const Case cases[] = {
        {1, {0x0F, 0x9B}, 100}, {1, {0x0F, 0xFF}, 0}, {1, {0x10, 0x00}, 0},  // beyond 4095: 0
        {3, {42}, 42},          {6, {200}, 200},      {7, {0x0E, 0x65}, 0},  {7, {0x00, 0x01}, 3684},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board));
        LlcBoard f(c.board);
        f.open();
        f.channel() = LightChannelState{1, 7, 5};
        f.sim.with_state([&](BoardState& s) { s.set_value("LLC", c.stored); });
        uint16_t level = 9;
        EXPECT_EQ(ac_llc_read(f.si, &level), NO_ERROR);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(f.sent(), (Sent{{"LLC_READ", {}}}));
        EXPECT_EQ(f.channel().llcLevel, c.level);
        EXPECT_EQ(f.channel().llcPrevLevel, 5) << "a read does not touch the previous level";
        EXPECT_EQ(f.channel().llcMode, 1);

        // A refused read yields 0 and changes nothing.
        f.sim.nak_next(3);
        CaptureMessages quiet;
        EXPECT_NE(ac_llc_read(f.si, &level), NO_ERROR);
        EXPECT_EQ(level, 0);
        EXPECT_EQ(f.channel().llcLevel, c.level);
        f.close();
    }
}

// Board 1 drives channel 0 only: on channel 1 nothing is sent, yet the
// state follows. Its mode command takes the level as it is, while LLC_SET
// takes 4095 minus the level.
TEST(LlcBoard1, ChannelOneAndTheModeCommandsLevel) {
    LlcBoard f(1);
    f.open();
    f.si->llcRange2[0] = 0;
    f.si->llcRange2[1] = 4095;
    f.si->light.llcCurChannel = 1;
    f.si->light.channel[1] = LightChannelState{0, 10, 0};
    EXPECT_EQ(ac_llc_set(f.si, 300), NO_ERROR);
    EXPECT_TRUE(f.sent().empty());
    EXPECT_EQ(f.channel(1).llcLevel, 300);
    EXPECT_EQ(f.channel(1).llcPrevLevel, 10);
    EXPECT_EQ(f.channel(0).llcLevel, 0);

    f.si->light.llcCurChannel = 0;
    f.range(0, 4095);
    EXPECT_EQ(ac_llc_set(f.si, 0x0123), NO_ERROR);
    EXPECT_EQ(uz_write_llcMode(f.si, 1, 0x0123), NO_ERROR);
    EXPECT_EQ(f.sent(), (Sent{{"LLC_SET", {0x0E, 0xDC}}, {"LLC_MODE_SET", {1, 0x01, 0x23}}}));
    f.close();
}

TEST(LlcModeCommands, BoardsOneAndThreeOnly) {
    struct Case {
        int32_t board;
        int32_t result;
        Sent sent;
    };
    const Case cases[] = {
        {1, NO_ERROR, {{"LLC_MODE_SET", {2, 0x00, 0x96}}}},
        {3, NO_ERROR, {{"LLC_MODE_SET", {2, 0x96}}}},
        {6, ERR_WRONG_INSTR_BOARD, {}},
        {7, ERR_WRONG_INSTR_BOARD, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        LlcBoard f(c.board);
        f.open();
        EXPECT_EQ(uz_write_llcMode(f.si, 2, 150), c.result);
        EXPECT_EQ(f.sent(), c.sent);
        f.close();
    }
}

// --- board 3 and its modes ---

class LlcBoard3 : public ::testing::Test, public LlcBoard {
public:
    LlcBoard3() : LlcBoard(3) {}
    void SetUp() override {
        open();
        range(0, 159);
        si->llcTarget = 120;
    }
    void TearDown() override { close(); }
    kelm::sim::LlcScript llc{sim};
};

TEST_F(LlcBoard3, ModesSendTheTargetOrTheLevelRead) {
    // Mode 2: the target as the level; the board regulates itself.
    channel() = LightChannelState{0, 40, 30};
    EXPECT_EQ(ac_llc_mode(si, 2), NO_ERROR);
    EXPECT_EQ(sent(), (Sent{{"LLC_MODE_SET", {2, 120}}}));
    EXPECT_EQ(channel().llcMode, 2);
    EXPECT_EQ(channel().llcLevel, 120);
    EXPECT_EQ(channel().llcPrevLevel, 40);

    // In an automatic mode a level is set with the mode command, mode 0.
    sim.clear_requests();
    EXPECT_EQ(ac_llc_set(si, 77), NO_ERROR);
    EXPECT_EQ(sent(), (Sent{{"LLC_MODE_SET", {0, 77}}}));
    EXPECT_EQ(channel().llcMode, 0);
    uint16_t read_back = 0;
    EXPECT_EQ(ac_llc_read(si, &read_back), NO_ERROR);
    EXPECT_EQ(read_back, 77) << "the board takes the level that comes with the mode";

    // Mode 0: the level read from the board.
    sim.clear_requests();
    sim.with_state([](BoardState& s) { s.set_value("LLC", {55}); });
    EXPECT_EQ(ac_llc_mode(si, 0), NO_ERROR);
    EXPECT_EQ(sent(), (Sent{{"LLC_READ", {}}, {"LLC_MODE_SET", {0, 55}}}));
    EXPECT_EQ(channel().llcLevel, 55);

    // The mode as the board reports it.
    sim.with_state([](BoardState& s) { s.set_value("LLC_MODE", {1, 99}); });
    uint16_t level = 0;
    int32_t mode = 0;
    EXPECT_EQ(ac_llc_read_mode(si, &level, &mode), NO_ERROR);
    EXPECT_EQ(level, 55);
    EXPECT_EQ(mode, 1);

    // A refused mode command: the message, the error, no change.
    sim.nak_next(3);
    CaptureMessages messages;
    EXPECT_NE(ac_llc_mode(si, 1), NO_ERROR);
    EXPECT_EQ(messages.text().find("ac_llc_mode: uz_write_llcMode failed\n") != std::string::npos, true)
        << messages.text();
    EXPECT_EQ(channel().llcMode, 0);
    EXPECT_EQ(channel().llcLevel, 55);
}

// Manual mode: polls of LLC_STABLE every 250 ms until the board says the
// light has settled; never settled, "LLC unstable" after 80 cycles.
TEST_F(LlcBoard3, ManualModeSettlesByTheBoardsFlag) {
    llc.set_settle_polls(2);
    uint64_t start = clock.elapsed_us();
    EXPECT_EQ(ac_llc_set_wait(si, 100), NO_ERROR);
    EXPECT_EQ(llc.stable_polls(), 3u);
    EXPECT_EQ(clock.elapsed_us() - start, 3u * 250'000u);

    // The level it already has: sent and waited for all the same.
    sim.clear_requests();
    EXPECT_EQ(ac_llc_set_wait(si, 100), NO_ERROR);
    EXPECT_EQ(count("LLC_SET"), 1);
    EXPECT_EQ(count("LLC_STABLE"), 3);

    llc.set_settle_polls(kelm::sim::kNeverSettles);
    CaptureMessages messages;
    start = clock.elapsed_us();
    EXPECT_EQ(ac_llc_set_wait(si, 101), ERR_HW_FAIL);
    EXPECT_EQ(messages.text(), "ac_llc_wait: LLC unstable\n");
    EXPECT_EQ(clock.elapsed_us() - start, 80u * 250'000u);
    EXPECT_EQ(llc.stable_polls(), 6u + 80u);

    messages.clear();
    sim.nak_next(3);
    EXPECT_NE(ac_llc_wait(si), NO_ERROR);
    EXPECT_NE(messages.text().find("ac_llc_wait: uz_llc_stable failed\n"), std::string::npos) << messages.text();
}

// Automatic modes: readings until two differ by less than 3. Mode 1 takes
// a first reading after 250 ms; mode 2 starts from 0.
TEST_F(LlcBoard3, AutomaticModesSettleByReadings) {
    channel().llcMode = 1;
    llc.push_readings({100, 110, 112});
    uint64_t start = clock.elapsed_us();
    EXPECT_EQ(ac_llc_wait(si), NO_ERROR);
    EXPECT_EQ(llc.reads(), 3u);
    EXPECT_EQ(clock.elapsed_us() - start, 3u * 250'000u);
    EXPECT_EQ(channel().llcLevel, 112) << "each reading is stored";
    EXPECT_EQ(count("LLC_STABLE"), 0);

    channel().llcMode = 2;
    llc.push_readings({50, 52});
    start = clock.elapsed_us();
    EXPECT_EQ(ac_llc_wait(si), NO_ERROR);
    EXPECT_EQ(llc.reads(), 5u);
    EXPECT_EQ(clock.elapsed_us() - start, 2u * 250'000u);

    // A light that drifts by 3 every reading for 80 cycles (20 s).
    std::vector<uint16_t> drifting;
    for (uint16_t i = 0; i < 80; ++i) drifting.push_back(static_cast<uint16_t>(250 - 3 * i));
    llc.push_readings(drifting);
    CaptureMessages messages;
    start = clock.elapsed_us();
    EXPECT_EQ(ac_llc_wait(si), ERR_HW_FAIL);
    EXPECT_EQ(messages.text(), "ac_llc_wait: LLC unstable\n");
    EXPECT_EQ(clock.elapsed_us() - start, 20'000'000u);
    EXPECT_EQ(llc.reads(), 5u + 80u);
}

// --- the pauses of boards 1 and 7, and what set_wait skips ---

TEST(LlcBoardWaits, BoardsOneAndSevenPauseAndSkipAnUnchangedLevel) {
    struct Case {
        int32_t board;
        uint16_t high;
        uint64_t pause_ms;
    };
    for (const Case& c : {Case{1, 4095, 700}, Case{7, 3685, 1000}, Case{6, 255, 250}}) {
        SCOPED_TRACE(c.board);
        LlcBoard f(c.board);
        f.open();
        kelm::sim::LlcScript llc(f.sim);
        f.range(0, c.high);
        uint64_t start = f.clock.elapsed_us();
        EXPECT_EQ(ac_llc_set_wait(f.si, 200), NO_ERROR);
        EXPECT_EQ(f.count("LLC_SET"), 1);
        EXPECT_EQ(f.clock.elapsed_us() - start, c.pause_ms * 1000);

        // The same level once more: boards 1 and 7 send nothing and do not
        // wait; board 6 sends and waits again.
        f.sim.clear_requests();
        start = f.clock.elapsed_us();
        EXPECT_EQ(ac_llc_set_wait(f.si, 200), NO_ERROR);
        const bool again = c.board == 6;
        EXPECT_EQ(f.count("LLC_SET"), again ? 1 : 0);
        EXPECT_EQ(f.clock.elapsed_us() - start, again ? c.pause_ms * 1000 : 0u);
        // Clamped to the same level: skipped as well.
        f.range(0, 200);
        f.sim.clear_requests();
        EXPECT_EQ(ac_llc_set_wait(f.si, 1000), NO_ERROR);
        EXPECT_EQ(f.count("LLC_SET"), again ? 1 : 0);
        f.close();
    }
}

// --- percentages on board 1 ---

class LlcPercent : public ::testing::Test, public LlcBoard {
public:
    LlcPercent() : LlcBoard(1) {}
    void SetUp() override {
        open();
        range(0, 4095);
    }
    void TearDown() override { close(); }
};

TEST_F(LlcPercent, PercentagesCountFromTheHighEnd) {
    struct Case {
        float percent;
        int32_t absolute;
        uint16_t before;  // llcLevel before
        uint16_t level;
    };
    const Case cases[] = {
        {25, 1, 0, 3071},      // 1023.75 rounds to 1024: 4095 - 1024
        {0, 1, 0, 4095},       {100, 1, 0, 0},
        {120, 1, 0, 0},        // clamped to 100 %: the low end
        {-10, 0, 3890, 4095},  // 5 % less 10: 0 %, the high end
        {10, 0, 4095, 3685},   // 0 % plus 10: 409.5 rounds to 410
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + (c.absolute != 0 ? " absolute" : " relative"));
        channel().llcLevel = c.before;
        sim.clear_requests();
        EXPECT_EQ(ac_llc_set_percent(si, c.percent, c.absolute), NO_ERROR);
        EXPECT_EQ(channel().llcLevel, c.level);
        const uint16_t value = static_cast<uint16_t>(4095 - c.level);
        EXPECT_EQ(sent(), (Sent{{"LLC_SET", {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}}}));
    }
    // Refused before anything is sent: not a number, an empty range.
    sim.clear_requests();
    EXPECT_EQ(ac_llc_set_percent(si, std::nanf(""), 1), ERR_INVALID_PARAM);
    range(500, 500);
    EXPECT_EQ(ac_llc_set_percent(si, 50, 1), ERR_INVALID_PARAM);
    EXPECT_EQ(ac_llc_set_percent(si, 5, 0), ERR_INVALID_PARAM);
    EXPECT_TRUE(sent().empty());
}

// Restore goes back to the previous level.
TEST_F(LlcPercent, RestoreSetsThePreviousLevel) {
    EXPECT_EQ(ac_llc_set(si, 1000), NO_ERROR);
    EXPECT_EQ(ac_llc_set(si, 2000), NO_ERROR);
    EXPECT_EQ(channel().llcPrevLevel, 1000);
    EXPECT_EQ(ac_llc_restore(si), NO_ERROR);
    EXPECT_EQ(channel().llcLevel, 1000);
    EXPECT_EQ(channel().llcPrevLevel, 2000);
    EXPECT_EQ(ac_llc_get(si), 1000);
}

}  // namespace
