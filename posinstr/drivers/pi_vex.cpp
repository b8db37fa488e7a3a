/*
 * Talks to the interferometer over a serial port whose handle lives in posInstr.piHandle from
 * pi_vex_open until pi_vex_close. Each query goes through ask, which holds the port with an
 * SioExchange while it sends a command and reads one reply ending in a line feed, then hands the
 * line to vex_parse_reply. Init and position reads both end with a status query, which also clears
 * an overflow on the device. Init and pos only cast the stored handle back, so open must have
 * succeeded first.
 */
#include "posinstr/drivers/pi_vex.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "posinstr/drivers/vex_reply.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "seriallink/sio.h"
#include "seriallink/sio_exchange.h"

namespace {

constexpr int32_t kBaud = 19200;
constexpr int32_t kXonXoff = 1;  // sio_init's flow-control flag: the defaults without CTS

int32_t check(const SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    return info->posInstrType == PI_KIND_VEX ? NO_ERROR : ERR_INVALID_PARAM;
}

// piHandle holds the sio handle; the cast reverses the store in pi_vex_open.
sio_handle_t port_of(const SystemInfo& info) { return static_cast<sio_handle_t>(info.posInstr.piHandle); }

// Sends the literal's bytes, without a terminating zero.
int32_t send(sio_handle_t port, std::string_view command) {
    return sio_send_data(port, command.data(), static_cast<int32_t>(command.size()), nullptr) == 0
               ? NO_ERROR
               : ERR_POS_INSTR_COMM;
}

// Reads one reply byte by byte up to its line feed and parses it. A reply
// longer than the line takes is refused, and what follows it drained, so
// the next command does not read its tail.
int32_t read_reply(sio_handle_t port, int32_t* value) {
    std::string line;
    for (;;) {
        char c = 0;
        int32_t got = 0;
        // A read error, or a read that returns no byte, ends the reply as a communication failure;
        // no partial result is kept.
        if (sio_read_data(port, &c, 1, &got) != 0 || got != 1) return ERR_POS_INSTR_COMM;
        // The line feed ends the reply and is not stored in the line.
        if (c == '\n') break;
        // Reached only when another byte that is not a line feed arrives after kVexReplyMax
        // characters; clearing the buffer discards the rest of the over-long reply.
        if (line.size() == kVexReplyMax) {
            sio_clear_buffer(port);
            return ERR_POS_INSTR_COMM;
        }
        line.push_back(c);
    }
    return vex_parse_reply(line, value) ? NO_ERROR : ERR_POS_INSTR_COMM;
}

// A command and its reply, the port held for both.
int32_t ask(sio_handle_t port, std::string_view command, int32_t* value) {
    // Held until return, so the reply is read before another exchange on the port can start.
    const kelm::SioExchange held(port);
    const int32_t err = send(port, command);
    return err != NO_ERROR ? err : read_reply(port, value);
}

int32_t query_status(sio_handle_t port, int32_t* status) {
    int32_t v = 0;
    if (const int32_t err = ask(port, "R? 1,G\n", &v); err != NO_ERROR) return err;
    const int32_t code = vex_status_of(v);
    // The overflow is still returned as the status after the clear command; no reply to that
    // command is read.
    if (code == VEX_STAT_OVERFLOW) {
        if (const int32_t err = send(port, "WR 1,A,#H8\n"); err != NO_ERROR) return err;
    }
    *status = code;
    return NO_ERROR;
}

}  // namespace

int32_t pi_vex_open(SystemInfo* info) {
    if (const int32_t err = check(info); err != NO_ERROR) return err;
    sio_handle_t port = SIO_INVALID_HANDLE;
    int32_t err = sio_open(info->posInstrArg[0].c_str(), &port);
    // Stored even on failure, so pi_vex_close below can close the port.
    info->posInstr.piHandle = port;
    // sio_init runs only after sio_open succeeded; an error from either becomes ERR_POS_INSTR_COMM
    // below.
    if (err == NO_ERROR) err = sio_init(port, nullptr, kXonXoff);
    if (err != NO_ERROR) {
        err = ERR_POS_INSTR_COMM;
    } else if (sio_set_baud(port, kBaud) != NO_ERROR || sio_xonxoff_off(port) != NO_ERROR) {
        std::perror("serial setup failed");
        err = ERR_POS_INSTR_COMM;
    }
    // Closing through pi_vex_close also resets piHandle to the closed marker.
    if (err != NO_ERROR) pi_vex_close(info);
    return err;
}

int32_t pi_vex_init(SystemInfo* info, int32_t* status) {
    if (const int32_t err = check(info); err != NO_ERROR) return err;
    if (status == nullptr) return ERR_INVALID_PARAM;
    *status = VEX_STAT_OK;
    const sio_handle_t port = port_of(*info);
    // The reset is sent only after the clear succeeded; no reply is read for either.
    int32_t err = send(port, "*CLS\n");
    if (err == NO_ERROR) err = send(port, "*RST\n");
    return err != NO_ERROR ? err : query_status(port, status);
}

int32_t pi_vex_pos(SystemInfo* info, int32_t* count, int32_t* status) {
    if (const int32_t err = check(info); err != NO_ERROR) return err;
    if (count == nullptr || status == nullptr) return ERR_INVALID_PARAM;
    *status = VEX_STAT_OK;
    const sio_handle_t port = port_of(*info);
    int32_t value = 0;
    if (const int32_t err = ask(port, "R? 1,M\n", &value); err != NO_ERROR) return err;
    *count = value;
    return query_status(port, status);
}

int32_t pi_vex_close(SystemInfo* info) {
    if (const int32_t err = check(info); err != NO_ERROR) return err;
    // An already closed slot is skipped, so a second close only writes the marker again.
    if (info->posInstr.piHandle != kSysInfoClosedHandle) {
        sio_handle_t port = port_of(*info);
        sio_close(&port);
    }
    info->posInstr.piHandle = kSysInfoClosedHandle;
    return NO_ERROR;
}

const char* pi_vex_status_name(int32_t status) {
    static constexpr const char* kNames[] = {
        "VEX_STAT_OK",          "VEX_STAT_NOT_STABLE", "VEX_STAT_NO_REF_SIG", "VEX_STAT_REF_SIG_ERR",
        "VEX_STAT_NO_MEAS_SIG", "VEX_STAT_MEAS_SIG_ERR", "VEX_STAT_OVERFLOW", "VEX_STAT_VELOCITY",
        "VEX_STAT_LOW_PWR",     "VEX_STAT_UNKNOWN",
    };
    // kNames is indexed by the code, ten names for 0 to 9 in the order of the VEX_STAT_ constants:
    // 6 gives "VEX_STAT_OVERFLOW"; -1 or 12 give "VEX_STAT_UNKNOWN".
    return status >= 0 && status <= VEX_STAT_UNKNOWN ? kNames[status] : "VEX_STAT_UNKNOWN";
}

namespace {

// The flag and the refractive index are ignored; the read fills the reading's count and status,
// not its value.
const PiDriverOps kVexOps = {
    [](SystemInfo* si, uint8_t) { return pi_vex_open(si); },
    [](SystemInfo* si, uint8_t, int32_t* status) { return pi_vex_init(si, status); },
    [](SystemInfo* si, double, PiReading* out) { return pi_vex_pos(si, &out->count, &out->status); },
    [](SystemInfo* si) { return pi_vex_close(si); },
};

}  // namespace

const PiDriverOps& pi_vex_ops() { return kVexOps; }
