// The board simulator's part in the simulated world, end to end over its
// pseudo-terminal: the library sets the light and starts a ramp, and the
// state file the board keeps says so by the time the answer is back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "light/llc.h"
#include "seriallink/uz_ramp_cmds.h"
#include "sim/board/board_llc.h"
#include "sim/board/board_world.h"
#include "sim/world/world_text.h"
#include "support/test_support.h"
#include "tests/seriallink/board_fixture.h"

namespace {

using testing_support::read_file;

class WorldBoard : public board_test::BoardFixture {
public:
    explicit WorldBoard(int32_t board) : BoardFixture(board) {}

    kelm::sim::WorldState state() const { return kelm::sim::parse_world_state(read_file(path)); }

    kelm::sim::LlcScript llc{sim};  // as kelm-sim-device's board: a mode change carries the level
    testing_support::TempDir dir;
    std::string path = dir.file("world-state.txt");
    kelm::sim::BoardWorld world{sim, path};
};

// A percentage set by the library reads back as that percentage of the
// board's light range (the calibration reader's range of each board type),
// through LLC_SET or, in an automatic mode on board 3, LLC_MODE_SET.
TEST(BoardWorld, LightSetByTheLibraryIsItsPercentage) {
    const struct {
        int32_t board;
        uint16_t low, high;
        int32_t mode;
    } cases[] = {{1, 0, 4095, 0}, {3, 10, 159, 0}, {3, 10, 159, 1}, {6, 10, 159, 0}, {7, 0, 3685, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board) + " mode " + std::to_string(c.mode));
        WorldBoard f(c.board);
        EXPECT_EQ(read_file(f.path), "light_percent 100.00\nramp_starts 0\n") << "written at the start";
        f.open();
        f.si->llcRange[0] = c.low;
        f.si->llcRange[1] = c.high;
        f.si->light.channel[0].llcMode = c.mode;
        for (float percent : {50.0f, 20.0f, 100.0f, 0.0f}) {
            SCOPED_TRACE(percent);
            ASSERT_EQ(ac_llc_set_percent(f.si, percent, 1), NO_ERROR);
            float set = -1;
            ASSERT_EQ(ac_llc_get_percent(f.si, &set), NO_ERROR);
            EXPECT_NEAR(f.state().lightPercent, set, 0.006);
            EXPECT_NEAR(f.state().lightPercent, percent, 0.5);
            EXPECT_EQ(f.state().rampStarts, 0u);
        }
        f.close();
    }
}

// In an automatic mode the board is sent a grey level to regulate to, not a
// light level: the light stays where the manual level put it.
TEST(BoardWorld, AnAutomaticModeKeepsTheLight) {
    WorldBoard f(3);
    f.open();
    f.si->llcRange[0] = 10;
    f.si->llcRange[1] = 159;
    f.si->llcTarget = 140;
    ASSERT_EQ(ac_llc_set_percent(f.si, 50.0f, 1), NO_ERROR);
    const double manual = f.state().lightPercent;
    EXPECT_NEAR(manual, 50.0, 0.5);
    ASSERT_EQ(ac_llc_mode(f.si, 1), NO_ERROR);
    EXPECT_EQ(f.state().lightPercent, manual);
    f.sim.with_state([](kelm::sim::BoardState& s) { EXPECT_EQ(s.values["LLC_MODE"], (std::vector<uint8_t>{1, 140})); });
    ASSERT_EQ(ac_llc_set_percent(f.si, 20.0f, 1), NO_ERROR);  // back to manual with the level
    EXPECT_NEAR(f.state().lightPercent, 20.0, 0.5);
    f.close();
}

// Each ramp the board starts counts; one it refuses (an empty slot) does not.
TEST(BoardWorld, RampStartsAreCounted) {
    for (int32_t board : board_test::k_boards) {
        SCOPED_TRACE(board);
        WorldBoard f(board);
        f.open();
        f.si->llcRange[0] = 0;
        f.si->llcRange[1] = 159;
        ASSERT_EQ(ac_llc_set_percent(f.si, 30.0f, 1), NO_ERROR);
        const double light = f.state().lightPercent;
        f.sim.with_state([](kelm::sim::BoardState& s) { s.slots[0].loaded = true; });
        ASSERT_EQ(uz_ramp_start(f.si, 0), NO_ERROR);
        EXPECT_EQ(f.state().rampStarts, 1u);
        {
            testing_support::CaptureMessages refused;
            EXPECT_NE(uz_ramp_start(f.si, 1), NO_ERROR);
        }
        EXPECT_EQ(f.state().rampStarts, 1u);
        ASSERT_EQ(uz_ramp_start(f.si, 0), NO_ERROR);
        EXPECT_EQ(f.state().rampStarts, 2u);
        EXPECT_EQ(f.state().lightPercent, light) << "the light stays as set";
        f.close();
    }
}

}  // namespace
