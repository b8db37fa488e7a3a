// The named board operations over the operation table.
#include "seriallink/uz_ops.h"

#include <array>
#include <span>
#include <string_view>

#include "calibration/cal_names.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "seriallink/uz_board_error.h"
#include "seriallink/uz_op_table.h"
#include "seriallink/uz_ramp_cmds.h"
#include "util/byteorder.h"

namespace {

// The pause before each moving poll; with k_move_polls it bounds a wait at 500 × 250 ms = 125 s
// before the timeout code is returned.
constexpr uint32_t k_move_poll_ms = 250;
constexpr int32_t k_move_polls = 500;

// Every named operation goes through here: the row is looked up by its name and run with `value`
// (0 by default), the built `bytes` (empty by default) and an optional result.
int32_t run(SystemInfo* instrument, std::string_view name, uint32_t value = 0, std::span<const uint8_t> bytes = {},
            uz_op_result_t* result = nullptr) {
    const uz_op_t* op = uz_find_op(name);
    if (op == nullptr) return ERR_INVALID_PARAM;  // a name missing from the table: a fault of ours
    return uz_run_op(instrument, *op, value, bytes, result);
}

// A query: `out` gets the decoded answer, 0 whenever none came.
template <typename T>
int32_t query(SystemInfo* instrument, std::string_view name, T* out, uint32_t value = 0) {
    // A null `out` is refused before any exchange, so nothing is sent.
    if (out == nullptr) return ERR_INVALID_PARAM;
    *out = 0;
    uz_op_result_t r;
    const int32_t err = run(instrument, name, value, {}, &r);
    // `out` is assigned only on success, so after a failure it keeps the 0 set above; a row that
    // sent nothing leaves r.value at 0. The cast keeps only the width of T: for a uint8_t out, a
    // value of 0x1234 becomes 0x34.
    if (err == NO_ERROR) *out = static_cast<T>(r.value);
    return err;
}

using MovingQuery = int32_t (*)(SystemInfo*, uint8_t*);

// Sends a move and, with `wait`, polls until the part has stopped: the
// part counts as moving at first, so the first poll follows a pause.
int32_t move_and_wait(SystemInfo* instrument, std::string_view name, uint8_t value, bool wait, MovingQuery moving,
                      int32_t timeout) {
    uz_op_result_t r;
    const int32_t err = run(instrument, name, value, {}, &r);
    // No polling when the move failed, when the caller did not ask to wait, or when the row sent
    // nothing (a skipped board or an unmet check), since nothing is moving then.
    if (err != NO_ERROR || !wait || !r.sent) return err;
    for (int32_t poll = 0; poll < k_move_polls; ++poll) {
        // The sleep comes before each poll, so the first poll follows 250 ms after the move was
        // sent.
        plat::clock().sleep_ms(k_move_poll_ms);
        uint8_t still = 0;
        // A failing poll ends the wait with that poll's error, not with the timeout code.
        if (const int32_t e = moving(instrument, &still); e != NO_ERROR) return e;
        if (still == 0) return NO_ERROR;
    }
    // Reached only after all 500 polls answered non-zero; the caller chooses the code.
    return timeout;
}

}  // namespace

// --- EEPROM identity ---
int32_t uz_ee_serial_set(SystemInfo* si, uint32_t serial) { return run(si, "uz_ee_serial_set", serial); }
int32_t uz_ee_serial_read(SystemInfo* si, uint32_t* serial) { return query(si, "uz_ee_serial_read", serial); }
int32_t uz_ee_camera_set(SystemInfo* si, uint8_t camera) { return run(si, "uz_ee_camera_set", camera); }
int32_t uz_ee_camera_read(SystemInfo* si, uint8_t* camera) { return query(si, "uz_ee_camera_read", camera); }
int32_t uz_ee_light_set(SystemInfo* si, uint8_t light) { return run(si, "uz_ee_light_set", light); }
int32_t uz_ee_light_read(SystemInfo* si, uint8_t* light) { return query(si, "uz_ee_light_read", light); }
int32_t uz_ee_system_set(SystemInfo* si, uint8_t system) { return run(si, "uz_ee_system_set", system); }
int32_t uz_ee_system_read(SystemInfo* si, uint8_t* system) { return query(si, "uz_ee_system_read", system); }
int32_t uz_ee_sysdate_set(SystemInfo* si, uint16_t sysdate) { return run(si, "uz_ee_sysdate_set", sysdate); }
int32_t uz_ee_sysdate_read(SystemInfo* si, uint16_t* sysdate) { return query(si, "uz_ee_sysdate_read", sysdate); }
int32_t uz_ee_instrbd_set(SystemInfo* si, uint8_t board) { return run(si, "uz_ee_instrbd_set", board); }
int32_t uz_ee_instrbd_read(SystemInfo* si, uint8_t* board) { return query(si, "uz_ee_instrbd_read", board); }

