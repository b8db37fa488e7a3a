// The checks after a family's switch-on: camera against frame grabber and
// board software, the CUSTOM camera's settings, the light type, and
// noIntensAvg.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "instrument/inst_config_check.h"
#include "instrument/sb_inst.h"
#include "support/test_support.h"
#include "tests/seriallink/board_fixture.h"

namespace {

using testing_support::CaptureMessages;

// The outcomes; `uploaded` ones need a board and run in CustomCameraUpload.
struct CompatCase {
    int32_t grabber;
    int32_t camera;
    int32_t board;
    int32_t version;
    int32_t light;
    int32_t result;
    const char* message;
};

constexpr int32_t OK = NO_ERROR;
constexpr int32_t REFUSED = ERR_SB_INST_CONFIG;

const CompatCase kCompat[] = {
    // board 9, camera 12 on CameraLink: nothing to send, accepted
    {8, 12, 9, 0, 1, OK, ""},
    // XC7500 and XC7500S: Wezen needs version 7, Vega 6; both named XC7500
    {2, 8, 1, 6, 1, REFUSED, "Wezen instr software version 6 is incompatible with camera type XC7500.\n"},
    {2, 8, 1, 7, 1, OK, ""},
    {3, 7, 1, 0, 1, REFUSED, "Wezen instr software version 0 is incompatible with camera type XC7500.\n"},
    {12, 7, 3, 5, 1, REFUSED, "Vega instr software version 5 is incompatible with camera type XC7500.\n"},
    {4, 8, 3, 5, 1, REFUSED, "Vega instr software version 5 is incompatible with camera type XC7500.\n"},
    {5, 8, 3, 6, 1, OK, ""},
    {6, 7, 6, 0, 1, OK, ""},  // other boards have no software condition
    {2, 7, 9, 0, 1, OK, ""},
    // CUSTOM: Wezen needs version 13, Vega 8
    {2, 12, 1, 12, 1, REFUSED, "Wezen instr software version 12 is incompatible with camera type CUSTOM.\n"},
    {2, 12, 3, 7, 1, REFUSED, "Vega instr software version 7 is incompatible with camera type CUSTOM.\n"},
    // CUSTOM passing on a board without the custom-camera command
    {2, 12, 9, 0, 1, ERR_WRONG_INSTR_BOARD, ""},
    {3, 12, 5, 0, 1, ERR_WRONG_INSTR_BOARD, ""},
    {3, 12, 8, 0, 1, ERR_WRONG_INSTR_BOARD, ""},
    // frame grabbers with fixed camera lists
    {7, 12, 9, 0, 1, REFUSED, "FireWire frame grabber is incompatible with camera type CUSTOM\n"},
    {7, 17, 9, 0, 1, OK, ""},
    {8, 1, 9, 0, 1, REFUSED, "CameraLink frame grabber is incompatible with camera type XC77CE\n"},
    {8, 32, 9, 0, 1, OK, ""},
    {9, 12, 9, 0, 1, OK, ""},
    {9, 13, 9, 0, 1, REFUSED, "FlashBus frame grabber is incompatible with camera type TM6710\n"},
    {10, 31, 9, 0, 1, OK, ""},
    {10, 29, 9, 0, 1, REFUSED, "GigE frame grabber is incompatible with camera type E2V7899\n"},
    {11, 16, 9, 0, 1, OK, ""},
    {2, 17, 9, 0, 1, REFUSED, "Matrox frame grabber is incompatible with camera type DGFLY640\n"},
    {12, 19, 9, 0, 1, OK, ""},
    // out of the camera table, either side: named as entry 0
    {2, 33, 9, 0, 1, REFUSED, "Matrox frame grabber is incompatible with camera type Unknown\n"},
    {2, -7, 9, 0, 1, REFUSED, "Matrox frame grabber is incompatible with camera type Unknown\n"},
    // frame grabbers 0, 1 and unknown accept every camera
    {0, 99, 9, 0, 1, OK, ""},
    {1, 12, 9, 0, 1, OK, ""},
    {1, 33, 1, 0, 1, OK, ""},
    {1, -2, 9, 0, 1, OK, ""},
    {13, 7, 1, 0, 1, OK, ""},
    {-1, 5, 9, 0, 1, OK, ""},
    // camera 0 before anything else
    {7, 0, 9, 0, 0, REFUSED, "Unknown camera type\n"},
    // light types 1 to 5 only
    {1, 3, 9, 0, 0, REFUSED, "Unknown light type\n"},
    {1, 3, 9, 0, 6, REFUSED, "Unknown light type\n"},
    {1, 3, 9, 0, -1, REFUSED, "Unknown light type\n"},
    {1, 3, 9, 0, 5, OK, ""},
    // the camera refusal comes before the light check
    {7, 12, 9, 0, 6, REFUSED, "FireWire frame grabber is incompatible with camera type CUSTOM\n"},
};

TEST(InstConfigCheck, CameraFrameGrabberBoardAndLight) {
    for (const CompatCase& c : kCompat) {
        SCOPED_TRACE("grabber " + std::to_string(c.grabber) + " camera " + std::to_string(c.camera) + " board " +
                     std::to_string(c.board) + " version " + std::to_string(c.version) + " light " +
                     std::to_string(c.light));
        auto si = std::make_unique<SystemInfo>();
        si->frameGrabberType = c.grabber;
        si->cameraType = c.camera;
        si->instrBdType = c.board;
        si->instrBdVersion = static_cast<uint8_t>(c.version);
        si->lightType = c.light;
        CaptureMessages messages;
        EXPECT_EQ(inst_check_config(si.get()), c.result);
        if (c.result != ERR_WRONG_INSTR_BOARD) {
            EXPECT_EQ(messages.text(), c.message);
        }
    }
}

// Forced off for VIDICON, INFRACAMA and CID2250 on boards 1, 3 and 6, and
// for every camera on board 5; never cleared; not on a refusal.
TEST(InstConfigCheck, NoIntensAvgByBoardAndCamera) {
    struct Case {
        int32_t board;
        int32_t camera;
        uint8_t expected;
    };
    const Case cases[] = {
        {1, 4, 1}, {1, 10, 1}, {1, 11, 1}, {1, 3, 0}, {1, 12, 0}, {3, 4, 1}, {3, 10, 1}, {3, 5, 0},
        {6, 11, 1}, {6, 9, 0}, {5, 1, 1}, {5, 19, 1}, {5, 99, 1}, {7, 4, 0}, {8, 10, 0}, {9, 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + "/" + std::to_string(c.camera));
        auto si = std::make_unique<SystemInfo>();
        si->frameGrabberType = 1;
        si->instrBdType = c.board;
        si->cameraType = c.camera;
        si->lightType = 2;
        EXPECT_EQ(inst_check_config(si.get()), NO_ERROR);
        EXPECT_EQ(si->noIntensAvg, c.expected);
        si->noIntensAvg = 1;
        EXPECT_EQ(inst_check_config(si.get()), NO_ERROR);
        EXPECT_EQ(si->noIntensAvg, 1) << "never cleared";
    }
    auto si = std::make_unique<SystemInfo>();
    si->instrBdType = 5;
    si->cameraType = 4;
    si->lightType = 0;
    CaptureMessages quiet;
    EXPECT_EQ(inst_check_config(si.get()), ERR_SB_INST_CONFIG);
    EXPECT_EQ(si->noIntensAvg, 0) << "a refusal sets nothing";
}

// A CUSTOM camera that passes the software check has its settings sent to
// the board: two bytes on board 3, eight on boards 1 and 7 in the board's
// order; board 6 refuses and nothing is sent.
using CustomCameraUpload = board_test::PerBoard;

TEST_P(CustomCameraUpload, SettingsSentPerBoard) {
    for (uint8_t i = 0; i < 10; ++i) si->customCamera[i] = static_cast<uint8_t>(0x10 + i);
    si->frameGrabberType = 3;
    si->cameraType = 12;
    si->lightType = 1;
    si->instrBdVersion = 13;
    const int32_t board = sim.board();
    if (board == 6) {
        EXPECT_EQ(inst_check_config(si), ERR_WRONG_INSTR_BOARD);
        EXPECT_TRUE(sim.requests().empty());
        return;
    }
    ASSERT_EQ(inst_check_config(si), NO_ERROR);
    ASSERT_EQ(sim.requests().size(), 1u);
    const kelm::sim::BoardRequest request = sim.requests()[0];
    EXPECT_EQ(request.code, cmd("CUSTOM_CAMERA").code);
    const std::vector<uint8_t> expected =
        board == 3 ? std::vector<uint8_t>{0x10, 0x11}
                   : std::vector<uint8_t>{0x12, 0x13, 0x14, 0x15, 0x16, 0x18, 0x17, 0x19};
    EXPECT_EQ(request.params, expected);

    // A failing command ends the check with its error.
    sim.clear_requests();
    sim.serial().fault_reply_to("CUSTOM_CAMERA", kelm::sim::ReplyFault::replace(std::string("\x02\xFE\xFE", 3)), 3);
    CaptureMessages quiet;
    EXPECT_EQ(inst_check_config(si), ERR_UZ_RECV_FAILED);
}

INSTANTIATE_TEST_SUITE_P(Boards, CustomCameraUpload, ::testing::ValuesIn(board_test::k_boards), board_test::board_name);

}  // namespace
