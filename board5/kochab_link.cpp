/*
 * Opens, configures, writes and reads the light instrument's serial port, keeping the port only in
 * the SystemInfo record's llcInstrPort. Every entry point derives the port again through port_of,
 * which turns a handle the serial layer does not report open into SIO_INVALID_HANDLE. Sending
 * builds the bytes with llc_command_bytes. Replying feeds bytes one at a time into an LlcReply
 * until it reports complete. Variant 2 adds a 100 ms pause after each send and after each reply,
 * and the reply pause is followed by a drain of the input.
 */
#include "board5/kochab_link.h"

#include <cstdio>
#include <string>

#include "board5/kochab_reply.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "seriallink/sio.h"
#include "seriallink/sio_exchange.h"

namespace {

constexpr int32_t k_baud = 9600;
constexpr int32_t k_variant2_read_timeout_s = 40;
constexpr uint32_t k_variant2_pause_ms = 100;

bool known_variant(int32_t variant) { return variant == kLlcVariant1 || variant == kLlcVariant2; }

sio_handle_t port_of(const SystemInfo& info) {
    return sb_handle_is_open(info.instr.llcInstrPort) ? static_cast<sio_handle_t>(info.instr.llcInstrPort)
                                                       : SIO_INVALID_HANDLE;
}

// The record is marked closed even when no port was open, so it never keeps a stale handle.
void close_port(SystemInfo& info) {
    sio_handle_t port = port_of(info);
    if (port != SIO_INVALID_HANDLE) sio_close(&port);
    info.instr.llcInstrPort = kSysInfoClosedHandle;
}

// Reads the reply byte by byte; a read that delivers no byte fails it.
int32_t read_reply(sio_handle_t port, LlcReply& reply) {
    // Each byte is fed as soon as it arrives; any bytes after the reply completes are left unread
    // on the port.
    while (!reply.complete()) {
        uint8_t byte = 0;
        int32_t got = 0;
        if (sio_read_data(port, &byte, 1, &got) != 0 || got != 1) return ERR_LLC_INSTR_COMM;
        reply.feed(byte);
    }
    return reply.result();
}

}  // namespace

int32_t llc_link_open(SystemInfo& info, int32_t variant) {
    if (!known_variant(variant)) return ERR_INVALID_PARAM;
    sio_handle_t port = SIO_INVALID_HANDLE;
    // An open that fails yet still produced a handle closes that handle before returning.
    if (sio_open(info.llcInstrComm.c_str(), &port) != NO_ERROR || port == SIO_INVALID_HANDLE) {
        if (port != SIO_INVALID_HANDLE) sio_close(&port);
        info.instr.llcInstrPort = kSysInfoClosedHandle;
        return ERR_LLC_INSTR_COMM;
    }
    info.instr.llcInstrPort = port;
    bool ok = sio_init(port, nullptr) == NO_ERROR;
    if (ok) {
        const bool line_set = sio_set_baud(port, k_baud) == NO_ERROR && sio_xonxoff_off(port) == NO_ERROR;
        // Only variant 1 prints the setup failure; both variants then close the port and answer
        // ERR_LLC_INSTR_COMM.
        if (!line_set && variant == kLlcVariant1) std::perror("serial setup failed");
        ok = line_set;
    }
    // Variant 2 sets its read time-out once here; variant 1 sets its own 20-s time-out later, in
    // identify.
    if (ok && variant == kLlcVariant2) ok = sio_set_read_timeout(port, k_variant2_read_timeout_s) == NO_ERROR;
    if (ok) return NO_ERROR;
    close_port(info);
    return ERR_LLC_INSTR_COMM;
}

int32_t llc_link_close(SystemInfo& info, int32_t variant) {
    if (!known_variant(variant)) return ERR_INVALID_PARAM;
    close_port(info);
    return NO_ERROR;
}

int32_t llc_link_send(SystemInfo& info, int32_t variant, std::string_view command) {
    const sio_handle_t port = port_of(info);
    if (!known_variant(variant) || port == SIO_INVALID_HANDLE) return ERR_INVALID_PARAM;
    const std::string bytes = llc_command_bytes(variant, command);
    int32_t sent = 0;
    // Success is judged by the call's return value alone.
    const bool ok = sio_send_data(port, bytes.data(), static_cast<int32_t>(bytes.size()), &sent) == 0;
    // The pause follows a failed send as well.
    if (variant == kLlcVariant2) plat::clock().sleep_ms(k_variant2_pause_ms);
    return ok ? NO_ERROR : ERR_LLC_INSTR_COMM;
}

int32_t llc_link_drain(const SystemInfo& info) {
    const sio_handle_t port = port_of(info);
    if (port == SIO_INVALID_HANDLE) return ERR_SERIAL_NOT_OPEN;
    return sio_clear_buffer(port) == 0 ? NO_ERROR : ERR_LLC_INSTR_COMM;
}

int32_t llc_link_reply(SystemInfo& info, int32_t variant, std::string_view command, int32_t* value) {
    const sio_handle_t port = port_of(info);
    int32_t result = ERR_INVALID_PARAM;
    if (known_variant(variant) && port != SIO_INVALID_HANDLE) {
        // The port stays held while the whole reply is read byte by byte.
        kelm::SioExchange hold(port);
        LlcReply reply(variant, command);
        result = read_reply(port, reply);
        // value is written only on success when the reply carried one; otherwise it keeps what it
        // held.
        if (result == NO_ERROR && reply.has_value() && value != nullptr) *value = reply.value();
    }
    // Variant 1 and unknown variants return here; an unknown variant answers ERR_INVALID_PARAM.
    if (variant != kLlcVariant2) return result;
    // Variant 2 ends every reply, a refused one too, with a pause and a drain.
    plat::clock().sleep_ms(k_variant2_pause_ms);
    const int32_t drained = llc_link_drain(info);
    // A drain failure outranks the read's result, so for variant 2 a closed port answers
    // ERR_SERIAL_NOT_OPEN rather than ERR_INVALID_PARAM.
    return drained != NO_ERROR ? drained : result;
}