// The reads fill a local record that is copied out only when all six succeed, so any error leaves
// `identity` all zero rather than partly filled.
int32_t uz_ee_read_identity(SystemInfo* si, uz_identity_t* identity) {
    if (identity == nullptr) return ERR_INVALID_PARAM;
    *identity = uz_identity_t{};
    uz_identity_t id;
    // Each read runs only while the previous ones succeeded; the first error is returned and the
    // rest are not sent.
    int32_t err = uz_ee_system_read(si, &id.systemType);
    if (err == NO_ERROR) err = uz_ee_camera_read(si, &id.cameraType);
    if (err == NO_ERROR) err = uz_ee_light_read(si, &id.lightType);
    if (err == NO_ERROR) err = uz_ee_instrbd_read(si, &id.instrBdType);
    if (err == NO_ERROR) err = uz_ee_serial_read(si, &id.serialNumber);
    if (err == NO_ERROR) err = uz_ee_sysdate_read(si, &id.buildCode);
    if (err == NO_ERROR) *identity = id;
    return err;
}

int32_t uz_ee_write_identity(SystemInfo* si) {
    // The record's fields are read before any exchange, so a null record must be refused here.
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // Each record field is narrowed to the width its setter takes; the setters stop at the first
    // error, so earlier fields may already be stored when a later one fails.
    int32_t err = uz_ee_system_set(si, static_cast<uint8_t>(si->systemType));
    if (err == NO_ERROR) err = uz_ee_camera_set(si, static_cast<uint8_t>(si->cameraType));
    if (err == NO_ERROR) err = uz_ee_light_set(si, static_cast<uint8_t>(si->lightType));
    if (err == NO_ERROR) err = uz_ee_instrbd_set(si, static_cast<uint8_t>(si->instrBdType));
    if (err == NO_ERROR) err = uz_ee_serial_set(si, static_cast<uint32_t>(si->serialNumber));
    if (err == NO_ERROR) err = uz_ee_sysdate_set(si, static_cast<uint16_t>(si->buildCode));
    return err;
}

// --- supplies, errors and board services ---
int32_t uz_adc_p12_read(SystemInfo* si, uint8_t* raw) { return query(si, "uz_adc_p12_read", raw); }
int32_t uz_adc_n15_read(SystemInfo* si, uint8_t* raw) { return query(si, "uz_adc_n15_read", raw); }
int32_t uz_adc_p15_read(SystemInfo* si, uint8_t* raw) { return query(si, "uz_adc_p15_read", raw); }
int32_t uz_adc_p200_read(SystemInfo* si, uint8_t* raw) { return query(si, "uz_adc_p200_read", raw); }
int32_t uz_syserr(SystemInfo* si, uint8_t* error) { return query(si, "uz_syserr", error); }
int32_t uz_pzt_chk(SystemInfo* si, uint8_t* status) { return query(si, "uz_pzt_chk", status); }
int32_t uz_pzt_power(SystemInfo* si, uint8_t on) {
    uz_op_result_t r;
    // The result is needed to tell a sent command from a row that did nothing, so the PIFOC power
    // flag follows only what reached the board.
    const int32_t err = run(si, "uz_pzt_power", on, {}, &r);
    // The PIFOC hangs on the PZT power of boards 1 and 7 only.
    if (err == NO_ERROR && r.sent && (si->instrBdType == CAL_BOARD_WEZEN || si->instrBdType == CAL_BOARD_FTP)) {
        // Stored as 0 or 1 whatever non-zero value was sent: on = 5 records 1.
        si->link.pifocPowered = on != 0 ? 1 : 0;
    }
    return err;
}
int32_t uz_reset_uart(SystemInfo* si) { return run(si, "uz_reset_uart"); }

