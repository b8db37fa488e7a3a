// The identity check against the instrument board's EEPROM.
#include <cstdint>

#include "board5/antares.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "instrument/inst_names.h"
#include "instrument/sb_inst.h"
#include "seriallink/uz_ops.h"

namespace {

// A difference between a named setting of the record and the EEPROM.
int32_t named_mismatch(const char* what, const CalNameTable& table, int32_t record, int32_t eeprom) {
    // Prints two lines and always gives ERR_SB_INST_CONFIG, so callers return it directly as the
    // check's result.
    gl_msg_print("%s mismatch\n", what);
    gl_msg_print("Cal file says %s, instrument EEPROM says %s\n", inst_name(table, record), inst_name(table, eeprom));
    return ERR_SB_INST_CONFIG;
}

// Like named_mismatch, but prints the raw integers, for settings that have no name table.
int32_t number_mismatch(const char* what, int32_t record, int32_t eeprom) {
    gl_msg_print("%s mismatch\n", what);
    gl_msg_print("Cal file says %d, instrument EEPROM says %d\n", record, eeprom);
    return ERR_SB_INST_CONFIG;
}

// Only the board type is read and compared. With compare false nothing is written to the record,
// because the read value is discarded.
int32_t check_board5(const SystemInfo& info, bool compare) {
    int32_t board = 0;
    if (const int32_t err = antares_read_board_id(&board, nullptr, nullptr); err != NO_ERROR) return err;
    if (!compare || board == info.instrBdType) return NO_ERROR;
    return named_mismatch("Instrument board type", kCalBoardTypes, info.instrBdType, board);
}

// Copies the six identity fields, converting the EEPROM's unsigned serial number and build code to
// the record's signed types. compare_identity therefore compares them with matching casts.
void store(SystemInfo& info, const uz_identity_t& id) {
    info.systemType = id.systemType;
    info.instrBdType = id.instrBdType;
    info.cameraType = id.cameraType;
    info.lightType = id.lightType;
    info.serialNumber = static_cast<int32_t>(id.serialNumber);
    info.buildCode = static_cast<int16_t>(id.buildCode);
}

// In the order of the check, up to the first difference.
int32_t compare_identity(const SystemInfo& info, const uz_identity_t& id) {
    if (info.systemType != id.systemType)
        return named_mismatch("System type", kCalSystemTypes, info.systemType, id.systemType);
    if (info.instrBdType != id.instrBdType)
        return named_mismatch("Instrument board type", kCalBoardTypes, info.instrBdType, id.instrBdType);
    if (info.cameraType != id.cameraType)
        return named_mismatch("Camera type", kCalCameraTypes, info.cameraType, id.cameraType);
    if (info.lightType != id.lightType)
        return named_mismatch("Light type", kCalLightTypes, info.lightType, id.lightType);
    // The record's serial is cast to unsigned so the comparison matches the EEPROM's bit pattern;
    // for example, a record of -1 equals an EEPROM value of 4294967295.
    if (static_cast<uint32_t>(info.serialNumber) != id.serialNumber)
        return number_mismatch("System serial number", info.serialNumber, static_cast<int32_t>(id.serialNumber));
    // The record's build code is signed, the EEPROM's unsigned: -1 and 65535 differ.
    if (int32_t{info.buildCode} != int32_t{id.buildCode})
        return number_mismatch("System date", info.buildCode, id.buildCode);
    return NO_ERROR;
}

}  // namespace

// CAN and not-needed boards return before any read. With compare false a serial board's identity
// overwrites the record, so a later call with compare true finds no difference unless the EEPROM
// has changed.
int32_t sb_inst_check_eeprom(SystemInfo* info, bool compare) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->instrBdType == CAL_BOARD_CAN || info->instrBdType == CAL_BOARD_NOTNEEDED) return NO_ERROR;
    if (info->instrBdType == CAL_BOARD_ANTARES) return check_board5(*info, compare);
    uz_identity_t id;
    if (const int32_t err = uz_ee_read_identity(info, &id); err != NO_ERROR) return err;
    if (!compare) {
        store(*info, id);
        return NO_ERROR;
    }
    return compare_identity(*info, id);
}
