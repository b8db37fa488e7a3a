// The instrument board operations as a table: one row per operation, read
// like the board's operation tables (command per board type, what board 6
// does, parameter and answer encoding, checks). uz_ops.h has the named
// functions over it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kelm/calibration/system_info.h"

// What an operation does on one board type.
enum class uz_on_t : uint8_t {
    send,    // sends the board's command of the row's name
    refuse,  // ERR_WRONG_INSTR_BOARD
    skip,    // returns 0 without sending
};

// Parameter and answer encodings; big-endian beyond one byte.
enum class uz_enc_t : uint8_t {
    none,     // parameter: none; answer: an acknowledgement
    u8,       // one byte
    u16,      // a 16-bit value
    u32,      // a 32-bit value
    bytes,    // parameter: bytes the operation builds
    io_byte,  // answer: the byte after the echoed code and the address
    raw,      // answer: the whole data answer, decoded by the operation
};

// Checks made before sending, as bits; they run in this order and the
// first that fails ends the operation.
enum uz_check_t : uint16_t {
    UZ_CHECK_NONE = 0,
    UZ_CHECK_ZERO_OR_ONE = 1 << 0,    // value 0 or 1, else ERR_INVALID_PARAM
    UZ_CHECK_IO_ADDRESS = 1 << 1,     // value 4096..6143, else ERR_PARAM_OUT_OF_RANGE
    UZ_CHECK_MOTOR = 1 << 2,          // motor 0/1, position 1..5, else ERR_PARAM_OUT_OF_RANGE
    UZ_CHECK_MOTOR_INDEX = 1 << 3,    // motor 0/1, else ERR_INVALID_PARAM
    UZ_CHECK_NOT_CUSTOM = 1 << 4,     // cameraType 12: ERR_INVALID_PARAM
    UZ_CHECK_CUSTOM = 1 << 5,         // cameraType other than 12: ERR_INVALID_PARAM
    UZ_CHECK_RING_SPOT = 1 << 6,      // ringSpot clear: nothing sent, 0
    UZ_CHECK_NOT_SYSTEM_18 = 1 << 7,  // systemType 18: nothing sent, 0
    UZ_CHECK_VERSION_13 = 1 << 8,     // instrBdVersion below 13: ERR_NOT_IMPLEMENTED
};

// How a row finds its command: by the instrument's board type, or (the
// PIFOC rows) by its system type: `board1` for system types 5, 7, 11, 13
// and 20 with the board-1 command, `board7` for system type 16 with the
// board-7 command, nothing for any other.
enum class uz_route_t : uint8_t { board, pifoc_system };

// One operation: its command and what it does on each serial board.
struct uz_op_t {
    std::string_view name;     // the operation ("uz_ee_serial_set")
    std::string_view command;  // without board prefix and "_CMD" ("EE_SERIAL_SET")
    uz_on_t board1;            // what it does on board type 1
    uz_on_t board3;            // on board type 3
    uz_on_t board7;            // on board type 7
    uz_on_t board6;            // on board type 6
    uz_enc_t param;            // how the parameter is encoded
    uz_enc_t answer;           // how the answer is decoded
    uint16_t checks;           // uz_check_t bits
    uz_route_t route = uz_route_t::board;  // how the row finds its command
};

// Every row, in the order of the operation tables.
std::span<const uz_op_t> uz_op_table();
// The row of operation `name` ("uz_wand"); null when there is none.
const uz_op_t* uz_find_op(std::string_view name);

// The result of running a row.
struct uz_op_result_t {
    uint32_t value = 0;          // the decoded answer; 0 when nothing was received
    bool sent = false;           // false when the row said "nothing"
    uint8_t answer[128] = {};    // the data answer as ur_writeUZ gave it (raw rows)
};

// Runs `op` on `instrument`: the serial-board gate (ERR_WRONG_INSTR_BOARD
// for any other board type, before anything else), the board's column, the
// checks on `value` and the record, then one exchange with `value` (or
// `bytes`) encoded as the row says, and the answer decoded.
int32_t uz_run_op(SystemInfo* instrument, const uz_op_t& op, uint32_t value, std::span<const uint8_t> bytes,
                  uz_op_result_t* result);
