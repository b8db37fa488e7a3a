// Programming the camera's frame rate into the instrument: the CAN
// bridge's digital output, or the serial board's rate registers or
// two-way selection.
#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/acq_manager.h"
#include "acquisition/manager/camera_choices.h"
#include "calibration/cal_names.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "seriallink/uz_commands.h"
#include "seriallink/uz_ops.h"
#include "seriallink/uz_ramp_cmds.h"

using namespace kelm::acquisition;

namespace {

constexpr int32_t kRateCommandRegister = 4222;
constexpr int32_t kRateSelectRegister = 4223;
constexpr uint8_t kRateCommand = 240;
constexpr uint32_t kCameraSettleMs = 240;  // camera type 1 on board 1 after a new selection
constexpr int32_t kAoiCamera = 9;

// The current mode's rate; ERR_ACQ_INVALID_MODE when not delivered.
int32_t current_rate(double* rate) {
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    const Figure r = mode_query(dll, "DATA RATE");
    if (!r) return ERR_ACQ_INVALID_MODE;
    *rate = *r;
    return NO_ERROR;
}

int32_t set_shutter_code(int32_t code) {
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    return device_set(dll, "MAN SHUTTER", code) ? NO_ERROR : failure_code();
}

// Register 4222 with the rate command, then 4223 with the selection.
int32_t write_selection(SystemInfo* si, int32_t selection) {
    // The command byte goes to register 4222 before the selection reaches 4223; a failure on
    // either write returns at once and leaves the recorded selection unchanged.
    if (const int32_t rc = uz_write_io(si, kRateCommandRegister, kRateCommand); rc != NO_ERROR) return rc;
    // The selection is multiplied by 16 and cast to a byte, so selection 3 writes 48.
    if (const int32_t rc = uz_write_io(si, kRateSelectRegister, static_cast<uint8_t>(selection * 16)); rc != NO_ERROR)
        return rc;
    // Recorded only after both writes succeed, so uz_setup's camera-type-6 skip compares against
    // what the board last accepted.
    acq_last_rate_select() = selection;
    return NO_ERROR;
}

int32_t write_two_way(SystemInfo* si, int32_t selection) {
    // A selection equal to the one stored in the acquisition fields returns NO_ERROR with no board
    // write and no settle wait.
    if (selection == fields_of(si).lastRateSelect) return NO_ERROR;
    if (const int32_t rc = uz_camera_res(si, static_cast<uint8_t>(selection)); rc != NO_ERROR) return rc;
    update_fields(si, [&](AcqState& a) { a.lastRateSelect = selection; });
    // Camera type 1 on a Wezen board waits kCameraSettleMs, but only after a selection has
    // actually changed.
    if (si->cameraType == 1 && si->instrBdType == CAL_BOARD_WEZEN) plat::clock().sleep_ms(kCameraSettleMs);
    return NO_ERROR;
}

int32_t uz_setup(SystemInfo* si, bool live, bool force) {
    if (!uz_is_serial_board(si->instrBdType)) return ERR_WRONG_INSTR_BOARD;
    double rate = 0;
    if (const int32_t rc = current_rate(&rate); rc != NO_ERROR) return rc;
    // On a Deneb board with the AOI camera while live, the shutter state is set to 0 before the
    // rate program is chosen; a failure there aborts setup.
    if (si->cameraType == kAoiCamera && si->instrBdType == CAL_BOARD_DENEB && live) {
        if (const int32_t rc = uz_shutter_state(si, 0); rc != NO_ERROR) return rc;
    }
    // The program is picked from the board type, camera type, stored rate code and the mode's
    // queried rate; its kind selects one of the switch's paths.
    const RateProgram p = uz_rate_program(si->instrBdType, si->cameraType, fields_of(si).rateCode, rate);
    switch (p.kind) {
    case RateKind::none: return NO_ERROR;
    case RateKind::no_match: return ERR_ACQ_INVALID_MODE;
    case RateKind::shutter: return set_shutter_code(p.value);
    case RateKind::two_way: return write_two_way(si, p.value);
    case RateKind::code: break;
    }
    // Camera type 6 skips rewriting a selection equal to the last written one unless `force` is
    // set.
    if (si->cameraType == 6 && p.value == acq_last_rate_select() && !force) return NO_ERROR;
    return write_selection(si, p.value);
}

int32_t can_setup(SystemInfo* si) {
    if (si->instrBdType != CAL_BOARD_CAN) return ERR_WRONG_INSTR_BOARD;
    double rate = 0;
    if (const int32_t rc = current_rate(&rate); rc != NO_ERROR) return rc;
    const RateProgram p = can_rate_program(si->cameraType, fields_of(si).rateCode, rate);
    switch (p.kind) {
    case RateKind::none: return NO_ERROR;
    case RateKind::no_match: return ERR_ACQ_INVALID_MODE;
    case RateKind::shutter: return set_shutter_code(p.value);
    // On the CAN bridge, two-way and code programs both fall through to the digital output write.
    case RateKind::two_way:
    case RateKind::code: break;
    }
    return can_bridge_write_digitalout(si, static_cast<uint8_t>(p.value));
}

}  // namespace

int32_t pl_can_setup(SystemInfo* si) {
    const int32_t rc = can_setup(si);
    // Failures are passed to report_failure with this function's name, and its result is what the
    // caller receives.
    return rc == NO_ERROR ? rc : report_failure("pl_can_setup", rc);
}

int32_t pl_uz_setup(SystemInfo* si, bool live, bool force) {
    const int32_t rc = uz_setup(si, live, force);
    return rc == NO_ERROR ? rc : report_failure("pl_uz_setup", rc);
}
