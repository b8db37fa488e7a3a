// The instrument board operations end to end against the board simulator:
// every operation on every board type, checked by the bytes the board
// received, the value decoded and the result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "platform/clock.h"
#include "seriallink/uz_board_error.h"
#include "seriallink/uz_op_table.h"
#include "seriallink/uz_ops.h"
#include "seriallink/uz_event.h"
#include "seriallink/uz_ramp_cmds.h"
#include "sim/board/board_commands.h"
#include "support/test_support.h"

namespace {

using board_test::board_name;
using board_test::k_boards;
using board_test::PerBoard;
using kelm::sim::BoardState;

using Bytes = std::vector<uint8_t>;

// One operation: how to call it (`value` gets what it decoded), the command
// it sends with its parameter bytes, what to preset on the board and the
// value expected back, and what it does on boards 1, 3, 7 and 6: S sends,
// R is refused, N does nothing.
struct OpCase {
    const char* name;
    std::function<int32_t(SystemInfo*, uint32_t&)> call;
    const char* command;
    Bytes params;
    const char* columns;
    std::function<void(BoardState&)> preset = {};
    uint32_t expected = 0;
};

// Wraps a read operation `op(si, &out)` as a table call. `out` starts at 0x5A rather than 0, so a
// row whose operation should clear its output but leaves it alone shows up as 90 instead of
// passing the zero check. The decoded value is widened into `value` whatever the error.
template <typename T>
std::function<int32_t(SystemInfo*, uint32_t&)> read_op(int32_t (*op)(SystemInfo*, T*)) {
    return [op](SystemInfo* si, uint32_t& value) {
        T out = 0x5A;
        const int32_t err = op(si, &out);
        value = out;
        return err;
    };
}

// Wraps a write operation with its arguments captured by value. `value` is set to 0 because writes
// decode nothing, which meets both the default `expected` of 0 and the "nothing received" check.
// Rows spell out `Args` (for example `write_op<uint8_t>`) so a literal such as 5 is not deduced as
// `int` against the operation's own parameter type.
template <typename... Args>
std::function<int32_t(SystemInfo*, uint32_t&)> write_op(int32_t (*op)(SystemInfo*, Args...), Args... args) {
    return [=](SystemInfo* si, uint32_t& value) {
        value = 0;
        return op(si, args...);
    };
}

// Builds a preset that stores `bytes` as the board's answer for the value called `name`; the
// vector is copied into the returned function.
std::function<void(BoardState&)> value_of(const char* name, Bytes bytes) {
    return [=](BoardState& s) { s.set_value(name, bytes); };
}

// The rows run in this order against one simulator per board. Only the request log is cleared
// between rows, so board state written by one row is still there for the next. The wand row and
// the wand-motion row after it depend on this. Multi-byte parameters and answers are big-endian:
// the serial 0x01020304 goes out as {1, 2, 3, 4}, and the sysdate answer {0xAB, 0xCD} reads back
// as 0xABCD.
std::vector<OpCase> op_cases() {
    // More traced numbers. `read_io` at 4100 sends {0x10, 0x04}, which is 0x1004, and reads
    // `io[4]` because the I/O space starts at 4096. `pc_adc_set` sends 625 as {0x02, 0x71}.
    // `pc_adc_read` skips the leading status byte and decodes {FF FF FF FE} as the signed -2, seen
    // here as 0xFFFFFFFE. `pc_read` finds `mid` in answer bytes 17 to 20, where {0, 0, 0x88, 0xB8}
    // is 35000. The `command` field, not the row name, selects the board code: for example
    // "LLC_MODE_READ" for `read_llcMode`.
    return {
        {"ee_serial_set", write_op(uz_ee_serial_set, 0x01020304u), "EE_SERIAL_SET", {1, 2, 3, 4}, "SSSS"},
        {"ee_serial_read", read_op(uz_ee_serial_read), "EE_SERIAL_READ", {}, "SSSS", value_of("EE_SERIAL", {1, 2, 3, 4}), 0x01020304u},
        {"ee_camera_set", write_op<uint8_t>(uz_ee_camera_set, 5), "EE_CAMERA_SET", {5}, "SSSS"},
        {"ee_camera_read", read_op(uz_ee_camera_read), "EE_CAMERA_READ", {}, "SSSS", value_of("EE_CAMERA", {9}), 9},
        {"ee_light_set", write_op<uint8_t>(uz_ee_light_set, 2), "EE_LIGHT_SET", {2}, "SSSS"},
        {"ee_light_read", read_op(uz_ee_light_read), "EE_LIGHT_READ", {}, "SSSS", value_of("EE_LIGHT", {3}), 3},
        {"ee_system_set", write_op<uint8_t>(uz_ee_system_set, 16), "EE_SYSTEM_SET", {16}, "SSSS"},
        {"ee_system_read", read_op(uz_ee_system_read), "EE_SYSTEM_READ", {}, "SSSS", value_of("EE_SYSTEM", {11}), 11},
        {"ee_sysdate_set", write_op<uint16_t>(uz_ee_sysdate_set, 0x1234), "EE_SYSDATE_SET", {0x12, 0x34}, "SSSS"},
        {"ee_sysdate_read", read_op(uz_ee_sysdate_read), "EE_SYSDATE_READ", {}, "SSSS", value_of("EE_SYSDATE", {0xAB, 0xCD}), 0xABCD},
        {"ee_instrbd_set", write_op<uint8_t>(uz_ee_instrbd_set, 3), "EE_INSTRBD_SET", {3}, "SSSS"},
        {"ee_instrbd_read", read_op(uz_ee_instrbd_read), "EE_INSTRBD_READ", {}, "SSSS", value_of("EE_INSTRBD", {6}), 6},
        {"adc_p12_read", read_op(uz_adc_p12_read), "ADC_P12_READ", {}, "SSSS", value_of("ADC_P12", {201}), 201},
        {"adc_n15_read", read_op(uz_adc_n15_read), "ADC_N15_READ", {}, "SSSS", value_of("ADC_N15", {202}), 202},
        {"adc_p15_read", read_op(uz_adc_p15_read), "ADC_P15_READ", {}, "SSSS", value_of("ADC_P15", {203}), 203},
        {"adc_p200_read", read_op(uz_adc_p200_read), "ADC_P200_READ", {}, "SSRR", value_of("ADC_P200", {204}), 204},
        {"syserr", read_op(uz_syserr), "SYSERR", {}, "SSSS", value_of("SYSERR", {5}), 5},
        {"pzt_chk", read_op(uz_pzt_chk), "PZT_CHK", {}, "SSRR", value_of("PZT_CHK", {2}), 2},
        {"pzt_power", write_op<uint8_t>(uz_pzt_power, 1), "PZT_POWER", {1}, "SSRR"},
        {"reset_uart", write_op(uz_reset_uart), "RESET_UART", {}, "SSSS"},
        {"read_io", [](SystemInfo* si, uint32_t& v) { uint8_t b = 0; const int32_t e = uz_read_io(si, 4100, &b); v = b; return e; },
         "READ_IO", {0x10, 0x04}, "SSSS", [](BoardState& s) { s.io[4] = 0x5C; }, 0x5C},
        {"sw_version", read_op(uz_sw_version), "SW_VERSION", {}, "SSSS", value_of("SW_VERSION", {21}), 21},
        {"ramp_dac", write_op<uint16_t>(uz_ramp_dac, 0x0102), "RAMP_DAC", {1, 2}, "SSSS"},
        {"camera_res", write_op<uint8_t>(uz_camera_res, 3), "CAMERA_RES", {3}, "SSRR"},
        {"ramp_abort", write_op(uz_ramp_abort), "RAMP_ABORT", {}, "SNSN"},
        {"read_vex_lockedp", read_op(uz_read_vex_lockedp), "READ_VEX_LOCKEDP", {}, "RRSR", value_of("READ_VEX_LOCKEDP", {1}), 1},
        {"read_vex_measerr", read_op(uz_read_vex_measerr), "READ_VEX_MEASERR", {}, "RRSR", value_of("READ_VEX_MEASERR", {4}), 4},
        {"reset_vex", write_op(uz_reset_vex), "RESET_VEX", {}, "RRSR"},
        {"wand", write_op<uint8_t>(uz_wand, 1), "WAND", {1}, "NSNS"},
        // The wand set by the row before is still on its way.
        {"wand_motion", read_op(uz_wand_motion), "WAND_MOTION", {}, "NSNS", {}, 1},
        {"lock_pos", write_op<uint8_t>(uz_lock_pos, 1), "LOCK_POS", {1}, "NSNS"},
        {"video_pr", write_op(uz_video_pr), "VIDEO_PR", {}, "NSNS"},
        {"pzt3", read_op(uz_pzt3), "PZT3", {}, "NSNN", value_of("PZT3", {4}), 4},
        {"pzt3_reset", write_op(uz_pzt3_reset), "PZT3_RESET", {}, "NSNN"},
        {"pzt3_status", read_op(uz_pzt3_status), "PZT3_STATUS", {}, "NSNN", value_of("PZT3_STATUS", {6}), 6},
        {"pzt3_pwrchk", read_op(uz_pzt3_pwrchk), "PZT3_PWRCHK", {}, "NSNN", value_of("PZT3_PWRCHK", {7}), 7},
        {"dd_voltchk", read_op(uz_dd_voltchk), "DD_VOLTCHK", {}, "NSNN", value_of("DD_VOLTCHK", {8}), 8},
        {"corvel", read_op(uz_corvel), "CORVEL", {}, "NSNN", value_of("CORVEL", {9}), 9},
        {"motor_move", write_op<uint8_t, uint8_t, uint8_t>(uz_motor_move, 1, 50, 3), "MOTOR_MOVE", {1, 50, 3}, "SRRR"},
        {"motor_read", [](SystemInfo* si, uint32_t& v) { uint8_t b = 9; const int32_t e = uz_motor_read(si, 1, &b); v = b; return e; },
         "MOTOR_READ", {1}, "SRRR"},
        {"zoompos_report", write_op<uint8_t>(uz_zoompos_report, 1), "ZOOMPOS_REPORT", {1}, "SRRR"},
        {"turretpos_report", write_op<uint8_t>(uz_turretpos_report, 0), "TURRETPOS_REPORT", {0}, "SRRR"},
        {"lczdrive", write_op<uint8_t>(uz_lczdrive, 9), "LCZDRIVE", {9}, "SRRR"},
        {"expansion_bd", read_op(uz_expansion_bd), "EXPANSION_BD", {}, "SRRR", value_of("EXPANSION_BD", {2}), 2},
        {"pzt_type", write_op<uint8_t>(uz_pzt_type, 1), "PZT_TYPE", {1}, "SRRR"},
        {"pzt3_disconnect", write_op<uint8_t>(uz_pzt3_disconnect, 1), "PZT3_DISCONNECT", {1}, "SRRR"},
        {"read_llcMode", read_op(uz_read_llcMode), "LLC_MODE_READ", {}, "SSRR", value_of("LLC_MODE", {2}), 2},
        {"llc_stable", read_op(uz_llc_stable), "LLC_STABLE", {}, "NSNS", value_of("LLC_STABLE", {1}), 1},
        {"pc_adc_set", write_op<uint8_t, uint8_t, uint8_t, uint16_t>(uz_pc_adc_set, 1, 2, 1, 625), "PC_ADC_SET",
         {1, 2, 1, 0x02, 0x71}, "SRRR"},
        {"pc_adc_read", read_op(uz_pc_adc_read), "PC_ADC_READ", {0}, "SRRR",
         value_of("PC_ADC", {0, 0xFF, 0xFF, 0xFF, 0xFE}), 0xFFFFFFFEu},
        {"pc_ramp_done", write_op(uz_pc_ramp_done), "PC_RAMP_DONE", {}, "SRRR"},
        {"pc_read", [](SystemInfo* si, uint32_t& v) { uz_pc_currents_t c; const int32_t e = uz_pc_read(si, &c); v = static_cast<uint32_t>(c.mid); return e; },
         "PC_READ", {}, "SRRR",
         value_of("PC", {0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0x88, 0xB8, 0, 0, 0, 7}), 35000},
        {"ramp_comp_load", write_op<int32_t, int32_t>(uz_ramp_comp_load, 2, 3), "RAMP_COMP_LOAD",
         {0, 0, 0, 2, 0, 0, 0, 3}, "SRRR"},
        {"shutter_state", write_op<uint8_t>(uz_shutter_state, 1), "SHUTTER_STATE", {1}, "NNNS"},
        {"shutter_output", write_op<uint8_t>(uz_shutter_output, 7), "SHUTTER_OUTPUT", {7}, "NNNS"},
    };
}

// The column of `board` in "b1 b3 b7 b6".
char column(const char* columns, int32_t board) {
    // Boards 1, 3 and 7 have their own columns; board 6, and any other number, falls to the
    // fourth.
    switch (board) {
        case 1: return columns[0];
        case 3: return columns[1];
        case 7: return columns[2];
        default: return columns[3];
    }
}

// The board's own code for `name`, from the simulator's table.
int32_t sim_code(int32_t board, std::string_view name) {
    // Searches the simulator's whole command list. It returns -1 when the board lacks the command,
    // so an `S` row naming a missing command fails the code comparison instead of indexing out of
    // range.
    for (const auto& c : kelm::sim::board_commands()) {
        if (c.board == board && c.name == name) return c.code;
    }
    return -1;
}

using BoardOps = PerBoard;

// Runs every table row on the parameterised board and checks the result the row's column for that
// board predicts.
TEST_P(BoardOps, EveryOperationSendsItsCommandAndDecodesItsAnswer) {
    // Board 3 gates its ring/spot and newer commands on these two fields (see the board-3 tests
    // below), so they are set before any row runs.
    si->ringSpot = 1;
    si->instrBdVersion = 13;
    for (const OpCase& c : op_cases()) {
        SCOPED_TRACE(c.name);
        // Only the request log is reset here; the simulator's stored values carry over between
        // rows.
        sim.clear_requests();
        if (c.preset) sim.with_state(c.preset);
        // Every branch below either compares `value` or relies on the call having overwritten this
        // sentinel.
        uint32_t value = 0xDEAD;
        testing_support::CaptureMessages quiet;
        const int32_t err = c.call(si, value);
        const auto requests = sim.requests();
        // Each branch checks the error code, the number of requests the board logged and, for sent
        // or skipped rows, the value written back.
        switch (column(c.columns, sim.board())) {
            case 'S': {
                EXPECT_EQ(err, NO_ERROR);
                // An ASSERT inside the loop returns from the whole test, so a row that sends the
                // wrong number of requests hides the results of every later row.
                ASSERT_EQ(requests.size(), 1u);
                EXPECT_TRUE(requests[0].valid) << "the board took the request as it is";
                EXPECT_EQ(requests[0].code, sim_code(sim.board(), c.command));
                EXPECT_EQ(requests[0].params, c.params);
                EXPECT_EQ(value, c.expected);
                break;
            }
            // Refused rows must fail before anything reaches the board.
            case 'R':
                EXPECT_EQ(err, ERR_WRONG_INSTR_BOARD);
                EXPECT_TRUE(requests.empty());
                break;
            // The `N` column: the call succeeds without sending anything.
            default:
                EXPECT_EQ(err, NO_ERROR);
                EXPECT_TRUE(requests.empty());
                EXPECT_EQ(value, 0u) << "an out value is 0 when nothing was received";
                break;
        }
    }
}

// Type 2 is none of the four board types, so every table operation must refuse it.
TEST_P(BoardOps, AnyOtherBoardTypeIsRefusedBeforeAnything) {
    // The real board type is saved and put back below so the fixture is left as it was.
    const int32_t board = si->instrBdType;
    si->instrBdType = 2;
    for (const OpCase& c : op_cases()) {
        SCOPED_TRACE(c.name);
        uint32_t value = 0xDEAD;
        EXPECT_EQ(c.call(si, value), ERR_WRONG_INSTR_BOARD);
    }
    // 5 is out of range for an align-view position, so a wrong-board result here shows the board
    // check runs first.
    EXPECT_EQ(uz_change_align_view(si, 5, true), ERR_WRONG_INSTR_BOARD) << "the gate before the value check";
    EXPECT_EQ(uz_pifoc_level(si, 1), ERR_WRONG_INSTR_BOARD);
    si->instrBdType = board;
    // Checked once for the whole test: no path above reached the board.
    EXPECT_TRUE(sim.requests().empty());
}

// Camera types 11 and 12 are both set here: 11 is refused as a parameter (board 6 refuses first as
// the wrong board), and 12 sends the ten stored settings.
TEST_P(BoardOps, CustomCameraSendsTheSettingsInTheBoardsOrder) {
    const uint8_t settings[10] = {0, 0, 0, 1, 0, 1, 1, 0, 1, 1};
    std::copy(std::begin(settings), std::end(settings), si->customCamera);
    si->cameraType = 11;
    // Type 11 is rejected without sending anything, so only the type-12 call below can appear in
    // `requests`.
    EXPECT_EQ(uz_custom_camera(si), sim.board() == 6 ? ERR_WRONG_INSTR_BOARD : ERR_INVALID_PARAM);
    si->cameraType = 12;
    const int32_t err = uz_custom_camera(si);
    const auto requests = sim.requests();
    switch (sim.board()) {
        case 6:
            EXPECT_EQ(err, ERR_WRONG_INSTR_BOARD);
            EXPECT_TRUE(requests.empty());
            break;
        // Board 3 sends a two-byte request of zeros; its error code is not checked.
        case 3:
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].params, (Bytes{0, 0}));
            break;
        // Boards 1 and 7 send eight bytes chosen and reordered from the ten settings.
        default:
            EXPECT_EQ(err, NO_ERROR);
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].params, (Bytes{0, 1, 0, 1, 1, 1, 0, 1}));
    }
    sim.clear_requests();
    // With `cameraType` still 12, camera type 12 cannot be stored in the EEPROM, and boards 1 and
    // 3 refuse a resolution change; boards 7 and 6 refuse `camera_res` outright as the wrong
    // board.
    EXPECT_EQ(uz_ee_camera_set(si, 12), ERR_INVALID_PARAM) << "not for a CUSTOM camera";
    EXPECT_EQ(uz_camera_res(si, 1), sim.board() == 1 || sim.board() == 3 ? ERR_INVALID_PARAM : ERR_WRONG_INSTR_BOARD);
    EXPECT_TRUE(sim.requests().empty());
}

