/*
 * Sends one request and collects its reply line one character at a time while the port is held.
 * After any send that went out, it always pauses and drains the input.
 */
#include "posinstr/drivers/pi_serial_line.h"

#include "posinstr/drivers/pi_readout_text.h"
#include "seriallink/sio_exchange.h"
#include "util/pause.h"

namespace {

constexpr int32_t kSettleMs = 100;

}  // namespace

PiLine pi_serial_ask(sio_handle_t port, std::string_view request) {
    const kelm::SioExchange held(port);
    PiLine out;
    int32_t sent = 0;
    if (sio_send_data(port, request.data(), static_cast<int32_t>(request.size()), &sent) != 0) {
        out.end = PiLineEnd::sendFailed;
        return out;
    }
    // Starting as tooLong means a loop that runs all PI_LINE_MAX reads without a line end, as with
    // 80 characters and no CR or LF, reports it with no further step.
    out.end = PiLineEnd::tooLong;
    for (int32_t i = 0; i < PI_LINE_MAX; ++i) {
        char c = 0;
        int32_t got = 0;
        if (sio_read_data(port, &c, 1, &got) != 0) {
            out.end = PiLineEnd::readFailed;
            break;
        }
        // A CR ends the line at once; an LF that follows it is left in the input, which the drain
        // below empties.
        if (c == '\r' || c == '\n') {
            out.end = PiLineEnd::line;
            break;
        }
        out.text.push_back(c);
    }
    // A reply that came late or ran long must not answer the next request.
    u_pause_ms(kSettleMs);
    sio_clear_buffer(port);
    return out;
}
