// The wave monitor link: open, flush, write a command, read an answer.
#include "seriallink/wm_comm.h"

#include <cstring>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "seriallink/sio_exchange.h"
#include "seriallink/wm_answer.h"

namespace {

// The rate wm_comm_open_fd applies after sio_init, alongside no parity and no XON/XOFF.
constexpr int32_t k_baud = 115200;

// Reports a failed read as the link does and releases the answer.
int32_t read_failed(vec_u8* answer, int32_t err, const char* detail) {
    char stamp[64];
    u_time_stamp(stamp);
    if (detail != nullptr && *detail != '\0') {
        gl_msg_print("%s %s: %s: %s\n", stamp, "wm_comm_read", err_name(err), detail);
    } else {
        gl_msg_print("%s %s: %s\n", stamp, "wm_comm_read", err_name(err));
    }
    // Every failure path of wm_comm_read ends here, so the answer is released in one place and the
    // caller gets only the error code.
    vec_u8_free(answer);
    return err;
}

// Reads `count` bytes into `at` one at a time, each under the port's own
// time-outs: a monitor may pause between the bytes of an answer for longer
// than the port's inter-byte limit. `got` is the number stored either way.
bool read_bytes(sio_handle_t port, uint8_t* at, int64_t count, int32_t& got) {
    // got counts the bytes already stored; the callers' messages turn it into a 1-based byte
    // number for the one that failed.
    for (got = 0; got < count; ++got) {
        int32_t one = 0;
        // A read that fails, or one that returns no byte, ends the loop with got at the bytes
        // stored so far.
        if (sio_read_data(port, at + got, 1, &one) != 0 || one != 1) return false;
    }
    return true;
}

// The acknowledgement, the only byte of kind 1 and the last of kinds 3 and 4.
int32_t check_ack(vec_u8* answer, uint8_t last, const char* kind) {
    const int32_t err = wm_ack_result(last);
    if (err == NO_ERROR) return NO_ERROR;
    char detail[96];
    if (err == ERR_WM_NAK) {
        std::snprintf(detail, sizeof detail, "%s: received NAK", kind);
    } else {
        std::snprintf(detail, sizeof detail, "%s: invalid response 0x%2.2X, expected ACK or NAK", kind, last);
    }
    // After a NAK or an unexpected byte the answer has been released, so the caller must not use
    // its buffer.
    return read_failed(answer, err, detail);
}

// Kinds 2 and 3: the first byte is in, `total` bytes in all.
int32_t read_block(sio_handle_t port, vec_u8* answer, int32_t respLen, int32_t kind) {
    const char* name = kind == WM_RESP_READ ? "WM_RESP_READ" : "WM_RESP_READ_ACK";
    char detail[96];
    // total is respLen for kind 2 and respLen + 1 for kind 3; 0 marks a respLen below 1.
    const auto total = static_cast<int32_t>(wm_block_size(kind, respLen));
    if (total == 0) {
        std::snprintf(detail, sizeof detail, "%s: invalid respLen = %d", name, respLen);
        return read_failed(answer, ERR_WM_READ, detail);
    }
    // The first byte is kept aside and written back after the resize, so it survives whatever the
    // resize does to the contents.
    const uint8_t first = answer->data[0];
    // respLen + 1 bytes leaves room for kind 3's acknowledgement; for kind 2 this is one byte more
    // than total, and count is set to total below.
    if (const int32_t err = vec_u8_resize(answer, static_cast<uint32_t>(respLen) + 1, false); err != NO_ERROR) {
        return read_failed(answer, err, nullptr);
    }
    answer->data[0] = first;
    int32_t got = 0;
    // The count is total - 1 because the first byte is already at data[0]. Example: kind 3,
    // respLen 8, total 9, so 8 more bytes go into data[1..8].
    if (!read_bytes(port, answer->data + 1, total - 1, got)) {
        std::snprintf(detail, sizeof detail, "%s: sio_read_data failed reading response %s %d of %d", name,
                      kind == WM_RESP_READ ? "byte" : "char", got + 2, total);
        return read_failed(answer, ERR_WM_READ, detail);
    }
    answer->count = static_cast<uint32_t>(total);
    // For kind 3 the last byte is the acknowledgement, and it stays in the answer after the data.
    return kind == WM_RESP_READ ? NO_ERROR : check_ack(answer, answer->data[total - 1], name);
}

// Kind 4: the first count byte is in.
int32_t read_counted(sio_handle_t port, vec_u8* answer, int32_t respLen, int32_t itemSize) {
    const char* name = "WM_RESP_SIZE_READ_ACK";
    char detail[112];
    // The first count byte arrived with wm_comm_read's first read; the other three follow here.
    uint8_t count_bytes[4] = {answer->data[0], 0, 0, 0};
    int32_t got = 0;
    if (!read_bytes(port, count_bytes + 1, 3, got)) {
        std::snprintf(detail, sizeof detail, "%s: sio_read_data failed reading byte %d of %d", name, got + 2, 4);
        return read_failed(answer, ERR_WM_READ, detail);
    }
    // Example: the bytes 03 00 00 00 give a count of 3; a top byte of 0x80 or more gives a
    // negative count, which wm_counted_size refuses.
    const int32_t n = wm_le32(count_bytes);
    // Example: count 3, respLen 2, itemSize 4 gives 3 × 4 + 2 + 5 = 19 bytes. A result of 0 stops
    // the read before any allocation.
    const int64_t total = wm_counted_size(n, respLen, itemSize);
    if (total == 0) {
        std::snprintf(detail, sizeof detail, "%s: invalid answer size, count %d", name, n);
        return read_failed(answer, ERR_WM_READ, detail);
    }
    if (const int32_t err = vec_u8_resize(answer, static_cast<uint32_t>(total), false); err != NO_ERROR) {
        return read_failed(answer, err, nullptr);
    }
    // The count is stored as a host-order int32 over the first four bytes, the form the header
    // promises to callers.
    std::memcpy(answer->data, &n, sizeof n);
    // The rest, data and acknowledgement, is total - 4 bytes; got + 5 in the message is the
    // 1-based number of the failing byte.
    if (!read_bytes(port, answer->data + 4, total - 4, got)) {
        std::snprintf(detail, sizeof detail, "%s: sio_read_data failed reading byte %d of %d", name, got + 5,
                      static_cast<int32_t>(total));
        return read_failed(answer, ERR_WM_READ, detail);
    }
    return check_ack(answer, answer->data[total - 1], name);
}

}  // namespace