int32_t uz_read_io(SystemInfo* si, int32_t address, uint8_t* value) {
    // A negative address must not wrap into the register range.
    const uint32_t a = address < 0 ? 0 : static_cast<uint32_t>(address);
    // A negative address becomes 0, which lies below 4096, so the row's range check refuses it
    // rather than a wrapped value passing.
    return query(si, "uz_read_io", value, a);
}

int32_t uz_sw_version(SystemInfo* si, uint8_t* version) { return query(si, "uz_sw_version", version); }
int32_t uz_ramp_dac(SystemInfo* si, uint16_t value) { return run(si, "uz_ramp_dac", value); }
int32_t uz_camera_res(SystemInfo* si, uint8_t value) { return run(si, "uz_camera_res", value); }

int32_t uz_custom_camera(SystemInfo* si) {
    // customCamera is read before the row runs, so a null record is refused here.
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const uint8_t* c = si->customCamera;
    if (si->instrBdType == CAL_BOARD_VEGA) {
        const std::array<uint8_t, 2> bytes = {c[0], c[1]};
        // The value is 0 because the row encodes the built bytes; the cameraType check still runs
        // in the row after the bytes are built.
        return run(si, "uz_custom_camera", 0, bytes);
    }
    // The order of the board-1 and board-7 "Camera Config" values.
    const std::array<uint8_t, 8> bytes = {c[2], c[3], c[4], c[5], c[6], c[8], c[7], c[9]};
    // Board 6 also takes this branch, and the row then refuses it.
    return run(si, "uz_custom_camera", 0, bytes);
}

int32_t uz_ramp_start_if_idle(SystemInfo* si, uint8_t slot) {
    uint8_t idle = 0;
    // A failing idle query is returned and the start is not sent.
    if (const int32_t err = uz_ramp_idle(si, &idle); err != NO_ERROR) return err;
    return idle != 0 ? uz_ramp_start(si, slot) : ERR_RAMP_BUSY;
}

int32_t uz_ramp_abort(SystemInfo* si) { return run(si, "uz_ramp_abort"); }

// --- board-7 displacement interferometer laser ---
int32_t uz_read_vex_lockedp(SystemInfo* si, uint8_t* locked) { return query(si, "uz_read_vex_lockedp", locked); }
int32_t uz_read_vex_measerr(SystemInfo* si, uint8_t* error) { return query(si, "uz_read_vex_measerr", error); }
int32_t uz_reset_vex(SystemInfo* si) { return run(si, "uz_reset_vex"); }

// --- board-3 accessories ---
int32_t uz_wand(SystemInfo* si, uint8_t value) { return run(si, "uz_wand", value); }
int32_t uz_wand_motion(SystemInfo* si, uint8_t* moving) { return query(si, "uz_wand_motion", moving); }
int32_t uz_av_mode(SystemInfo* si, uint8_t* state) { return query(si, "uz_av_mode", state); }
int32_t uz_wand_mode2(SystemInfo* si, uint8_t* state) { return query(si, "uz_wand_mode2", state); }
int32_t uz_lock_pos(SystemInfo* si, uint8_t value) { return run(si, "uz_lock_pos", value); }
int32_t uz_video_pr(SystemInfo* si) { return run(si, "uz_video_pr"); }

int32_t uz_change_align_view(SystemInfo* si, uint8_t value, bool wait) {
    // uz_av_moving is the poll and ERR_AV_TIMEOUT the code after 500 moving answers.
    return move_and_wait(si, "uz_change_align_view", value, wait, uz_av_moving, ERR_AV_TIMEOUT);
}

int32_t uz_av_moving(SystemInfo* si, uint8_t* moving) { return query(si, "uz_av_moving", moving); }

