/*
 * Reads the encoder display over the serial port by sending one request byte and parsing the
 * single line of reply with heid_parse_reply. Init and position turn any failed reading into
 * `*status` 1 and still return NO_ERROR, so a bad reading never fails the call itself; only open
 * and close pass errors on.
 */
#include "posinstr/drivers/pi_heid.h"

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "posinstr/drivers/pi_readout_text.h"
#include "posinstr/drivers/pi_serial_port.h"
#include "posinstr/drivers/pi_serial_line.h"
#include "posinstr/pi_dmi_ctrl.h"

namespace {

constexpr char kRequest = 0x02;
constexpr PiSerialSettings kSettings{2400, 2, 7};

// One reading; ERR_POS_INSTR_COMM when no number came.
int32_t read_value(SystemInfo* info, double* value) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // A one-byte view is built from the char's address, since kRequest is not a terminated string.
    const PiLine line = pi_serial_ask(pi_serial_port_of(*info), std::string_view(&kRequest, 1));
    switch (line.end) {
        case PiLineEnd::sendFailed: gl_msg_print("heid_read_val() sio_send_data() failed"); return ERR_POS_INSTR_COMM;
        case PiLineEnd::readFailed: gl_msg_print("heid_read_val() sio_read_data() failed"); return ERR_POS_INSTR_COMM;
        // An over-long reply fails with no message of its own.
        case PiLineEnd::tooLong: return ERR_POS_INSTR_COMM;
        case PiLineEnd::line: break;
    }
    // A text without a number is a failed read, not a reading of 0.
    return heid_parse_reply(line.text, value) ? NO_ERROR : ERR_POS_INSTR_COMM;
}

}  // namespace

int32_t pi_heid_open(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->posInstrType != PI_KIND_HEID) return ERR_INVALID_PARAM;
    const int32_t err = pi_serial_port_open(*info, 1);
    // Any error from opening the port is reported as ERR_POS_INSTR_COMM; the code itself is not
    // passed on.
    if (err != NO_ERROR) {
        gl_msg_print("pi_heid_open() failed\n");
        return ERR_POS_INSTR_COMM;
    }
    // The result of applying kSettings is returned unchanged.
    return pi_serial_port_set(*info, kSettings);
}

int32_t pi_heid_init(SystemInfo* info, int32_t* status) {
    // Only whether a reading arrives matters here; the value is discarded.
    double ignored = 0.0;
    *status = read_value(info, &ignored) == NO_ERROR ? 0 : 1;
    return NO_ERROR;
}

int32_t pi_heid_pos(SystemInfo* info, double* value, int32_t* status) {
    *status = read_value(info, value) == NO_ERROR ? 0 : 1;
    return NO_ERROR;
}

int32_t pi_heid_close(SystemInfo* info) { return pi_serial_port_close(info); }

namespace {

// The uint8_t argument and the read's refractive index are ignored.
const PiDriverOps kHeidOps = {
    [](SystemInfo* si, uint8_t) { return pi_heid_open(si); },
    [](SystemInfo* si, uint8_t, int32_t* status) { return pi_heid_init(si, status); },
    [](SystemInfo* si, double, PiReading* out) { return pi_heid_pos(si, &out->value, &out->status); },
    [](SystemInfo* si) { return pi_heid_close(si); },
};

}  // namespace

const PiDriverOps& pi_heid_ops() { return kHeidOps; }
