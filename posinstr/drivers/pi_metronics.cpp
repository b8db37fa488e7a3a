/*
 * Reads a serial readout by sending "KEY 1\n" and receiving one line, which metronics_parse_reply
 * classifies; report turns that classification into a message and an error code. Open uses port
 * index 0 with 115200 baud and 8 data bits in kSettings. Init is one reading whose value is
 * discarded, so unlike the encoder display's init, a failed reading fails init itself.
 */
#include "posinstr/drivers/pi_metronics.h"

#include <string>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "posinstr/drivers/pi_readout_text.h"
#include "posinstr/drivers/pi_serial_line.h"
#include "posinstr/drivers/pi_serial_port.h"
#include "posinstr/pi_dmi_ctrl.h"

namespace {

constexpr const char* kRead = "metronics_read_pos";
constexpr std::string_view kRequest = "KEY 1\n";
constexpr PiSerialSettings kSettings{115200, 0, 8};

// Only MetronicsScan::ok succeeds silently; every other classification prints one line tagged with
// kRead and returns ERR_POS_INSTR_COMM.
int32_t report(const PiLine& line, const MetronicsReply& r) {
    switch (r.scan) {
        case MetronicsScan::ok: return NO_ERROR;
        case MetronicsScan::empty: gl_msg_print("%s: received empty string\n", kRead); break;
        case MetronicsScan::nonAscii:
            gl_msg_print("%s: received non-ASCII character 0x%d\n", kRead, static_cast<int>(r.badChar));
            break;
        case MetronicsScan::unexpected:
            gl_msg_print("%s: received unexpected string \"%s\"\n", kRead, line.text.c_str());
            break;
        case MetronicsScan::invalidNumber:
            gl_msg_print("%s: received invalid number \"%s\"\n", kRead, line.text.c_str());
            break;
    }
    return ERR_POS_INSTR_COMM;
}

}  // namespace

int32_t pi_metronics_open(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->posInstrType != PI_KIND_METRONICS) return ERR_INVALID_PARAM;
    bool atInit = false;
    if (const int32_t err = pi_serial_port_open(*info, 0, &atInit); err != NO_ERROR) {
        // `atInit` tells which step of opening failed and selects the message; the error returned
        // is always ERR_POS_INSTR_COMM.
        gl_msg_print(atInit ? "sio_init() failed: %d\n" : "sio_open() failed: %d\n", err);
        gl_msg_print("pi_metronics_open() failed\n");
        return ERR_POS_INSTR_COMM;
    }
    // The result of applying kSettings is returned unchanged.
    return pi_serial_port_set(*info, kSettings);
}

int32_t pi_metronics_init(SystemInfo* info) {
    double ignored = 0.0;
    return pi_metronics_pos(info, &ignored);
}

int32_t pi_metronics_pos(SystemInfo* info, double* value) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const PiLine line = pi_serial_ask(pi_serial_port_of(*info), kRequest);
    switch (line.end) {
        case PiLineEnd::sendFailed: gl_msg_print("%s: sio_send_data failed\n", kRead); return ERR_POS_INSTR_COMM;
        case PiLineEnd::readFailed: gl_msg_print("%s: sio_read_data failed\n", kRead); return ERR_POS_INSTR_COMM;
        case PiLineEnd::tooLong:
            // The limit printed is one less than PI_LINE_MAX.
            gl_msg_print("%s: received more than %d chars\n", kRead, PI_LINE_MAX - 1);
            return ERR_POS_INSTR_COMM;
        case PiLineEnd::line: break;
    }
    const MetronicsReply r = metronics_parse_reply(line.text);
    const int32_t err = report(line, r);
    // `*value` is written only on success, so a failed reading leaves the caller's value in place.
    if (err == NO_ERROR) *value = r.value;
    return err;
}

int32_t pi_metronics_close(SystemInfo* info) { return pi_serial_port_close(info); }

namespace {

// The read ignores the index and never writes out->status; init sets status 0 only when the
// reading succeeds.
const PiDriverOps kMetronicsOps = {
    [](SystemInfo* si, uint8_t) { return pi_metronics_open(si); },
    [](SystemInfo* si, uint8_t, int32_t* status) {
        const int32_t err = pi_metronics_init(si);
        if (err == NO_ERROR) *status = 0;
        return err;
    },
    [](SystemInfo* si, double, PiReading* out) { return pi_metronics_pos(si, &out->value); },
    [](SystemInfo* si) { return pi_metronics_close(si); },
};

}  // namespace

const PiDriverOps& pi_metronics_ops() { return kMetronicsOps; }