int32_t uz_change_ring_spot(SystemInfo* si, uint8_t value, bool wait) {
    // uz_rs_moving is the poll; when ringSpot is clear the move is not sent, so r.sent is false
    // and no wait happens.
    return move_and_wait(si, "uz_change_ring_spot", value, wait, uz_rs_moving, ERR_RS_TIMEOUT);
}

int32_t uz_rs_moving(SystemInfo* si, uint8_t* moving) { return query(si, "uz_rs_moving", moving); }
int32_t uz_pzt3(SystemInfo* si, uint8_t* status) { return query(si, "uz_pzt3", status); }
int32_t uz_pzt3_reset(SystemInfo* si) { return run(si, "uz_pzt3_reset"); }
int32_t uz_pzt3_status(SystemInfo* si, uint8_t* status) { return query(si, "uz_pzt3_status", status); }
int32_t uz_pzt3_pwrchk(SystemInfo* si, uint8_t* status) { return query(si, "uz_pzt3_pwrchk", status); }
int32_t uz_dd_voltchk(SystemInfo* si, uint8_t* status) { return query(si, "uz_dd_voltchk", status); }

int32_t uz_corvel_init(SystemInfo* si, uint8_t* status) {
    const int32_t err = query(si, "uz_corvel_init", status);
    // ERR_CORVEL_INIT is returned only after a successful exchange, and `status` still holds the
    // non-zero answer byte. A null `status` already failed in query, so it is not read.
    return err == NO_ERROR && *status != 0 ? ERR_CORVEL_INIT : err;
}

int32_t uz_corvel_pos(SystemInfo* si, uint32_t* position, uint8_t status[2]) {
    if (position == nullptr || status == nullptr) return ERR_INVALID_PARAM;
    *position = 0;
    status[0] = status[1] = 0;
    uz_op_result_t r;
    const int32_t err = run(si, "uz_corvel_pos", 0, {}, &r);
    // On an error or a skipped row, position and both status bytes stay 0.
    if (err != NO_ERROR || !r.sent) return err;
    *position = kelm::load_be<uint32_t>(r.answer + 1);
    status[0] = r.answer[5];
    status[1] = r.answer[6];
    return NO_ERROR;
}

int32_t uz_corvel(SystemInfo* si, uint8_t* status) { return query(si, "uz_corvel", status); }

// --- board-1 functions ---
int32_t uz_motor_move(SystemInfo* si, uint8_t motor, uint8_t value, uint8_t position) {
    // The parameter is the three bytes in this order; the row checks the motor (0 or 1) and the
    // position (1 to 5).
    const std::array<uint8_t, 3> bytes = {motor, value, position};
    return run(si, "uz_motor_move", 0, bytes);
}

int32_t uz_motor_read(SystemInfo* si, uint8_t motor, uint8_t* position) {
    // The motor goes as the row's value, so the row checks it and encodes it; the answer is the
    // position.
    return query(si, "uz_motor_read", position, motor);
}

int32_t uz_zoompos_report(SystemInfo* si, uint8_t on) { return run(si, "uz_zoompos_report", on); }
int32_t uz_turretpos_report(SystemInfo* si, uint8_t on) { return run(si, "uz_turretpos_report", on); }
int32_t uz_lczdrive(SystemInfo* si, uint8_t value) { return run(si, "uz_lczdrive", value); }
int32_t uz_expansion_bd(SystemInfo* si, uint8_t* value) { return query(si, "uz_expansion_bd", value); }
int32_t uz_pzt_type(SystemInfo* si, uint8_t mode) { return run(si, "uz_pzt_type", mode); }
int32_t uz_pzt3_disconnect(SystemInfo* si, uint8_t value) { return run(si, "uz_pzt3_disconnect", value); }

// --- light-level controller ---
int32_t uz_write_llcMode(SystemInfo* si, uint8_t mode, uint16_t level) {
    if (si != nullptr && si->instrBdType == CAL_BOARD_VEGA) {
        // Board 3 takes only the low byte of the level: 300 is sent as 44.
        const std::array<uint8_t, 2> bytes = {mode, static_cast<uint8_t>(level)};
        return run(si, "uz_write_llcMode", 0, bytes);
    }
    std::array<uint8_t, 3> bytes = {mode, 0, 0};
    // Board 1 takes the full level after the mode byte, most significant first: mode 1 with level
    // 300 gives 01 01 2C. A null record also takes this path and is left to the row.
    kelm::store_be(bytes.data() + 1, level);
    return run(si, "uz_write_llcMode", 0, bytes);
}

