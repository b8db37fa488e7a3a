/*
 * Runs the controller's request-and-answer protocol over a serial port. temp_comm_write frames a
 * request, sends it and passes control to temp_comm_read. temp_comm_read waits for the first
 * answer byte and then chooses by kind: one status byte for a write, or a framed value for a read.
 * For a read, temp_comm_write then checks the mnemonic with the temp_answer helpers. The send and
 * the answer happen while a kelm::SioExchange is held, and a NAK to a write leads to an
 * error-status poll whose bytes are only logged.
 */
#include "seriallink/temp_comm.h"

#include <cstring>
#include <string>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "platform/clock.h"
#include "seriallink/sio_exchange.h"
#include "seriallink/temp_answer.h"

namespace {

constexpr std::string_view k_address = "0011";
constexpr uint32_t k_first_byte_ms = 10000;
constexpr uint32_t k_setup_settle_ms = 5000;
// The error-status poll reads at most this many bytes before giving up on
// its ETX.
constexpr int32_t k_status_max = TEMP_STR_MAX_LEN + 2;

bool read_byte(sio_handle_t port, char& c) {
    int32_t got = 0;
    // True only when the read succeeded and delivered exactly one byte; a successful read of zero
    // bytes also counts as failure.
    return sio_read_data(port, &c, 1, &got) == 0 && got == 1;
}

bool send(sio_handle_t port, const std::string& packet) {
    int32_t sent = 0;
    // Success is the driver's result alone; the count actually sent is not compared with the
    // packet size.
    return sio_send_data(port, packet.data(), static_cast<int32_t>(packet.size()), &sent) == 0;
}

// The BCC from the first STX of `packet` through the next ETX; false
// without an ETX within 256 bytes of it.
bool block_check(const std::string& packet, char& bcc) {
    const std::size_t stx = packet.find(TEMP_STX);
    if (stx == std::string::npos) return false;
    const std::size_t etx = packet.find(TEMP_ETX, stx + 1);
    // STX sits at index 5 after EOT and the address, and ETX at 6 + length, so with length at most
    // 255 the distance is at most 256 and a packet from temp_comm_write always passes.
    if (etx == std::string::npos || etx > stx + 256) return false;
    bcc = static_cast<char>(temp_bcc(std::string_view(packet).substr(stx + 1, etx - stx - 1)));
    return true;
}

// After a NAK: asks the controller's error status and reports its bytes.
void report_error_status(sio_handle_t port) {
    // The poll has the shape of a read request: EOT, the address, the two letters EE, then ENQ.
    std::string poll(1, TEMP_EOT);
    poll.append(k_address).append("EE").push_back(TEMP_ENQ);
    if (!send(port, poll)) {
        gl_msg_print("temp_comm_read: EE err2 error\n");
        return;
    }
    // Reads at most k_status_max bytes; a read failure ends the poll with a message, and nothing
    // here changes the ERR_TEMP_SENSOR_COMM that temp_comm_read returns.
    for (int32_t i = 0; i < k_status_max; ++i) {
        char c = 0;
        if (!read_byte(port, c)) {
            gl_msg_print("temp_comm_read: EE err3 error\n");
            return;
        }
        gl_msg_print("char: 0x%x\n", static_cast<unsigned>(static_cast<uint8_t>(c)));
        if (c == TEMP_ETX) {
            // The block check after ETX would otherwise start the next answer.
            read_byte(port, c);
            return;
        }
    }
}

// Kind 2 after STX: the text up to ETX and its block check.
int32_t read_text(sio_handle_t port, char* text, int32_t capacity) {
    TempValueReader value;
    int32_t result = TEMP_VALUE_MORE;
    // TEMP_VALUE_MORE keeps the loop going and any other result of take ends it, so a failed read
    // is the only way out in the middle of an answer.
    while (result == TEMP_VALUE_MORE) {
        char c = 0;
        if (!read_byte(port, c)) {
            gl_msg_print("temp_comm_read: sio_read_data failed: %s\n", value.text.c_str());
            return ERR_TEMP_SENSOR_READ;
        }
        result = value.take(c);
    }
    if (result == ERR_TEMP_SENSOR_READ) {
        gl_msg_print("temp_comm_read: i=TEMP_STR_MAX_LEN\n");
        return result;
    }
    if (result == ERR_TEMP_SENSOR_CHECKSUM) {
        gl_msg_print("temp_comm_read: checksums mismatched: sent=%d calc=%d\n", value.sent, value.calc);
        return result;
    }
    // From temp_comm_write the capacity is 256, so a 255-character value accepted by take still
    // fits with its terminator.
    if (static_cast<int32_t>(value.text.size()) >= capacity) return ERR_TEMP_SENSOR_READ;
    std::memcpy(text, value.text.c_str(), value.text.size() + 1);
    return NO_ERROR;
}

}  // namespace

int32_t temp_comm_open(sio_handle_t* port, const char* device) {
    if (port == nullptr) return ERR_TEMP_SENSOR_COMM;
    *port = SIO_INVALID_HANDLE;
    int32_t err = sio_open(device, port);
    if (err == NO_ERROR) err = sio_init(*port, nullptr);
    if (err == NO_ERROR) err = sio_set_baud(*port, 9600);
    if (err == NO_ERROR) err = sio_set_parity(*port, 2);
    if (err == NO_ERROR) err = sio_set_bytesize(*port, 7);
    if (err == NO_ERROR) err = sio_xonxoff_off(*port);
    if (err != NO_ERROR) {
        gl_msg_print("temp_comm_open: error initializing device %s: %s\n", device != nullptr ? device : "",
                     err_name(err));
        if (*port != SIO_INVALID_HANDLE) sio_close(port);
        return ERR_TEMP_SENSOR_COMM;
    }
    return NO_ERROR;
}

