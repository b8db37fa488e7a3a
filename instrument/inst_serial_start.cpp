// The start every serial family's switch-on begins with, and the board
// port's close that ends a switch-off.
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "instrument/inst_serial_common.h"
#include "instrument/sb_inst.h"
#include "seriallink/uz_board_error.h"
#include "seriallink/uz_link.h"
#include "seriallink/uz_ops.h"

int32_t inst_serial_start(SystemInfo* info) {
    // A port left open by an earlier switch-on (Wezen and FTP keep it) is
    // opened afresh, so the board starts from a clean line.
    if (sb_handle_is_open(info->link.boardPort)) {
        if (const int32_t err = ur_closeUZ(&info->link.boardPort); err != NO_ERROR) return err;
    }
    if (const int32_t err = ur_initUZ(info); err != NO_ERROR) return err;
    if (const int32_t err = ur_clearUZ(info->link.boardPort); err != NO_ERROR) return err;
    uint8_t errorByte = 0;
    if (const int32_t err = uz_syserr(info, &errorByte); err != NO_ERROR) return err;
    if (errorByte != 0) return uz_board_error(errorByte, info->instrBdType, true);
    if (const int32_t err = sb_inst_check_eeprom(info, true); err != NO_ERROR) return err;
    return uz_sw_version(info, &info->instrBdVersion);
}

void inst_close_board(SystemInfo* info) {
    if (sb_handle_is_open(info->link.boardPort)) (void)ur_closeUZ(&info->link.boardPort);
}

bool inst_is_pzt_fault(int32_t err) { return err == ERR_PZT_STACK_FAULT || err == ERR_PZT_GROUND_FAULT; }
