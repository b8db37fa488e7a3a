// The light level on board-5 instruments whose light is the board's own
// output, through the board-5 register model: 4095 minus the level goes to
// the light register, the level reads back from what was written, the
// levels beyond the output's range are refused before any access, and a
// register that fails is a hardware failure that changes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "light/llc.h"
#include "tests/board5/board5_fixture.h"

namespace {

using board5_test::Board5;
using board5_test::wr;
using kelm::sim::RegAccess;
using kelm::sim::RegisterAccess;

using LlcBoard5 = Board5;

TEST_F(LlcBoard5, LevelsGoToTheLightOutputInverted) {
    struct Case {
        int32_t system, llcInstr;
        uint16_t high, level;
        int32_t result;
        int32_t written;  // -1: nothing
    };
    const Case cases[] = {
        {14, 3, 4095, 100, NO_ERROR, 3995},  {14, 3, 4095, 0, NO_ERROR, 4095},
        {14, 3, 4095, 4095, NO_ERROR, 0},    {14, 3, 5000, 4096, ERR_PARAM_OUT_OF_RANGE, -1},
        {17, 3, 4095, 1000, NO_ERROR, 3095},  // type 17 with the board's own light control
        {4, 3, 4095, 5000, NO_ERROR, 0},     // clamped to the range's 4095
    };
    init();
    for (const Case& c : cases) {
        SCOPED_TRACE("system " + std::to_string(c.system) + " level " + std::to_string(c.level));
        info_->systemType = c.system;
        info_->llcInstr = c.llcInstr;
        info_->llcRange[0] = 0;
        info_->llcRange[1] = c.high;
        info_->light.channel[0] = LightChannelState{0, 7, 5};
        model_.board()->clear_log();
        EXPECT_EQ(ac_llc_set(info_.get(), c.level), c.result);
        if (c.written < 0) {
            EXPECT_TRUE(log().empty());
            EXPECT_EQ(info_->light.channel[0].llcLevel, 7);
            continue;
        }
        const auto w = static_cast<uint32_t>(c.written);
        EXPECT_EQ(log(), (std::vector<RegisterAccess>{wr(12, w & 0xFF), wr(13, w >> 8)}));
        EXPECT_EQ(model_.state().light, c.written);
        const uint16_t clamped = c.level > c.high ? c.high : c.level;
        EXPECT_EQ(info_->light.channel[0].llcLevel, clamped);
        EXPECT_EQ(info_->light.channel[0].llcPrevLevel, 7);
        info_->light.channel[0].llcLevel = 1;
        uint16_t level = 0;
        EXPECT_EQ(ac_llc_read(info_.get(), &level), NO_ERROR);
        EXPECT_EQ(level, clamped);
        EXPECT_EQ(info_->light.channel[0].llcLevel, clamped);
    }
}

TEST_F(LlcBoard5, AFailingRegisterChangesNothing) {
    init();
    info_->llcRange[1] = 4095;
    info_->light.channel[0] = LightChannelState{0, 7, 5};
    model_.fail_access(RegAccess::write, 12, 1, EIO);
    EXPECT_EQ(ac_llc_set(info_.get(), 100), ERR_HW_FAIL);
    EXPECT_EQ(info_->light.channel[0].llcLevel, 7);
    EXPECT_EQ(info_->light.channel[0].llcPrevLevel, 5);
}

}  // namespace
