// The configuration checks that follow a family's switch-on, as tables: the
// cameras each frame grabber accepts, the instrument-board software a camera
// needs, the light types, and where intensity averaging is switched off.
#pragma once

#include <cstdint>
#include <span>

struct SystemInfo;

// Frame grabbers and the cameras they accept. `boardChecked` cameras are
// accepted subject to the board-software conditions below. A frame grabber
// without a row accepts every camera.
struct InstGrabberCameras {
    std::span<const int32_t> grabbers;
    std::span<const int32_t> cameras;
    std::span<const int32_t> boardChecked;
};

// A board-checked camera refused on `board` below software version
// `minVersion`; the message names the camera as `namedCamera`.
struct InstBoardSoftware {
    int32_t camera;
    int32_t board;
    int32_t minVersion;
    int32_t namedCamera;
};

// Boards on which intensity averaging is switched off for the listed cameras
// (every camera when the list is empty).
struct InstNoIntensAvg {
    int32_t board;
    std::span<const int32_t> cameras;
};

std::span<const InstGrabberCameras> inst_grabber_cameras();
std::span<const InstBoardSoftware> inst_board_software();
std::span<const InstNoIntensAvg> inst_no_intens_avg();

// Steps after a good family switch-on, in order: camera type 0, the camera
// against the frame grabber and the board software (a CUSTOM camera that
// passes has its settings sent with uz_custom_camera, whose error is
// returned), the light type; then noIntensAvg. A refusal prints its reason
// and gives ERR_SB_INST_CONFIG.
int32_t inst_check_config(SystemInfo* info);
