/*
 * Checks a switched-on instrument's camera, frame grabber, board software and light type against
 * constant tables, and sets noIntensAvg where averaging is off. inst_check_config fixes the order:
 * a known camera type first; then check_camera finds the grabber's row, accepts listed cameras,
 * sends board-checked ones through check_board_software and refuses the rest; then the light
 * range; then no_intens_avg. The three accessors expose the same tables read-only as spans.
 */
#include "instrument/inst_config_check.h"

#include <algorithm>

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "instrument/inst_names.h"
#include "seriallink/uz_ops.h"

namespace {

constexpr int32_t kCameraXc7500 = 7;
constexpr int32_t kCameraXc7500s = 8;
constexpr int32_t kCameraCustom = CAL_CAMERA_CUSTOM;

// Frame grabbers, by their numbers in the calibration file's table.
constexpr int32_t kAnalogGrabbers[] = {2, 3, 4, 5, 6, 12};  // Matrox, Pulsar, Genesis, Corona, Bandit, PC2Vision
constexpr int32_t kFireWire[] = {7};
constexpr int32_t kCameraLink[] = {8};
constexpr int32_t kFlashBus[] = {9};
constexpr int32_t kGigE[] = {10};
constexpr int32_t kX64Lvds[] = {11};

constexpr int32_t kAnalogCameras[] = {1, 2, 3, 4, 5, 6, 9, 11, 13, 14, 15, 16, 19};
constexpr int32_t kAnalogBoardChecked[] = {kCameraXc7500, kCameraXc7500s, kCameraCustom};
constexpr int32_t kFireWireCameras[] = {17, 18, 21, 22, 24, 25};
constexpr int32_t kCameraLinkCameras[] = {12, 13, 15, 19, 20, 23, 26, 27, 29, 32};
constexpr int32_t kFlashBusCameras[] = {12};
constexpr int32_t kGigECameras[] = {12, 28, 30, 31};
constexpr int32_t kX64LvdsCameras[] = {12, 16};

// grabber_row takes the first row that lists a grabber, so any later row naming the same grabber
// is never consulted.
constexpr InstGrabberCameras kGrabberCameras[] = {
    {kAnalogGrabbers, kAnalogCameras, kAnalogBoardChecked},
    {kFireWire, kFireWireCameras, {}},
    {kCameraLink, kCameraLinkCameras, {}},
    {kFlashBus, kFlashBusCameras, {}},
    {kGigE, kGigECameras, {}},
    {kX64Lvds, kX64LvdsCameras, {}},
};

// Both XC7500 variants are named "XC7500" in the refusal.
constexpr InstBoardSoftware kBoardSoftware[] = {
    {kCameraXc7500, CAL_BOARD_WEZEN, 7, kCameraXc7500},
    {kCameraXc7500s, CAL_BOARD_WEZEN, 7, kCameraXc7500},
    {kCameraXc7500, CAL_BOARD_VEGA, 6, kCameraXc7500},
    {kCameraXc7500s, CAL_BOARD_VEGA, 6, kCameraXc7500},
    {kCameraCustom, CAL_BOARD_WEZEN, 13, kCameraCustom},
    {kCameraCustom, CAL_BOARD_VEGA, 8, kCameraCustom},
};

// VIDICON, INFRACAMA and CID2250 on boards 1, 3 and 6; every camera on board 5.
constexpr int32_t kUnaveragedCameras[] = {4, 10, 11};
// Example: a Vega board with camera 10 matches the second row and switches averaging off; on
// Antares the empty list matches any camera.
constexpr InstNoIntensAvg kNoIntensAvg[] = {
    {CAL_BOARD_WEZEN, kUnaveragedCameras},
    {CAL_BOARD_VEGA, kUnaveragedCameras},
    {CAL_BOARD_DENEB, kUnaveragedCameras},
    {CAL_BOARD_ANTARES, {}},
};

bool contains(std::span<const int32_t> values, int32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Null means the grabber has no row, which check_camera takes as accepting every camera.
const InstGrabberCameras* grabber_row(int32_t grabber) {
    for (const InstGrabberCameras& row : kGrabberCameras) {
        if (contains(row.grabbers, grabber)) return &row;
    }
    return nullptr;
}

// The board-software conditions of a board-checked camera; a CUSTOM camera
// that passes them has its settings sent to the board.
int32_t check_board_software(SystemInfo* info) {
    // A camera and board pair without a rule passes the version test untouched.
    for (const InstBoardSoftware& rule : kBoardSoftware) {
        if (rule.camera != info->cameraType || rule.board != info->instrBdType) continue;
        // Example: camera 8 on a Vega board with instrBdVersion 5 fails the minVersion 6 rule, and
        // the message names it as camera 7.
        if (info->instrBdVersion < rule.minVersion) {
            gl_msg_print("%s instr software version %d is incompatible with camera type %s.\n",
                         inst_name(kCalBoardTypes, rule.board), info->instrBdVersion,
                         inst_name(kCalCameraTypes, rule.namedCamera));
            return ERR_SB_INST_CONFIG;
        }
    }
    // Board 3 sends two setting bytes, boards 1 and 7 eight; any other board
    // is refused with ERR_WRONG_INSTR_BOARD by the operation itself.
    return info->cameraType == kCameraCustom ? uz_custom_camera(info) : NO_ERROR;
}

int32_t check_camera(SystemInfo* info) {
    const InstGrabberCameras* row = grabber_row(info->frameGrabberType);
    // A camera already in the accepted list passes here without any board-software check, even if
    // it is also listed as board-checked.
    if (row == nullptr || contains(row->cameras, info->cameraType)) return NO_ERROR;
    if (contains(row->boardChecked, info->cameraType)) return check_board_software(info);
    gl_msg_print("%s frame grabber is incompatible with camera type %s\n",
                 inst_name(kCalFrameGrabbers, info->frameGrabberType), inst_name(kCalCameraTypes, info->cameraType));
    return ERR_SB_INST_CONFIG;
}

// Rows are tried in order and the first match ends the search; a board without a row keeps
// averaging.
bool no_intens_avg(const SystemInfo& info) {
    for (const InstNoIntensAvg& rule : kNoIntensAvg) {
        if (rule.board == info.instrBdType && (rule.cameras.empty() || contains(rule.cameras, info.cameraType)))
            return true;
    }
    return false;
}

}  // namespace

std::span<const InstGrabberCameras> inst_grabber_cameras() { return kGrabberCameras; }
std::span<const InstBoardSoftware> inst_board_software() { return kBoardSoftware; }
std::span<const InstNoIntensAvg> inst_no_intens_avg() { return kNoIntensAvg; }

int32_t inst_check_config(SystemInfo* info) {
    // Refused before any table lookup, so a grabber without a row cannot let an unknown camera
    // through.
    if (info->cameraType == CAL_CAMERA_UNKNOWN) {
        gl_msg_print("Unknown camera type\n");
        return ERR_SB_INST_CONFIG;
    }
    if (const int32_t err = check_camera(info); err != NO_ERROR) return err;
    // Tested after check_camera, so a CUSTOM camera's settings may already have been sent to the
    // board when an unknown light type is refused.
    if (info->lightType < CAL_LIGHT_HENE || info->lightType > CAL_LIGHT_LED) {
        gl_msg_print("Unknown light type\n");
        return ERR_SB_INST_CONFIG;
    }
    // Only ever sets the flag; a 1 already in the record is never cleared here.
    if (no_intens_avg(*info)) info->noIntensAvg = 1;
    return NO_ERROR;
}
