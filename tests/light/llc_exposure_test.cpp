// The light level of system type 21, the camera's exposure, through the
// acquisition manager on the simulated grabber: board 9 calls the manager
// directly, board 5 through the board-5 layer's exposure entry, which the
// manager's start-up installs. Both send the same shutter setting.
#include <gtest/gtest.h>

#include <string>

#include "light/llc.h"
#include "tests/acquisition/manager_fixture.h"

namespace {

using acq_test::CaptureMessages;

class LlcExposure : public acq_test::ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        CaptureMessages quiet;
        ASSERT_EQ(start(), NO_ERROR) << quiet.text();
        si->systemType = 21;
        si->instr.instrOn = 1;
        si->llcRange[0] = 2;
        si->llcRange[1] = 900;
    }
    LightChannelState& channel() { return si->light.channel[0]; }
};

TEST_F(LlcExposure, LevelsAreTheCamerasExposure) {
    struct Case {
        int32_t board, camera;
        uint16_t level;
        int32_t result;
        const char* shutter;  // the shutter set, or empty
    };
    const Case cases[] = {
        {9, 1, 100, NO_ERROR, "432.000000"}, {9, 1, 532, NO_ERROR, "2.000000"},
        {9, 1, 533, ERR_PARAM_OUT_OF_RANGE, ""}, {9, 18, 800, NO_ERROR, "2.000000"},
        {9, 18, 801, ERR_PARAM_OUT_OF_RANGE, ""}, {9, 1, 1, NO_ERROR, "530.000000"},  // clamped to 2
        {5, 1, 100, NO_ERROR, "432.000000"}, {5, 18, 801, ERR_PARAM_OUT_OF_RANGE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board) + " camera " + std::to_string(c.camera) + " level " +
                     std::to_string(c.level));
        si->instrBdType = c.board;
        si->cameraType = c.camera;
        channel() = LightChannelState{0, 7, 5};
        mark();
        EXPECT_EQ(ac_llc_set(si, c.level), c.result);
        EXPECT_EQ(calls(), *c.shutter ? std::string("AcqDeviceSet(MAN SHUTTER, ") + c.shutter + ")\n" : "");
        EXPECT_EQ(channel().llcLevel, c.result == NO_ERROR ? std::max<uint16_t>(c.level, 2) : 7);
    }

    // Read back: the exposure of the mode's shutter, the last level set (100).
    for (const int32_t board : {9, 5}) {
        si->instrBdType = board;
        si->cameraType = 1;
        uint16_t level = 0;
        EXPECT_EQ(ac_llc_read(si, &level), NO_ERROR);
        EXPECT_EQ(level, 100);
        EXPECT_EQ(channel().llcLevel, 100);
    }
}

TEST_F(LlcExposure, Board9NeedsSystemType21) {
    si->instrBdType = 9;
    si->systemType = 14;
    mark();
    uint16_t level = 3;
    EXPECT_EQ(ac_llc_set(si, 100), ERR_WRONG_SYSTEM_TYPE);
    EXPECT_EQ(ac_llc_read(si, &level), ERR_WRONG_SYSTEM_TYPE);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(calls(), "");
}

}  // namespace
