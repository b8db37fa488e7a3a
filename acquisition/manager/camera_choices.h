// Choices the acquisition manager makes by camera model, as pure functions:
// the default live and grab modes, the board-6 exposure code and the
// frame-rate codes written to the instrument.
#pragma once

#include <cstdint>
#include <optional>

namespace kelm::acquisition {

struct DefaultModes {
    uint8_t liveMode = 0;
    uint8_t grabMode = 0;
    uint8_t cameraFlag = 0;
};

// The live mode, grab mode and camera flag a camera starts with; all 0
// unless the primary camera has more than one mode.
DefaultModes default_modes(int32_t cameraType, int32_t systemType, int32_t modeCount);

// The board-6 exposure code of an exposure of `seconds`: e = the integer
// part of log2(t / 3.3376e-4) (0 below 1), m = t / (2^e × 1.043e-5) − 32,
// code e × 32 + m rounded half up, kept within one byte (0 for an exposure
// under about 0.33 ms or not a number, 255 from about 85 ms).
uint8_t exposure_code(double seconds);

// How a camera's frame rate is programmed into the instrument.
enum class RateKind {
    none,       // nothing to program for this camera
    code,       // a code from the rate table (value below)
    shutter,    // "MAN SHUTTER" set to the rate code base
    two_way,    // the two-way selection (value below) through the camera resolution command
    no_match,   // the rate matches no entry of the camera's table
};

struct RateProgram {
    RateKind kind = RateKind::none;
    int32_t value = 0;
};

// The value written to the CAN bridge's digital output for `rate` frames
// per second: R/4 (a shift) plus the table's offset, matched within ±1.
RateProgram can_rate_program(int32_t cameraType, int32_t rateCode, double rate);

// The selection written to a serial board: R plus the table's offset, or
// the two-way selection of board 3 with camera 8 and of camera 1.
RateProgram uz_rate_program(int32_t board, int32_t cameraType, int32_t rateCode, double rate);

}  // namespace kelm::acquisition