// Valid addresses are 4096 to 6143. Each address just outside, and a negative one, is rejected
// before sending, and the output byte is cleared on rejection.
TEST_P(BoardOps, ReadIoAddressLimits) {
    uint8_t value = 7;
    EXPECT_EQ(uz_read_io(si, 4095, &value), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(uz_read_io(si, 6144, &value), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(uz_read_io(si, -4096, &value), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_TRUE(sim.requests().empty());
    // The first and last entries of `io` stand for addresses 4096 and 6143, so reading both checks
    // each end of the mapping.
    sim.with_state([](BoardState& s) {
        s.io.front() = 0x11;
        s.io.back() = 0x22;
    });
    EXPECT_EQ(uz_read_io(si, 4096, &value), NO_ERROR);
    EXPECT_EQ(value, 0x11);
    EXPECT_EQ(uz_read_io(si, 6143, &value), NO_ERROR);
    EXPECT_EQ(value, 0x22);
    // One request for each accepted read and none for the three rejected.
    EXPECT_EQ(sim.requests().size(), 2u);
}

// Writing the identity issues six EEPROM writes in a fixed order. Reading it back returns the same
// fields, with the instrument board field set to the board's own number.
TEST_P(BoardOps, IdentityIsWrittenAndReadInItsOrder) {
    si->systemType = 16;
    si->cameraType = 7;
    si->lightType = 2;
    si->serialNumber = 0x00ABCDEF;
    // This build code is sent by the last write, EE_SYSDATE_SET.
    si->buildCode = 0x0203;
    ASSERT_EQ(uz_ee_write_identity(si), NO_ERROR);
    std::vector<int32_t> codes;
    for (const auto& r : sim.requests()) codes.push_back(r.code);
    const int32_t b = sim.board();
    EXPECT_EQ(codes, (std::vector<int32_t>{sim_code(b, "EE_SYSTEM_SET"), sim_code(b, "EE_CAMERA_SET"),
                                           sim_code(b, "EE_LIGHT_SET"), sim_code(b, "EE_INSTRBD_SET"),
                                           sim_code(b, "EE_SERIAL_SET"), sim_code(b, "EE_SYSDATE_SET")}));
    // The read uses the values stored by the writes above; no preset is involved.
    uz_identity_t id;
    ASSERT_EQ(uz_ee_read_identity(si, &id), NO_ERROR) << "the board keeps what was written";
    EXPECT_EQ(id.systemType, 16);
    EXPECT_EQ(id.cameraType, 7);
    EXPECT_EQ(id.lightType, 2);
    EXPECT_EQ(id.instrBdType, b);
    EXPECT_EQ(id.serialNumber, 0x00ABCDEFu);
    EXPECT_EQ(id.buildCode, 0x0203);

    // The camera read fails: the reading stops there.
    sim.clear_requests();
    // The next three camera-read replies are replaced with a three-byte answer that the library
    // does not accept.
    sim.serial().fault_reply_to("EE_CAMERA_READ", kelm::sim::ReplyFault::replace(std::string("\x02\xFE\xFE", 3)), 3);
    testing_support::CaptureMessages quiet;
    // One good read is not kept when a later one fails.
    EXPECT_EQ(uz_ee_read_identity(si, &id), ERR_UZ_RECV_FAILED);
    // The system type was read successfully, yet the identity is cleared when any step fails.
    EXPECT_EQ(id.systemType, 0) << "cleared";
    // The request count shows that a failed receive is tried three times before the read gives up.
    EXPECT_EQ(sim.requests().size(), 4u) << "the system read and three tries of the camera read";
}

// A nonzero power byte gives ERR_INST_POWER but is still handed back raw; a zero byte succeeds.
TEST_P(BoardOps, PowerCheckGivesTheRawErrorByte) {
    const uint8_t byte = sim.board() == 6 ? 3 : 6;  // an over- or under-voltage on every board
    sim.with_state([&](BoardState& s) { s.set_value("POWER_CHK", {byte}); });
    uint8_t raw = 0;
    testing_support::CaptureMessages messages;
    EXPECT_EQ(uz_power_chk(si, &raw), ERR_INST_POWER);
    EXPECT_EQ(raw, byte);
    sim.with_state([](BoardState& s) { s.set_value("POWER_CHK", {0}); });
    EXPECT_EQ(uz_power_chk(si, &raw), NO_ERROR);
    EXPECT_EQ(raw, 0);
}

// With slot 1 loaded and one busy poll pending, the first call is refused as busy and the second
// starts the ramp.
TEST_P(BoardOps, RampStartsOnlyWhenTheBoardIsIdle) {
    sim.with_state([](BoardState& s) {
        s.slots[1].loaded = true;
        s.rampBusyPolls = 0;
        s.busyPollsLeft = 1;
    });
    EXPECT_EQ(uz_ramp_start_if_idle(si, 1), ERR_RAMP_BUSY);
    EXPECT_EQ(uz_ramp_start_if_idle(si, 1), NO_ERROR);
    int32_t running = -1;
    // The simulator's state is read through `with_state`, so the running slot comes from the
    // board's side.
    sim.with_state([&](BoardState& s) { running = s.runningSlot; });
    EXPECT_EQ(running, 1);
}

// Each `TEST_P` above runs once for each board in `k_boards`, named by `board_name`.
INSTANTIATE_TEST_SUITE_P(AllBoards, BoardOps, ::testing::ValuesIn(k_boards), board_name);

// --- board 3: moving accessories ---

class Board3Moves : public ::testing::Test, public board_test::BoardFixture {
public:
    // Fixture fixed to board 3.
    Board3Moves() : BoardFixture(3) {}
    void SetUp() override {
        open();
        // Version 13 and a present ring/spot illuminator enable the move commands;
        // `OldSoftwareAndMissingIlluminatorSendNothing` changes both.
        si->instrBdVersion = 13;
        si->ringSpot = 1;
    }
    void TearDown() override { close(); }
    // Counts the logged requests that carry board 3's code for `name`.
    int32_t polls(std::string_view name) { return count_of(static_cast<uint8_t>(sim_code(3, name))); }

    // The device table's polling thread may still be waiting on the clock
    // when a test ends: uninstalling it moves that wait to the next clock.
    plat::VirtualClock clock;
    // Declared after `clock`, so it is constructed after it and destroyed before it; the clock is
    // installed for the fixture's whole life.
    plat::ScopedClock use{clock};
};

// Runs the same checks for both board-3 moves, which differ only in the moving-status command and
// the timeout error.
TEST_F(Board3Moves, MovesEndAfterTheBoardsPollsOrTimeOut) {
    struct Move {
        const char* name;
        int32_t (*change)(SystemInfo*, uint8_t, bool);
        const char* moving;
        int32_t timeout;
    };
    for (const Move& m : {Move{"align view", uz_change_align_view, "AV_MOVING", ERR_AV_TIMEOUT},
                          Move{"ring/spot", uz_change_ring_spot, "RS_MOVING", ERR_RS_TIMEOUT}}) {
        SCOPED_TRACE(m.name);
        sim.clear_requests();
        // Three polls report moving; the fourth reports stopped.
        sim.with_state([](BoardState& s) { s.settlePolls = 3; });
        const uint64_t start = clock.elapsed_us();
        EXPECT_EQ(m.change(si, 1, true), NO_ERROR);
        EXPECT_EQ(polls(m.moving), 4) << "three polls see it moving, the fourth stopped";
        // Four polls at 250 000 µs each make 1 000 000 µs of virtual time.
        EXPECT_EQ(clock.elapsed_us() - start, 4u * 250'000u) << "a pause before each poll";

        sim.clear_requests();
        // The move never ends, so waiting stops after exactly 500 polls with the move's own
        // timeout error.
        sim.with_state([](BoardState& s) { s.settlePolls = kelm::sim::kNeverSettles; });
        EXPECT_EQ(m.change(si, 0, true), m.timeout);
        EXPECT_EQ(polls(m.moving), 500);

        sim.clear_requests();
        // With the wait turned off, the change succeeds without a single status poll.
        EXPECT_EQ(m.change(si, 1, false), NO_ERROR) << "without waiting";
        EXPECT_EQ(polls(m.moving), 0);
        // Only positions 0 and 1 are accepted.
        EXPECT_EQ(m.change(si, 2, true), ERR_INVALID_PARAM);
    }
}

// Version 12 makes the align-view and ring/spot commands unimplemented. A zero `ringSpot` makes
// the ring/spot calls succeed silently, with the moving flag cleared to 0. Neither case sends a
// request.
TEST_F(Board3Moves, OldSoftwareAndMissingIlluminatorSendNothing) {
    si->instrBdVersion = 12;
    uint8_t moving = 9;
    EXPECT_EQ(uz_change_align_view(si, 1, true), ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(uz_av_moving(si, &moving), ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(uz_change_ring_spot(si, 1, true), ERR_NOT_IMPLEMENTED);
    si->ringSpot = 0;
    EXPECT_EQ(uz_change_ring_spot(si, 1, true), NO_ERROR);
    EXPECT_EQ(uz_rs_moving(si, &moving), NO_ERROR);
    EXPECT_EQ(moving, 0);
    EXPECT_EQ(uz_wand_mode2(si, &moving), NO_ERROR);
    // With system type 18, `dd_voltchk` also succeeds without sending, although the table test
    // sends it on board 3.
    si->systemType = 18;
    EXPECT_EQ(uz_dd_voltchk(si, &moving), NO_ERROR);
    EXPECT_TRUE(sim.requests().empty());
}

// A nonzero init status is returned through `status` and gives ERR_CORVEL_INIT; zero succeeds.
TEST_F(Board3Moves, CorvelInitAndPosition) {
    uint8_t status = 0;
    sim.with_state([](BoardState& s) { s.set_value("CORVEL_INIT", {1}); });
    EXPECT_EQ(uz_corvel_init(si, &status), ERR_CORVEL_INIT);
    EXPECT_EQ(status, 1);
    sim.with_state([](BoardState& s) {
        s.set_value("CORVEL_INIT", {0});
        // The position is the first four bytes, big-endian: 0x000186A0 is 100000. The last two
        // bytes are the flags.
        s.set_value("CORVEL_POS", {0x00, 0x01, 0x86, 0xA0, 0x03, 0x04});
    });
    EXPECT_EQ(uz_corvel_init(si, &status), NO_ERROR);
    uint32_t position = 0;
    uint8_t flags[2] = {};
    EXPECT_EQ(uz_corvel_pos(si, &position, flags), NO_ERROR);
    EXPECT_EQ(position, 100000u);
    EXPECT_EQ(flags[0], 3);
    EXPECT_EQ(flags[1], 4);
}

// --- board 1 ---

class Board1Ops : public ::testing::Test, public board_test::BoardFixture {
public:
    // Fixture fixed to board 1.
    Board1Ops() : BoardFixture(1) {}
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

// On board 1 the motor number must be 0 or 1. For `motor_move`, a third argument of 0 or 6 is out
// of range. Every rejection happens before sending.
TEST_F(Board1Ops, MotorParametersAreCheckedBeforeSending) {
    EXPECT_EQ(uz_motor_move(si, 0, 10, 0), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(uz_motor_move(si, 0, 10, 6), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(uz_motor_move(si, 2, 10, 1), ERR_PARAM_OUT_OF_RANGE);
    uint8_t position = 0;
    // The motor-read and report calls reject motor 2 as an invalid parameter, whereas `motor_move`
    // reports it as out of range.
    EXPECT_EQ(uz_motor_read(si, 2, &position), ERR_INVALID_PARAM);
    EXPECT_EQ(uz_zoompos_report(si, 2), ERR_INVALID_PARAM);
    EXPECT_EQ(uz_turretpos_report(si, 2), ERR_INVALID_PARAM);
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(uz_wand(si, 1), NO_ERROR) << "board 1 has no wand: nothing";
    EXPECT_TRUE(sim.requests().empty());
}

// With zoom reports enabled and the motor settling at once, the move's end arrives as an event
// carrying the new position, and `motor_read` agrees.
TEST_F(Board1Ops, MotorMovesAndReportsItsPositionWhenAsked) {
    sim.with_state([](BoardState& s) { s.settlePolls = 0; });
    ASSERT_EQ(uz_zoompos_report(si, 1), NO_ERROR);
    ASSERT_EQ(uz_motor_move(si, 0, 40, 4), NO_ERROR);
    int32_t kind = -1;
    int32_t value = -1;
    ASSERT_EQ(uz_read_event(si, &kind, &value), NO_ERROR) << "the board reports the move's end";
    EXPECT_EQ(kind, UZ_EVENT_ZOOM_POSITION);
    EXPECT_EQ(value, 4);
    uint8_t position = 0;
    EXPECT_EQ(uz_motor_read(si, 0, &position), NO_ERROR);
    EXPECT_EQ(position, 4);
}

// PIFOC level and reset follow the system type, whatever the board.
// The PZT power on board 1 records whether the PIFOC is powered; a status
// byte in a current reading is the board's error.
TEST_F(Board1Ops, PztPowerAndCurrentStatus) {
    // A successful PZT power command records the new state in `si->link.pifocPowered`.
    ASSERT_EQ(uz_pzt_power(si, 1), NO_ERROR);
    EXPECT_EQ(si->link.pifocPowered, 1);
    // The board refuses the next three replies, which is enough for the command to fail.
    sim.nak_next(3);
    EXPECT_NE(uz_pzt_power(si, 0), NO_ERROR);
    EXPECT_EQ(si->link.pifocPowered, 1) << "a failed command changes nothing";
    ASSERT_EQ(uz_pzt_power(si, 0), NO_ERROR);
    EXPECT_EQ(si->link.pifocPowered, 0);

    // Status byte 2 turns the read into the board error for that status, and the reading is
    // cleared to 0.
    sim.with_state([](BoardState& s) { s.set_value("PC_ADC", {2, 0, 0, 0, 9}); });
    int32_t reading = 5;
    testing_support::CaptureMessages quiet;
    EXPECT_EQ(uz_pc_adc_read(si, &reading), uz_board_error(2, 1, false));
    EXPECT_EQ(reading, 0);
    // A 25-byte current answer with status 2. Byte 20 lies inside `mid`'s bytes 17 to 20 and would
    // otherwise decode as 9, so the 0 below shows the currents are cleared on a status error.
    std::vector<uint8_t> answer(25, 0);
    answer[0] = 2;
    answer[20] = 9;
    sim.with_state([&](BoardState& s) { s.set_value("PC", answer); });
    uz_pc_currents_t currents;
    EXPECT_EQ(uz_pc_read(si, &currents), uz_board_error(2, 1, false));
    EXPECT_EQ(currents.mid, 0);
}

// Board 1 sends both PIFOC commands for systems 5 and 20, and board 7 with system 16 sends only
// the level. Board 7 with system 1 and board 3 with system 2 send neither. Every call succeeds
// either way.
TEST(BoardPifoc, LevelAndResetFollowTheSystemType) {
    struct Case {
        int32_t board;
        int32_t system;
        bool level_sent;
        bool reset_sent;
    };
    for (const Case& c : {Case{1, 5, true, true}, Case{1, 20, true, true}, Case{7, 16, true, false},
                          Case{7, 1, false, false}, Case{3, 2, false, false}}) {
        SCOPED_TRACE(testing::Message() << "board " << c.board << " system " << c.system);
        // Each case builds and opens a fresh fixture for its own board.
        board_test::BoardFixture f(c.board);
        f.open();
        f.si->systemType = c.system;
        // The level 0x0305 goes out as {3, 5}, and the reset's 0x0102 and 1 go out as {1, 2, 1}.
        EXPECT_EQ(uz_pifoc_level(f.si, 0x0305), NO_ERROR);
        EXPECT_EQ(uz_pifoc_reset(f.si, 0x0102, 1), NO_ERROR);
        const auto requests = f.sim.requests();
        // Index of the next expected request: the level, when sent, comes before the reset.
        std::size_t at = 0;
        if (c.level_sent) {
            ASSERT_GT(requests.size(), at);
            EXPECT_EQ(requests[at].code, sim_code(c.board, "PIFOC_LEVEL"));
            EXPECT_EQ(requests[at].params, (Bytes{3, 5}));
            ++at;
        }
        if (c.reset_sent) {
            ASSERT_GT(requests.size(), at);
            EXPECT_EQ(requests[at].code, sim_code(c.board, "PIFOC_RESET"));
            EXPECT_EQ(requests[at].params, (Bytes{1, 2, 1}));
            ++at;
        }
        // Nothing else was sent beyond the expected commands.
        EXPECT_EQ(requests.size(), at);
        f.close();
    }
}

// The operation table names commands every board it sends on has.
TEST(BoardOpTable, EverySentCommandExistsOnItsBoard) {
    // For each op-table row and each board where the row's column is `send`, the simulator must
    // know the command.
    for (const uz_op_t& op : uz_op_table()) {
        const std::pair<int32_t, uz_on_t> columns[] = {{1, op.board1}, {3, op.board3}, {7, op.board7}, {6, op.board6}};
        for (const auto& [board, on] : columns) {
            if (on != uz_on_t::send) continue;
            EXPECT_GE(sim_code(board, op.command), 0) << op.name << " on board " << board;
        }
        // Looking up a row by name returns that same row, so no two rows share a name.
        EXPECT_EQ(uz_find_op(op.name), &op);
    }
}

}  // namespace

namespace {

// The board's own tables and the library's, written apart, agree row by
// row: a wrong row on either side fails here.
TEST(BoardCommandTables, LibraryAndBoardAgreeRowByRow) {
    // For each board, the simulator's rows are collected in list order and compared with the
    // library's table entry by entry.
    for (int32_t board : k_boards) {
        SCOPED_TRACE(board);
        std::vector<kelm::sim::BoardCommand> rows;
        for (const auto& c : kelm::sim::board_commands()) {
            if (c.board == board) rows.push_back(c);
        }
        const auto library = uz_command_table(board);
        ASSERT_EQ(library.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Codes run 0, 1, 2 and so on with no gaps, so a code doubles as the row's index in
            // both tables.
            EXPECT_EQ(rows[i].code, i) << "the board's rows are in code order";
            EXPECT_EQ(library[i].code, rows[i].code);
            // The library row's base name must match the simulator's name, and the request and
            // answer lengths must match as well.
            EXPECT_EQ(uz_command_base(library[i]), rows[i].name) << "code " << i;
            EXPECT_EQ(library[i].reqLen, rows[i].request) << rows[i].name;
            EXPECT_EQ(library[i].respLen, rows[i].answer) << rows[i].name;
        }
    }
}

}  // namespace
