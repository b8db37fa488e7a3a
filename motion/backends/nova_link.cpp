/*
 * Carries the serial controller's line protocol: read_raw_line gathers bytes into a line,
 * mc_nova_read_line checks the checksum and sorts lines by read mode, mc_nova_send frames a
 * command and resends it on NAK, and nova_exchange joins a send with the read of its reply. Each
 * level holds the port through SioExchange while it works, and lines sent unasked (positions,
 * keys, emergency stop, reset) are skipped or returned by mode, emergency stop and reset also
 * being recorded in the state.
 */
#include "motion/backends/nova_link.h"

#include <cstring>
#include <string>

#include "errors/err_codes.h"
#include "motion/backends/nova_protocol.h"
#include "motion/mc_info.h"
#include "seriallink/sio.h"
#include "seriallink/sio_exchange.h"

namespace {

using kelm::kNovaAck;
using kelm::kNovaNak;

constexpr int32_t kSendTries = 5;

sio_handle_t port_of(const McInfo* info) { return info != nullptr ? info->handle : SIO_INVALID_HANDLE; }

// One line up to CR or LF into `line`, or a lone ACK or NAK byte (which
// has no terminator). ERR_MC_RECV_TIMEOUT when a byte does not come;
// ERR_MC_RECV_FAILED with the input cleared when the line outgrows the
// buffer.
int32_t read_raw_line(sio_handle_t port, std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        int32_t got = 0;
        // A failed read or a missing byte both count as a timeout.
        if (sio_read_data(port, &c, 1, &got) != 0 || got != 1) return ERR_MC_RECV_TIMEOUT;
        if (c == '\r' || c == '\n') return NO_ERROR;
        line.push_back(c);
        // ACK and NAK come without a line end, so a first byte of either ends the line at once.
        if (line.size() == 1 && (c == kNovaAck || c == kNovaNak)) return NO_ERROR;
        // The test follows the push, so a kept line has at most 127 characters and, with its NUL,
        // fits a 128-byte buffer.
        if (line.size() >= MC_NOVA_LINE_MAX) {
            sio_clear_buffer(port);
            return ERR_MC_RECV_FAILED;
        }
    }
}

bool is_ack_byte(const std::string& line) { return line.size() == 1 && (line[0] == kNovaAck || line[0] == kNovaNak); }

int32_t refuse(sio_handle_t port) {
    sio_clear_buffer(port);
    return ERR_MC_RECV_FAILED;
}

}  // namespace

int32_t mc_nova_read_line(McInfo* info, char* buffer, int32_t mode, const char* expected, int32_t* state) {
    const sio_handle_t port = port_of(info);
    if (buffer != nullptr) buffer[0] = '\0';
    std::string line;
    for (;;) {
        if (const int32_t err = read_raw_line(port, line); err != NO_ERROR) return err;
        // Only ACK mode accepts the lone byte; other modes refuse it below with the input cleared.
        if (mode == MC_NOVA_READ_ACK && is_ack_byte(line)) return line[0] == kNovaAck ? NO_ERROR : ERR_MC_NAK;
        // An empty line, a line end with nothing before it, fails without clearing the input.
        if (line.empty()) return ERR_MC_RECV_FAILED;
        // An ACK or NAK outside ACK mode, or a failed checksum, clears all pending input before
        // failing.
        if (is_ack_byte(line) || !kelm::nova_checksum_ok(line)) return refuse(port);
        line.pop_back();  // the checksum
        const bool wanted = mode == MC_NOVA_READ_EXPECTED && expected != nullptr && kelm::nova_line_is(line, expected);
        const bool position_or_key = kelm::nova_line_is(line, "RP") || kelm::nova_line_is(line, "RF");
        const bool estop = kelm::nova_line_is(line, "EP");
        const bool reset = kelm::nova_line_is(line, "EL");
        // Emergency stop and reset are recorded whether the line is skipped or returned as an
        // event, but not when it is the expected line.
        if (!wanted && (estop || reset) && state != nullptr) *state = estop ? MC_STATE_ESTOP : MC_STATE_RESET;
        if (wanted || (mode == MC_NOVA_READ_EVENT && (position_or_key || estop || reset))) {
            // With the checksum dropped the line has at most 126 characters, so the copy with its
            // NUL fits MC_NOVA_LINE_MAX.
            if (buffer != nullptr) std::memcpy(buffer, line.c_str(), line.size() + 1);
            return NO_ERROR;
        }
        // Outside event mode unsolicited position, key, stop and reset lines are skipped and
        // reading goes on, so in ACK mode such a line may precede the ACK.
        if (mode != MC_NOVA_READ_EVENT && (position_or_key || estop || reset)) continue;
        return refuse(port);
    }
}

int32_t mc_nova_send(McInfo* info, const char* text) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    if (text == nullptr) return ERR_INVALID_PARAM;
    const sio_handle_t port = port_of(info);
    // The frame is built once and the port held across every try, so a resend after NAK is not
    // interleaved with another exchange.
    const std::string frame = kelm::nova_frame(text);
    kelm::SioExchange hold(port);
    for (int32_t attempt = 0; attempt < kSendTries; ++attempt) {
        int32_t sent = 0;
        if (sio_send_data(port, frame.data(), static_cast<int32_t>(frame.size()), &sent) != 0 ||
            sent != static_cast<int32_t>(frame.size())) {
            return ERR_MC_SEND_FAILED;
        }
        const int32_t err = mc_nova_read_line(info, nullptr, MC_NOVA_READ_ACK, nullptr, &info->state);
        // Only a NAK repeats; success, a timeout or a refused line ends the send with that result.
        if (err != ERR_MC_NAK) return err;
    }
    return ERR_MC_RECV_FAILED;
}

namespace kelm {

int32_t nova_exchange(McInfo* info, std::string_view text, const char* expected, char* reply) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    // Holding the port over both the send and the reply read keeps another exchange from taking
    // the reply.
    kelm::SioExchange hold(port_of(info));
    const std::string command(text);
    int32_t err = mc_nova_send(info, command.c_str());
    if (err == NO_ERROR && expected != nullptr) {
        // Without a reply buffer the expected line is still read into scratch, so it is consumed
        // and checked.
        char scratch[MC_NOVA_LINE_MAX];
        err = mc_nova_read_line(info, reply != nullptr ? reply : scratch, MC_NOVA_READ_EXPECTED, expected,
                                &info->state);
    }
    return err;
}

}  // namespace kelm
