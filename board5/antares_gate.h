// The gates of the board-5 entry points and the one mapping of the
// register layer's results to library error codes.
#pragma once

#include <cstdint>

struct SystemInfo;

// NO_ERROR for a board-5 instrument; ERR_WRONG_INSTR_BOARD for another
// board type, ERR_INVALID_PARAM without a record.
int32_t antares_gate_board5(const SystemInfo* info);
// Whether the light is set through a separate light instrument.
bool antares_has_light_instrument(const SystemInfo& info);
// Whether the instrument lacks the board's zoom, shutter and switches: its
// light is the camera exposure or a separate light instrument.
bool antares_skips_board_optics(const SystemInfo& info);
// NO_ERROR for the layer's 0, ERR_HW_FAIL for any other result.
int32_t antares_hw_result(int32_t layer_result);