int32_t wm_comm_open_fd(sio_handle_t* port, const char* device) {
    if (port == nullptr) return ERR_WM_COMM;
    *port = SIO_INVALID_HANDLE;
    int32_t err = sio_open(device, port);
    // Each step runs only while the previous one succeeded, so the error printed is the first one
    // met.
    if (err == NO_ERROR) err = sio_init(*port, nullptr);
    if (err == NO_ERROR) err = sio_set_baud(*port, k_baud);
    if (err == NO_ERROR) err = sio_set_parity(*port, 0);
    if (err == NO_ERROR) err = sio_xonxoff_off(*port);
    if (err != NO_ERROR) {
        gl_msg_print("%s: error initializing device %s: %s\n", "wm_comm_open_fd", device != nullptr ? device : "",
                     err_name(err));
        if (*port != SIO_INVALID_HANDLE) sio_close(port);
        // Whatever the cause, the caller sees ERR_WM_COMM; the underlying error appears only in
        // the printed message.
        return ERR_WM_COMM;
    }
    return NO_ERROR;
}

int32_t wm_comm_close(sio_handle_t* port) {
    // A missing record or an invalid handle is not treated as an error.
    if (port == nullptr || *port == SIO_INVALID_HANDLE) return NO_ERROR;
    return sio_close(port);
}

int32_t wm_flush_inp(sio_handle_t* port) {
    // sio_clear_buffer's own status is not passed on: it failing, or a null record, gives
    // ERR_WM_COMM.
    if (port == nullptr || sio_clear_buffer(*port) != 0) {
        gl_msg_print("%s: sio_clear_buffer failed\n", "wm_flush_inp");
        return ERR_WM_COMM;
    }
    return NO_ERROR;
}