int32_t uz_read_llcMode(SystemInfo* si, uint8_t* mode) { return query(si, "uz_read_llcMode", mode); }
int32_t uz_llc_stable(SystemInfo* si, uint8_t* settled) { return query(si, "uz_llc_stable", settled); }

// --- PIFOC ---
int32_t uz_pifoc_level(SystemInfo* si, uint16_t level) { return run(si, "uz_pifoc_level", level); }

int32_t uz_pifoc_reset(SystemInfo* si, uint16_t value, uint8_t flag) {
    std::array<uint8_t, 3> bytes{};
    // The value fills bytes 0 and 1, most significant first, and the flag is byte 2: 0x1234 with
    // flag 1 gives 12 34 01.
    kelm::store_be(bytes.data(), value);
    bytes[2] = flag;
    return run(si, "uz_pifoc_reset", 0, bytes);
}

// --- board-6 shutter ---
int32_t uz_shutter_state(SystemInfo* si, uint8_t on) { return run(si, "uz_shutter_state", on); }
int32_t uz_shutter_output(SystemInfo* si, uint8_t code) { return run(si, "uz_shutter_output", code); }

// --- PIFOC currents and compensation ---
int32_t uz_pc_adc_set(SystemInfo* si, uint8_t a, uint8_t b, uint8_t c, uint16_t count) {
    // uz_pc_adc_set_params lays out the three bytes and the count; the row sends them unchanged.
    const auto bytes = uz_pc_adc_set_params(a, b, c, count);
    return run(si, "uz_pc_adc_set", 0, bytes);
}

namespace {

// A PIFOC current query: the row's answer decoded into `Answer`, whose
// non-zero status byte is the board's error.
template <typename Answer>
int32_t status_query(SystemInfo* si, std::string_view name, bool (*decode)(std::span<const uint8_t>, Answer*),
                     Answer& out) {
    // `out` is cleared first, so an error, a skipped row or a board status leaves it all zero.
    out = Answer{};
    uz_op_result_t r;
    const int32_t err = run(si, name, 0, {}, &r);
    if (err != NO_ERROR || !r.sent) return err;
    Answer answer;
    // The decoder gets the answer after its first byte, 127 bytes.
    decode(std::span<const uint8_t>(r.answer + 1, sizeof r.answer - 1), &answer);
    // A non-zero status becomes the board's error through uz_board_error, given the board type;
    // `out` keeps its cleared value.
    if (answer.status != 0) return uz_board_error(answer.status, si->instrBdType, true);
    out = answer;
    return NO_ERROR;
}

}  // namespace

int32_t uz_pc_adc_read(SystemInfo* si, int32_t* reading) {
    if (reading == nullptr) return ERR_INVALID_PARAM;
    uz_pc_adc_reading_t answer;
    const int32_t err = status_query(si, "uz_pc_adc_read", uz_decode_pc_adc_read, answer);
    *reading = answer.reading;
    return err;
}

int32_t uz_pc_ramp_done(SystemInfo* si) { return run(si, "uz_pc_ramp_done"); }

int32_t uz_pc_read(SystemInfo* si, uz_pc_currents_t* currents) {
    if (currents == nullptr) return ERR_INVALID_PARAM;
    // The caller's record is filled in place, so it is cleared even when the exchange fails.
    return status_query(si, "uz_pc_read", uz_decode_pc_read, *currents);
}

int32_t uz_ramp_comp_load(SystemInfo* si, int32_t compGain, int32_t compFilter) {
    // uz_ramp_comp_load_params turns the gain and filter into the parameter bytes the row sends.
    const auto bytes = uz_ramp_comp_load_params(compGain, compFilter);
    return run(si, "uz_ramp_comp_load", 0, bytes);
}
