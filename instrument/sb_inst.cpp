// The instrument on/off entry points: the family row of the instrument, then
// what the dispatcher adds around it (the upcalls, the checks, the flags).
#include "instrument/sb_inst.h"

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "instrument/inst_config_check.h"
#include "instrument/inst_families.h"
#include "instrument/upcall_install.h"

namespace {

const InstFamilyRow* row_of(const SystemInfo& info) { return inst_family_row(info.instrBdType, info.systemType); }

}  // namespace

int32_t sb_inst_on(SystemInfo* info, uint8_t option) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    install_instrument_upcalls();
    const InstFamilyRow* row = row_of(*info);
    if (row == nullptr) return ERR_WRONG_INSTR_BOARD;
    if (row->on == nullptr) return inst_family_not_available(*row);
    if (const int32_t err = row->on(info, option); err != NO_ERROR) return err;
    // From here the family is on, whatever the checks say: sb_inst_off must
    // be able to switch it off, and a later sb_inst_on starts it again.
    info->instr.familyOn = 1;
    info->instr.instrOn = 0;
    if (const int32_t err = inst_check_config(info); err != NO_ERROR) return err;
    info->instr.instrOn = 1;
    return NO_ERROR;
}

int32_t sb_inst_off(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->instr.instrOn == 0 && info->instr.familyOn == 0) return NO_ERROR;
    const InstFamilyRow* row = row_of(*info);
    int32_t err = ERR_WRONG_INSTR_BOARD;
    if (row != nullptr) err = row->off != nullptr ? row->off(info) : inst_family_not_available(*row);
    info->instr.instrOn = 0;
    info->instr.familyOn = 0;
    return err;
}

int32_t sb_inst_power_check(SystemInfo* info, uint8_t largeApCheck, uint8_t strict, uint8_t recover) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const InstFamilyRow* row = row_of(*info);
    if (row == nullptr) return ERR_WRONG_INSTR_BOARD;
    if (row->powerCheck == nullptr) return inst_family_not_available(*row);
    return row->powerCheck(info, InstPowerFlags{largeApCheck, strict, recover});
}

int32_t sb_inst_reconnect(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    install_instrument_upcalls();
    const InstFamilyRow* row = row_of(*info);
    if (row == nullptr) return inst_reconnect_serial_port(info);
    if (row->reconnect == nullptr) return inst_family_not_available(*row);
    return row->reconnect(info);
}