int32_t temp_comm_close(sio_handle_t* port) {
    if (port == nullptr || *port == SIO_INVALID_HANDLE) return NO_ERROR;
    if (const int32_t err = sio_close(port); err != NO_ERROR) {
        gl_msg_print("temp_comm_close: sio_close failed: %s\n", err_name(err));
        return ERR_TEMP_SENSOR_COMM;
    }
    return NO_ERROR;
}

int32_t temp_comm_read(sio_handle_t port, char* text, int32_t capacity, int32_t kind) {
    if (text == nullptr || capacity < 1) return ERR_INVALID_PARAM;
    // Emptied at once so that every failure leaves a zero-terminated buffer.
    text[0] = '\0';
    // Held through the time-out query and every read, so no other exchange on the port can take
    // bytes of this answer.
    const kelm::SioExchange held(port);
    sio_timeouts_t first{};
    if (sio_get_timeouts(port, &first) != NO_ERROR) return ERR_TEMP_SENSOR_COMM;
    // Only this first read uses the copy, with 10000 ms as its total constant and no multiplier;
    // the later reads go through sio_read_data with the port's own settings.
    first.read_total_multiplier = 0;
    first.read_total_constant = k_first_byte_ms;
    char c = 0;
    int32_t got = 0;
    if (sio_read_data_within(port, &c, 1, &got, &first) != 0) {
        gl_msg_print("temp_comm_read: timeout on first byte, respType=%d\n", kind);
        return ERR_TEMP_SENSOR_TIMEOUT;
    }
    // Any first byte other than NAK, whether ACK or not, counts as a successful write; a NAK leads
    // to the status poll and ERR_TEMP_SENSOR_COMM.
    if (kind == TEMP_WRITE_PARAM) {
        if (temp_write_result(c) == NO_ERROR) return NO_ERROR;
        gl_msg_print("temp_comm_read: received NAK\n");
        report_error_status(port);
        return ERR_TEMP_SENSOR_COMM;
    }
    if (kind == TEMP_READ_PARAM) {
        if (c == TEMP_STX) return read_text(port, text, capacity);
        if (c == TEMP_EOT) {
            gl_msg_print("temp_comm_read: received EOT, respType=%d\n", kind);
        } else {
            gl_msg_print("temp_comm_read: received unknown response character 0x%x\n",
                         static_cast<unsigned>(static_cast<uint8_t>(c)));
        }
        return ERR_TEMP_SENSOR_COMM;
    }
    gl_msg_print("temp_comm_read: unknown response type %d\n", kind);
    return ERR_TEMP_SENSOR_COMM;
}

int32_t temp_comm_write(sio_handle_t port, char* text, int32_t length, int32_t kind, int32_t capacity) {
    // Checked before the kind and the text, so without a port even invalid arguments return 0.
    if (port == SIO_INVALID_HANDLE) return NO_ERROR;
    if (kind != TEMP_WRITE_PARAM && kind != TEMP_READ_PARAM) return ERR_TEMP_SENSOR_COMM;
    if (text == nullptr || length < 0 || length > TEMP_STR_MAX_LEN || length > capacity) return ERR_TEMP_SENSOR_COMM;

    // The packet is built before the exchange is taken, so the hold covers only the send and the
    // answer.
    std::string packet(1, TEMP_EOT);
    packet.append(k_address);
    if (kind == TEMP_WRITE_PARAM) {
        packet.push_back(TEMP_STX);
        packet.append(text, static_cast<std::size_t>(length));
        packet.push_back(TEMP_ETX);
        char bcc = 0;
        if (!block_check(packet, bcc)) return ERR_TEMP_SENSOR_CHECKSUM;
        packet.push_back(bcc);
    } else {
        packet.append(text, static_cast<std::size_t>(length));
        packet.push_back(TEMP_ENQ);
    }
    const kelm::SioExchange held(port);
    if (!send(port, packet)) {
        gl_msg_print("temp_comm_write: sio_send_data failed: nbytes=%d\n", static_cast<int32_t>(packet.size()));
        return ERR_TEMP_SENSOR_COMM;
    }
    if (kind == TEMP_WRITE_PARAM) {
        // A write's answer is one byte and fills no text; a one-byte buffer passes
        // temp_comm_read's capacity check.
        char ignored[1];
        return temp_comm_read(port, ignored, 1, kind);
    }
    char answer[TEMP_STR_MAX_LEN + 1];
    if (const int32_t err = temp_comm_read(port, answer, sizeof answer, kind); err != NO_ERROR) return err;
    // The value replaces the mnemonic in the caller's text.
    const std::string asked(text, static_cast<std::size_t>(length));
    // Example: text "XY" is sent and the answer "XY42" puts "42" and a terminator into text; an
    // answer that begins with other letters gives ERR_TEMP_SENSOR_READ.
    return temp_param_value(answer, asked, {text, static_cast<std::size_t>(capacity)});
}

int32_t temp_sensor_setup(sio_handle_t port) {
    // Each step is copied into a writable 16-byte buffer because temp_comm_write takes char*; a
    // write kind writes nothing back, and each step is 7 characters long.
    for (const char* step : {"IM0002.", "QD0002.", "Q10000.", "IM0000."}) {
        char text[16];
        const auto n = static_cast<int32_t>(std::strlen(step));
        std::memcpy(text, step, static_cast<std::size_t>(n) + 1);
        if (const int32_t err = temp_comm_write(port, text, n, TEMP_WRITE_PARAM, sizeof text); err != NO_ERROR) {
            return err;
        }
    }
    plat::clock().sleep_ms(k_setup_settle_ms);
    return NO_ERROR;
}
