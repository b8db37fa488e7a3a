// The display commands, the camera's axes, the frame-rate programming by board type and the
// onboard result reads of the front operations.
#include <cstring>

#include "acquisition/acq_dll.h"
#include "acquisition/manager/acq_calls.h"
#include "calibration/cal_names.h"
#include "acquisition/manager/command_blocks.h"
#include "acquisition/manager/frame_grabber.h"

using namespace kelm::acquisition;

namespace {

constexpr int32_t kDisplayOwnBit = 2;  // displayType: the grabber has a display of its own

// These four boards take the serial set-up in fg_program_rate and fg_force_rate.
bool serial_board(int32_t board) {
    return board == CAL_BOARD_WEZEN || board == CAL_BOARD_VEGA || board == CAL_BOARD_DENEB || board == CAL_BOARD_FTP;
}

int32_t read_onboard(int32_t kind, const matrix_window* window, void* destination, int32_t value) {
    AcqResultBlock block{};  // zero-filled: no stack bytes reach the library
    block.kind = kind;
    block.value = value;
    // With a null window the width and height stay zero.
    if (window != nullptr) {
        block.width = window->width;
        block.height = window->height;
    }
    block.destination = reinterpret_cast<uintptr_t>(destination);
    return pl_read_onboard_result(&block);
}

}  // namespace

int32_t fg_display_size(SystemInfo* si, int16_t size[2]) {
    if (size == nullptr) return ERR_INVALID_PARAM;
    const AcqState a = fields_of(si);
    // Tests bit 2 only: displayType 3 selects the display's own size, while displayType 1 falls
    // back to the grab size.
    const bool own = (a.displayType & kDisplayOwnBit) != 0;
    size[0] = own ? a.displayWidth : a.grabWidth;
    size[1] = own ? a.displayHeight : a.grabHeight;
    return NO_ERROR;
}

void fg_display_window(SystemInfo* /*si*/, const matrix_window* window) {
    if (window != nullptr) send_display_block(display_window_block(*window));
}

void fg_display_full(SystemInfo* si) {
    int16_t size[2] = {};
    // The result is ignored because `size` is non-null, so the call always gives NO_ERROR.
    fg_display_size(si, size);
    const matrix_window whole{0, 0, size[0], size[1]};
    fg_display_window(si, &whole);
}

int32_t fg_display_portrait(const SystemInfo* si) {
    const AcqState a = fields_of(si);
    // Without a display of its own the answer is always 0, whatever the grab size.
    return (a.displayType & kDisplayOwnBit) != 0 && a.displayWidth < a.displayHeight ? 1 : 0;
}

void fg_graphics_command(const void* block) {
    if (block == nullptr) return;
    DisplayBlock copy{};
    // Copies exactly 80 bytes, so `block` must point at no fewer than that.
    std::memcpy(copy.data(), block, copy.size());
    send_display_block(copy);
}

int32_t fg_invert_xy() {
    const AcqDllUse dll;
    if (!dll) return 0;
    const Figure invert = input_query(dll, "INVERTXY");
    // An absent figure, or one of 0 or less, gives 0.
    return invert && *invert > 0 ? 1 : 0;
}

int32_t fg_program_rate(SystemInfo* si, bool live) {
    // CAN is checked first; boards that are neither CAN nor serial get no programming and
    // NO_ERROR.
    if (si->instrBdType == CAL_BOARD_CAN) return pl_can_setup(si);
    if (serial_board(si->instrBdType)) return pl_uz_setup(si, live, false);
    return NO_ERROR;
}

int32_t fg_force_rate(SystemInfo* si) {
    if (!serial_board(si->instrBdType)) return NO_ERROR;
    // The third argument forces programming; whether the live or grab rate is used follows the
    // `grabbing` field.
    return pl_uz_setup(si, fields_of(si).grabbing != 0, true);
}

int32_t fg_read_onboard_5(const matrix_window* window, void* destination, int32_t value) {
    return read_onboard(5, window, destination, value);
}

int32_t fg_read_onboard_6(const matrix_window* window, void* destination, int32_t value) {
    return read_onboard(6, window, destination, value);
}

int32_t fg_read_onboard_7(const matrix_window* window, void* destination, int32_t value) {
    return read_onboard(7, window, destination, value);
}
