#include "instrument/inst_families.h"

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_bridge.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "instrument/can_inst.h"
#include "instrument/antares_family.h"
#include "instrument/deneb.h"
#include "instrument/ftp_family.h"
#include "instrument/inst_serial_common.h"
#include "instrument/rigel.h"
#include "instrument/vega.h"
#include "instrument/wezen.h"
#include "seriallink/uz_link.h"
#include "util/pause.h"

namespace {

// The two system types of board type 3 with a sequence of their own: Rigel
// switches on, off and checks with its own; Lyra switches on as Rigel does
// and off and checks as the rest of the family.
constexpr int32_t kSystemRigel = 19;
constexpr int32_t kSystemLyra = 27;

int32_t nothing_on(SystemInfo*, uint8_t) { return NO_ERROR; }
int32_t nothing_off(SystemInfo*) { return NO_ERROR; }
int32_t nothing_power(SystemInfo*, const InstPowerFlags&) { return NO_ERROR; }
int32_t nothing_reconnect(SystemInfo*) { return NO_ERROR; }

constexpr auto kSerial = inst_reconnect_serial_port;

// The CAN family: the bridge status is its supply check, which takes no flag.
constexpr int32_t kCanReconnectPauseMs = 6000;
int32_t can_on(SystemInfo* info, uint8_t) { return can_inst_on(info); }
int32_t can_power(SystemInfo* info, const InstPowerFlags&) { return can_check_bridge_status(info); }
int32_t can_reconnect(SystemInfo* info) {
    if (const int32_t err = can_reset_bridge(info); err != NO_ERROR) return err;
    u_pause_ms(kCanReconnectPauseMs);
    return can_inst_on(info);
}

// The families' own signatures behind the row's.
int32_t wezen_on(SystemInfo* info, uint8_t) { return wezen_inst_on(info); }
int32_t wezen_power(SystemInfo* info, const InstPowerFlags& f) { return wezen_power_check(info, f.recover != 0); }
int32_t rigel_on(SystemInfo* info, uint8_t) { return rigel_inst_on(info); }
int32_t rigel_power(SystemInfo* info, const InstPowerFlags& f) { return rigel_power_check(info, f.strict != 0); }
int32_t deneb_on(SystemInfo* info, uint8_t) { return deneb_inst_on(info); }
int32_t deneb_power(SystemInfo* info, const InstPowerFlags&) { return deneb_power_check(info); }
int32_t vega_on(SystemInfo* info, uint8_t) { return vega_inst_on(info); }
int32_t vega_power(SystemInfo* info, const InstPowerFlags& f) {
    return vega_power_check(info, f.largeApCheck != 0, f.strict != 0, f.recover != 0);
}
int32_t antares_power(SystemInfo* info, const InstPowerFlags& f) { return antares_power_check(info, f.recover != 0); }
int32_t ftp_on(SystemInfo* info, uint8_t) { return ftp_inst_on(info); }
int32_t ftp_power(SystemInfo* info, const InstPowerFlags&) { return ftp_power_check(info); }

// Every family has its four operations; a row with one left null would
// answer with inst_family_not_available.
// clang-format off
constexpr InstFamilyRow kRows[] = {
    // board                 system type         family      on          off          power check    reconnect
    {CAL_BOARD_WEZEN,       kInstAnySystemType, "Wezen",    wezen_on,   wezen_inst_off, wezen_power, kSerial},
    {CAL_BOARD_VEGA,        kSystemRigel,       "Rigel",    rigel_on,   rigel_inst_off, rigel_power, kSerial},
    {CAL_BOARD_VEGA,        kSystemLyra,        "Lyra",     rigel_on,   vega_inst_off, vega_power,  kSerial},
    {CAL_BOARD_VEGA,        kInstAnySystemType, "Vega",     vega_on,    vega_inst_off, vega_power,  kSerial},
    {CAL_BOARD_ANTARES,     kInstAnySystemType, "Antares",  antares_inst_on, antares_inst_off, antares_power, kSerial},
    {CAL_BOARD_DENEB,       kInstAnySystemType, "Deneb",    deneb_on,   deneb_inst_off, deneb_power, kSerial},
    {CAL_BOARD_FTP,         kInstAnySystemType, "FTP",      ftp_on,     ftp_inst_off, ftp_power,    kSerial},
    {CAL_BOARD_CAN,         kInstAnySystemType, "CAN",      can_on,     can_inst_off, can_power,    can_reconnect},
    {CAL_BOARD_NOTNEEDED,   kInstAnySystemType, "NOTNEEDED", nothing_on, nothing_off, nothing_power, nothing_reconnect},
};
// clang-format on

}  // namespace

std::span<const InstFamilyRow> inst_family_rows() { return kRows; }

const InstFamilyRow* inst_family_row(int32_t board, int32_t systemType) {
    for (const InstFamilyRow& row : kRows) {
        if (row.board == board && (row.systemType == kInstAnySystemType || row.systemType == systemType)) return &row;
    }
    return nullptr;
}

int32_t inst_family_not_available(const InstFamilyRow& row) {
    gl_msg_print("%s instrument family not available\n", row.family);
    return ERR_NOT_IMPLEMENTED;
}

int32_t inst_reconnect_serial_port(SystemInfo* info) {
    // Closing also unregisters the port, so no stale device-table entry
    // polls a closed descriptor; the reopen's result is what counts.
    inst_close_board(info);
    return ur_initUZ(info);
}