int32_t wm_comm_write(sio_handle_t* port, const char* command) {
    if (port == nullptr) return NO_ERROR;
    if (command == nullptr) return ERR_INVALID_PARAM;
    // held lives for the whole call and covers both sends.
    const kelm::SioExchange held(*port);
    const auto length = static_cast<int32_t>(std::strlen(command));
    int32_t sent = 0;
    if (sio_send_data(*port, command, length, &sent) != 0) {
        gl_msg_print("%s: sio_send_data failed, sendPacket = \"%s\", nbytes = %d\n", "wm_comm_write", command, length);
        return ERR_WM_COMM;
    }
    // The carriage return goes out as a separate one-byte send after the text.
    const uint8_t terminator = WM_TERMINATOR;
    if (sio_send_data(*port, &terminator, 1, &sent) != 0) {
        gl_msg_print("%s: sio_send_data failed, nbytes = 1\n", "wm_comm_write");
        return ERR_WM_COMM;
    }
    return NO_ERROR;
}

int32_t wm_comm_read(sio_handle_t* port, vec_u8* answer, int32_t respLen, int32_t itemSize, int32_t kind,
                     int32_t timeoutSeconds) {
    if (port == nullptr || answer == nullptr) return ERR_INVALID_PARAM;
    // held spans the wait for the first byte and the read of the whole rest of the answer.
    const kelm::SioExchange held(*port);
    int32_t seconds = 0;
    if (const int32_t err = sio_get_read_timeout(*port, &seconds); err != NO_ERROR) {
        return read_failed(answer, err, nullptr);
    }
    // The first byte's wait is this read's own: the port's time-outs stay
    // as they are for everyone else.
    sio_timeouts_t first{};
    sio_get_timeouts(*port, &first);
    // The multiplier is zeroed so the wait does not scale with length. Example: timeoutSeconds 0
    // gives 10 000 ms, and 3 gives 3000 ms.
    first.read_total_multiplier = 0;
    first.read_total_constant = static_cast<uint32_t>(timeoutSeconds < 1 ? WM_DEFAULT_TIMEOUT_S : timeoutSeconds) * 1000;
    uint8_t byte = 0;
    int32_t got = 0;
    // Any failure on the first byte is reported as ERR_WM_TIMEOUT, whatever sio_read_data_within
    // returned.
    if (sio_read_data_within(*port, &byte, 1, &got, &first) != 0) return read_failed(answer, ERR_WM_TIMEOUT, nullptr);
    // The answer is sized to one byte before the kind is examined, so even kind 1 returns its byte
    // in the buffer.
    if (const int32_t err = vec_u8_resize(answer, 1, false); err != NO_ERROR) return read_failed(answer, err, nullptr);
    answer->data[0] = byte;

    switch (kind) {
        case WM_RESP_ACK: return check_ack(answer, byte, "WM_RESP_ACK");
        case WM_RESP_READ:
        case WM_RESP_READ_ACK: return read_block(*port, answer, respLen, kind);
        case WM_RESP_SIZE_READ_ACK: return read_counted(*port, answer, respLen, itemSize);
        // An unknown kind succeeds after the first byte and leaves a one-byte answer.
        default: return NO_ERROR;
    }
}

int32_t wm_comm_write_rd(sio_handle_t* port, const char* command, vec_u8* answer, int32_t respLen, int32_t itemSize,
                         int32_t kind, int32_t timeoutSeconds) {
    // With a null record, held gets an invalid handle; wm_comm_write then returns 0 and
    // wm_comm_read returns ERR_INVALID_PARAM.
    const kelm::SioExchange held(port != nullptr ? *port : SIO_INVALID_HANDLE);
    // A write error returns at once, so no read is attempted and no answer is touched.
    if (const int32_t err = wm_comm_write(port, command); err != NO_ERROR) return err;
    const int32_t err = wm_comm_read(port, answer, respLen, itemSize, kind, timeoutSeconds);
    // This adds the command text to the failure that wm_comm_read has already reported.
    if (err != NO_ERROR) {
        char stamp[64];
        u_time_stamp(stamp);
        gl_msg_print("%s %s: error reading response to command \"%s\": %s\n", stamp, "wm_comm_write_rd",
                     command != nullptr ? command : "", err_name(err));
    }
    return err;
}
