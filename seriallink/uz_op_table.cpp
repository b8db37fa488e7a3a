/*
 * Drives single-command board operations from one data table. Each k_ops row gives an operation
 * name and the board command it sends, by the name that command has on every board. The row also
 * sets what each serial board does with it, how its parameter is encoded, how the answer's value
 * is decoded and which checks guard it. uz_run_op takes a row through a fixed path. The
 * instrument's board (or, for PIFOC rows, the system type) picks the column and command table,
 * then the checks run, the command is looked up, the parameter is encoded, uz_exchange runs the
 * exchange and the answer is decoded into the result.
 */
#include "seriallink/uz_op_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "seriallink/uz_cmd.h"
#include "seriallink/uz_commands.h"
#include "seriallink/uz_packet.h"
#include "seriallink/uz_ramp_cmds.h"
#include "util/byteorder.h"

namespace {

// Short names for the table cells: S sends, R makes uz_run_op return ERR_WRONG_INSTR_BOARD, and N
// makes it return NO_ERROR without sending.
constexpr uz_on_t S = uz_on_t::send;
constexpr uz_on_t R = uz_on_t::refuse;
constexpr uz_on_t N = uz_on_t::skip;
constexpr uz_enc_t none = uz_enc_t::none;
constexpr uz_enc_t u8 = uz_enc_t::u8;
constexpr uz_enc_t u16 = uz_enc_t::u16;
constexpr uz_enc_t u32 = uz_enc_t::u32;
constexpr uz_enc_t bytes = uz_enc_t::bytes;

// The cameraType value that UZ_CHECK_CUSTOM requires and UZ_CHECK_NOT_CUSTOM refuses.
constexpr int32_t k_custom_camera = 12;

// clang-format off
constexpr uz_op_t k_ops[] = {
    // name                    command             b1 b3 b7 b6  param  answer            checks
    // EEPROM identity
    {"uz_ee_serial_set",       "EE_SERIAL_SET",    S, S, S, S,  u32,   none,             UZ_CHECK_NONE},
    {"uz_ee_serial_read",      "EE_SERIAL_READ",   S, S, S, S,  none,  u32,              UZ_CHECK_NONE},
    {"uz_ee_camera_set",       "EE_CAMERA_SET",    S, S, S, S,  u8,    none,             UZ_CHECK_NOT_CUSTOM},
    {"uz_ee_camera_read",      "EE_CAMERA_READ",   S, S, S, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_ee_light_set",        "EE_LIGHT_SET",     S, S, S, S,  u8,    none,             UZ_CHECK_NONE},
    {"uz_ee_light_read",       "EE_LIGHT_READ",    S, S, S, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_ee_system_set",       "EE_SYSTEM_SET",    S, S, S, S,  u8,    none,             UZ_CHECK_NONE},
    {"uz_ee_system_read",      "EE_SYSTEM_READ",   S, S, S, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_ee_sysdate_set",      "EE_SYSDATE_SET",   S, S, S, S,  u16,   none,             UZ_CHECK_NONE},
    {"uz_ee_sysdate_read",     "EE_SYSDATE_READ",  S, S, S, S,  none,  u16,              UZ_CHECK_NONE},
    {"uz_ee_instrbd_set",      "EE_INSTRBD_SET",   S, S, S, S,  u8,    none,             UZ_CHECK_NONE},
    {"uz_ee_instrbd_read",     "EE_INSTRBD_READ",  S, S, S, S,  none,  u8,               UZ_CHECK_NONE},
    // Supplies, errors and board services
    {"uz_adc_p12_read",        "ADC_P12_READ",     S, S, S, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_adc_n15_read",        "ADC_N15_READ",     S, S, S, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_adc_p15_read",        "ADC_P15_READ",     S, S, S, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_adc_p200_read",       "ADC_P200_READ",    S, S, R, R,  none,  u8,               UZ_CHECK_NONE},
    {"uz_syserr",              "SYSERR",           S, S, S, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_pzt_chk",             "PZT_CHK",          S, S, R, R,  none,  u8,               UZ_CHECK_NONE},
    {"uz_pzt_power",           "PZT_POWER",        S, S, R, R,  u8,    none,             UZ_CHECK_NONE},
    {"uz_reset_uart",          "RESET_UART",       S, S, S, S,  none,  none,             UZ_CHECK_NONE},
    {"uz_read_io",             "READ_IO",          S, S, S, S,  u16,   uz_enc_t::io_byte, UZ_CHECK_IO_ADDRESS},
    {"uz_sw_version",          "SW_VERSION",       S, S, S, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_ramp_dac",            "RAMP_DAC",         S, S, S, S,  u16,   none,             UZ_CHECK_NONE},
    {"uz_camera_res",          "CAMERA_RES",       S, S, R, R,  u8,    none,             UZ_CHECK_NOT_CUSTOM},
    {"uz_custom_camera",       "CUSTOM_CAMERA",    S, S, S, R,  bytes, none,             UZ_CHECK_CUSTOM},
    {"uz_ramp_abort",          "RAMP_ABORT",       S, N, S, N,  none,  none,             UZ_CHECK_NONE},
    // Board-7 displacement interferometer laser
    {"uz_read_vex_lockedp",    "READ_VEX_LOCKEDP", R, R, S, R,  none,  u8,               UZ_CHECK_NONE},
    {"uz_read_vex_measerr",    "READ_VEX_MEASERR", R, R, S, R,  none,  u8,               UZ_CHECK_NONE},
    {"uz_reset_vex",           "RESET_VEX",        R, R, S, R,  none,  none,             UZ_CHECK_NONE},
    // Board-3 accessories
    {"uz_wand",                "WAND",             N, S, N, S,  u8,    none,             UZ_CHECK_NONE},
    {"uz_wand_motion",         "WAND_MOTION",      N, S, N, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_av_mode",             "WAND_MODE",        N, S, N, S,  none,  u8,               UZ_CHECK_NONE},
    {"uz_wand_mode2",          "WAND_MODE2",       N, S, N, N,  none,  u8,               UZ_CHECK_RING_SPOT},
    {"uz_lock_pos",            "LOCK_POS",         N, S, N, S,  u8,    none,             UZ_CHECK_NONE},
    {"uz_video_pr",            "VIDEO_PR",         N, S, N, S,  none,  none,             UZ_CHECK_NONE},
    {"uz_change_align_view",   "CHANGE_ALIGNVIEW", N, S, N, N,  u8,    none,             UZ_CHECK_ZERO_OR_ONE | UZ_CHECK_VERSION_13},
    {"uz_av_moving",           "AV_MOVING",        N, S, N, N,  none,  u8,               UZ_CHECK_VERSION_13},
    {"uz_change_ring_spot",    "CHANGE_RINGSPOT",  N, S, N, N,  u8,    none,             UZ_CHECK_ZERO_OR_ONE | UZ_CHECK_RING_SPOT | UZ_CHECK_VERSION_13},
    {"uz_rs_moving",           "RS_MOVING",        N, S, N, N,  none,  u8,               UZ_CHECK_RING_SPOT | UZ_CHECK_VERSION_13},
    {"uz_pzt3",                "PZT3",             N, S, N, N,  none,  u8,               UZ_CHECK_NONE},
    {"uz_pzt3_reset",          "PZT3_RESET",       N, S, N, N,  none,  none,             UZ_CHECK_NONE},
    {"uz_pzt3_status",         "PZT3_STATUS",      N, S, N, N,  none,  u8,               UZ_CHECK_NONE},
    {"uz_pzt3_pwrchk",         "PZT3_PWRCHK",      N, S, N, N,  none,  u8,               UZ_CHECK_NONE},
    {"uz_dd_voltchk",          "DD_VOLTCHK",       N, S, N, N,  none,  u8,               UZ_CHECK_NOT_SYSTEM_18},
    {"uz_corvel_init",         "CORVEL_INIT",      N, S, N, N,  none,  u8,               UZ_CHECK_NONE},
    {"uz_corvel_pos",          "CORVEL_POS",       N, S, N, N,  none,  uz_enc_t::raw,    UZ_CHECK_NONE},
    {"uz_corvel",              "CORVEL",           N, S, N, N,  none,  u8,               UZ_CHECK_NONE},
    // Board-1 functions
    {"uz_motor_move",          "MOTOR_MOVE",       S, R, R, R,  bytes, none,             UZ_CHECK_MOTOR},
    {"uz_motor_read",          "MOTOR_READ",       S, R, R, R,  u8,    u8,               UZ_CHECK_MOTOR_INDEX},
    {"uz_zoompos_report",      "ZOOMPOS_REPORT",   S, R, R, R,  u8,    none,             UZ_CHECK_ZERO_OR_ONE},
    {"uz_turretpos_report",    "TURRETPOS_REPORT", S, R, R, R,  u8,    none,             UZ_CHECK_ZERO_OR_ONE},
    {"uz_lczdrive",            "LCZDRIVE",         S, R, R, R,  u8,    none,             UZ_CHECK_NONE},
    {"uz_expansion_bd",        "EXPANSION_BD",     S, R, R, R,  none,  u8,               UZ_CHECK_NONE},
    {"uz_pzt_type",            "PZT_TYPE",         S, R, R, R,  u8,    none,             UZ_CHECK_NONE},
    {"uz_pzt3_disconnect",     "PZT3_DISCONNECT",  S, R, R, R,  u8,    none,             UZ_CHECK_NONE},
    // PIFOC, by system type: b1 = system types 5, 7, 11, 13, 20; b7 = system type 16
    {"uz_pifoc_level",         "PIFOC_LEVEL",      S, N, S, N,  u16,   none,             UZ_CHECK_NONE, uz_route_t::pifoc_system},
    {"uz_pifoc_reset",         "PIFOC_RESET",      S, N, N, N,  bytes, none,             UZ_CHECK_NONE, uz_route_t::pifoc_system},
    // Light-level controller: the mode (boards 1 and 3) and whether the light has settled (boards 3 and 6)
    {"uz_write_llcMode",       "LLC_MODE_SET",     S, S, R, R,  bytes, none,             UZ_CHECK_NONE},
    {"uz_read_llcMode",        "LLC_MODE_READ",    S, S, R, R,  none,  u8,               UZ_CHECK_NONE},
    {"uz_llc_stable",          "LLC_STABLE",       N, S, N, S,  none,  u8,               UZ_CHECK_NONE},
    // PIFOC currents and compensation
    {"uz_pc_adc_set",          "PC_ADC_SET",       S, R, R, R,  bytes, none,             UZ_CHECK_NONE},
    {"uz_pc_adc_read",         "PC_ADC_READ",      S, R, R, R,  u8,    uz_enc_t::raw,    UZ_CHECK_NONE},
    {"uz_pc_ramp_done",        "PC_RAMP_DONE",     S, R, R, R,  none,  none,             UZ_CHECK_NONE},
    {"uz_pc_read",             "PC_READ",          S, R, R, R,  none,  uz_enc_t::raw,    UZ_CHECK_NONE},
    {"uz_ramp_comp_load",      "RAMP_COMP_LOAD",   S, R, R, R,  bytes, none,             UZ_CHECK_NONE},
    // Board-6 shutter
    {"uz_shutter_state",       "SHUTTER_STATE",    N, N, N, S,  u8,    none,             UZ_CHECK_NONE},
    {"uz_shutter_output",      "SHUTTER_OUTPUT",   N, N, N, S,  u8,    none,             UZ_CHECK_NONE},
};
// clang-format on

// The column of `board` and the board whose command table the row uses.
uz_on_t column(const uz_op_t& op, const SystemInfo& si, int32_t& table_board) {
    // PIFOC rows ignore the instrument's board. The system type's traits choose both the column
    // and the board whose command table is searched, so a board1 system looks the command up in
    // the CAL_BOARD_WEZEN table whatever instrBdType is.
    if (op.route == uz_route_t::pifoc_system) {
        switch (system_traits(si.systemType).pifocOps) {
            case PifocOps::board1: table_board = CAL_BOARD_WEZEN; return op.board1;
            case PifocOps::board7: table_board = CAL_BOARD_FTP; return op.board7;
            // No PIFOC on this system type: the row is skipped and table_board is left unset.
            case PifocOps::none: return uz_on_t::skip;
        }
        // A PifocOps value outside the three cases also skips.
        return uz_on_t::skip;
    }
    table_board = si.instrBdType;
    // uz_run_op has already refused non-serial boards, so only board 6 reaches the default.
    switch (si.instrBdType) {
        case 1: return op.board1;
        case 3: return op.board3;
        case 7: return op.board7;
        default: return op.board6;
    }
}

// run_checks returns this for a check that means the row does not apply; uz_run_op turns it into
// NO_ERROR without sending.
constexpr int32_t k_skip = -1;

// The first failing check: an error code, k_skip, or NO_ERROR.
int32_t run_checks(uint16_t checks, const SystemInfo& si, uint32_t value, std::span<const uint8_t> bytes) {
    const auto has = [&](uz_check_t c) { return (checks & c) != 0; };
    // Checks run in this order and the first hit decides. For CHANGE_RINGSPOT (zero-or-one,
    // ring-spot, version 13): value 2 gives ERR_INVALID_PARAM even without a ring spot. Value 1
    // with ringSpot 0 gives k_skip before the version is looked at. Value 1 with a ring spot and
    // instrBdVersion 12 gives ERR_NOT_IMPLEMENTED.
    if (has(UZ_CHECK_ZERO_OR_ONE) && value > 1) return ERR_INVALID_PARAM;
    // Both UZ_IO_FIRST_ADDRESS and UZ_IO_LAST_ADDRESS are allowed.
    if (has(UZ_CHECK_IO_ADDRESS) && (value < UZ_IO_FIRST_ADDRESS || value > UZ_IO_LAST_ADDRESS)) {
        return ERR_PARAM_OUT_OF_RANGE;
    }
    // Motor parameters are the raw bytes: at least three, bytes[0] 0 or 1 and bytes[2] from 1 to
    // 5; bytes after the third are not checked here.
    if (has(UZ_CHECK_MOTOR) && (bytes.size() < 3 || bytes[0] > 1 || bytes[2] < 1 || bytes[2] > 5)) {
        return ERR_PARAM_OUT_OF_RANGE;
    }
    // The motor index is checked on the scalar value, not on bytes: only 0 and 1 pass.
    if (has(UZ_CHECK_MOTOR_INDEX) && value > 1) return ERR_INVALID_PARAM;
    if (has(UZ_CHECK_NOT_CUSTOM) && si.cameraType == k_custom_camera) return ERR_INVALID_PARAM;
    if (has(UZ_CHECK_CUSTOM) && si.cameraType != k_custom_camera) return ERR_INVALID_PARAM;
    // These two return k_skip rather than an error, so the operation succeeds without sending on
    // instruments without a ring spot or of system type 18.
    if (has(UZ_CHECK_RING_SPOT) && si.ringSpot == 0) return k_skip;
    if (has(UZ_CHECK_NOT_SYSTEM_18) && si.systemType == 18) return k_skip;
    if (has(UZ_CHECK_VERSION_13) && si.instrBdVersion < 13) return ERR_NOT_IMPLEMENTED;
    return NO_ERROR;
}

// The parameter bytes of `value` in the row's encoding.
std::size_t encode(uz_enc_t enc, uint32_t value, std::span<const uint8_t> bytes, std::span<uint8_t> out) {
    // Writes into out and returns the byte count. u8 keeps the low byte and u16 the low 16 bits,
    // so value 0x12345 gives 0x45 as u8 and 0x23 0x45 as u16, big-endian.
    switch (enc) {
        case uz_enc_t::u8: out[0] = static_cast<uint8_t>(value); return 1;
        case uz_enc_t::u16: kelm::store_be(out.data(), static_cast<uint16_t>(value)); return 2;
        case uz_enc_t::u32: kelm::store_be(out.data(), value); return 4;
        case uz_enc_t::bytes: {
            // Raw parameter bytes longer than out are cut to its size, 16 from uz_run_op; the
            // request-length check in uz_exchange then decides whether the count is right.
            const std::size_t n = std::min(bytes.size(), out.size());
            std::copy_n(bytes.begin(), n, out.begin());
            return n;
        }
        // none and any other encoding send no parameter bytes.
        default: return 0;
    }
}

// answer[0] is the echoed command code, so values start at index 1; io_byte reads index 3 instead.
// raw and none give 0, leaving the bytes in the result's copy of the answer.
uint32_t decode(uz_enc_t enc, const uint8_t* answer) {
    switch (enc) {
        case uz_enc_t::u8: return answer[1];
        case uz_enc_t::u16: return kelm::load_be<uint16_t>(answer + 1);
        case uz_enc_t::u32: return kelm::load_be<uint32_t>(answer + 1);
        case uz_enc_t::io_byte: return answer[3];
        default: return 0;
    }
}

}  // namespace

std::span<const uz_op_t> uz_op_table() { return k_ops; }

// Linear search by exact name; the first matching row wins, and null comes back when none matches.
const uz_op_t* uz_find_op(std::string_view name) {
    for (const uz_op_t& op : k_ops) {
        if (op.name == name) return &op;
    }
    return nullptr;
}

int32_t uz_run_op(SystemInfo* instrument, const uz_op_t& op, uint32_t value, std::span<const uint8_t> bytes,
                  uz_op_result_t* result) {
    uz_op_result_t local;
    // Writes go through r so the caller's result, when given, is reset even on early returns; a
    // null result uses a local one.
    uz_op_result_t& r = result != nullptr ? *result : local;
    r = uz_op_result_t{};
    if (instrument == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // Checked before the column, so a non-serial board is refused even on rows whose cells would
    // skip.
    if (!uz_is_serial_board(instrument->instrBdType)) return ERR_WRONG_INSTR_BOARD;
    int32_t table_board = 0;
    switch (column(op, *instrument, table_board)) {
        case uz_on_t::refuse: return ERR_WRONG_INSTR_BOARD;
        case uz_on_t::skip: return NO_ERROR;
        case uz_on_t::send: break;
    }
    // A check error is returned as it is; k_skip becomes NO_ERROR with sent still false.
    if (const int32_t check = run_checks(op.checks, *instrument, value, bytes); check != NO_ERROR) {
        return check == k_skip ? NO_ERROR : check;
    }
    // The row's command name is looked up in table_board's table; a board whose table lacks it is
    // refused even though its cell said send.
    const uz_cmd_def_t* def = uz_find_command(table_board, op.command);
    if (def == nullptr) return ERR_WRONG_INSTR_BOARD;

    // Zeroed space for the encoded parameter, of which n bytes are sent. Example: a u16 row sends
    // 2 bytes, so its command's reqLen must be 4.
    std::array<uint8_t, 16> params{};
    const std::size_t n = encode(op.param, value, bytes, params);
    // Rows whose answer encoding is none expect an acknowledgement, so no answer buffer is passed.
    const bool data = op.answer != uz_enc_t::none;
    uint8_t answer[UZ_MAX_ANSWER] = {};
    // Set before the exchange: sent is true once uz_exchange was called, even if the exchange then
    // failed.
    r.sent = true;
    // The request length is the table's: a parameter of another size is
    // refused by uz_exchange before anything is sent.
    const int32_t err = uz_exchange(instrument, def->code, std::span<const uint8_t>(params.data(), n), def->reqLen,
                                    data ? answer : nullptr);
    // On failure, or for an acknowledged command, r.value and r.answer keep their reset values.
    if (err != NO_ERROR || !data) return err;
    // The whole answer buffer is kept for rows whose values decode cannot express, such as raw
    // answers.
    std::memcpy(r.answer, answer, sizeof answer);
    r.value = decode(op.answer, answer);
    return NO_ERROR;
}
