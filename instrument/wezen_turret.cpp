// Turning the objective turret of a board-1 instrument and waiting for it.
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "instrument/wezen.h"
#include "instrument/wezen_turret.h"
#include "seriallink/uz_ops.h"
#include "util/pause.h"

namespace {

// Eight reads 250 ms apart bound the wait at about 2 s after the move command, before
// ERR_MOVE_TURRET.
constexpr uint8_t kTurretDrive = 2;
constexpr int32_t kFirstPosition = 1;
constexpr int32_t kLastPosition = 5;
constexpr int32_t kReads = 8;
constexpr int32_t kReadPauseMs = 250;

}  // namespace

int32_t wezen_move_turret(SystemInfo* info, int32_t position) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->instrBdType != CAL_BOARD_WEZEN) return ERR_WRONG_INSTR_BOARD;
    if (info->turret <= 0) return ERR_INVALID_PARAM;
    if (position < kFirstPosition || position > kLastPosition) return ERR_PARAM_OUT_OF_RANGE;
    // The range check above keeps this narrowing exact, so position 3 becomes target 3.
    const auto target = static_cast<uint8_t>(position);
    // A refused move command returns before any pause or read.
    if (const int32_t err = uz_motor_move(info, kWezenTurretMotor, kTurretDrive, target); err != NO_ERROR) return err;
    for (int32_t read = 0; read < kReads; ++read) {
        u_pause_ms(kReadPauseMs);
        uint8_t at = 0;
        if (const int32_t err = uz_motor_read(info, kWezenTurretMotor, &at); err != NO_ERROR) return err;
        if (at == target) {
            // The position is recorded only once a read confirms it, so a failed read or a
            // time-out leaves turretPos as it was.
            info->instr.turretPos = target;
            return NO_ERROR;
        }
    }
    return ERR_MOVE_TURRET;
}
