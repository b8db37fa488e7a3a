// The wave monitor commands the library sends, and the laser switch.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/clock.h"
#include "seriallink/wm_answer.h"
#include "seriallink/wm_comm.h"
#include "util/app_hooks.h"

namespace {

constexpr uint32_t k_laser_bit = 1u << 15;
// Ten checks 1000 ms apart bound wm_set_laser_with_wait to about 10 s plus the time taken by each
// "LO?" exchange.
constexpr int32_t k_laser_checks = 10;
constexpr uint32_t k_laser_pause_ms = 1000;

// Sends `command` and reads an answer of kind 3 with `bytes` data bytes.
int32_t query(sio_handle_t* port, const char* command, int32_t bytes, vec_u8* answer) {
    // Item size 0 and time-out 0 are passed, so the first byte waits WM_DEFAULT_TIMEOUT_S.
    return wm_comm_write_rd(port, command, answer, bytes, 0, WM_RESP_READ_ACK, 0);
}

// Sends `command` and reads the 32-bit values its kind 3 answer holds.
int32_t query_values(sio_handle_t* port, const char* command, std::span<int32_t> values) {
    // The values are zeroed first, so a failed exchange or decode leaves zeros rather than earlier
    // contents.
    std::fill(values.begin(), values.end(), 0);
    vec_u8 answer{};
    // Example: two values ask for 8 data bytes; the answer then holds 9 with the acknowledgement,
    // and wm_decode_values reads the first 8.
    int32_t err = query(port, command, static_cast<int32_t>(4 * values.size()), &answer);
    if (err == NO_ERROR && !wm_decode_values({answer.data, answer.count}, values)) err = ERR_WM_READ;
    vec_u8_free(&answer);
    return err;
}

// Sends `command`, answered by an acknowledgement.
int32_t order(sio_handle_t* port, const std::string& command) {
    vec_u8 answer{};
    const int32_t err = wm_comm_write_rd(port, command.c_str(), &answer, 0, 0, WM_RESP_ACK, 0);
    vec_u8_free(&answer);
    return err;
}

}  // namespace

int32_t wm_laser_status(sio_handle_t* port, uint32_t* status) {
    if (status == nullptr) return ERR_INVALID_PARAM;
    int32_t value = 0;
    const int32_t err = query_values(port, "LO?", {&value, 1});
    *status = static_cast<uint32_t>(value);
    return err;
}

int32_t wm_laser_set(sio_handle_t* port, int32_t on) { return order(port, on != 0 ? "LO=1" : "LO=0"); }

int32_t wm_ms_read(sio_handle_t* port, int32_t values[9]) {
    if (values == nullptr) return ERR_INVALID_PARAM;
    return query_values(port, "MS?", {values, 9});
}

int32_t wm_cc_read(sio_handle_t* port, vec_u8* answer, bool large) {
    return query(port, "CC?", large ? 40 : 4, answer);
}

int32_t wm_cl_set(sio_handle_t* port, double value) {
    // Example: 1.23456789 × 1e7 = 12345678.9, which rounds to 12345679 and is sent as
    // "CL=12345679".
    const double scaled = std::round(value * 1e7);
    // The bound keeps the value inside the long long range before the cast; NaN and infinities are
    // refused.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18) return ERR_INVALID_PARAM;
    return order(port, "CL=" + std::to_string(static_cast<long long>(scaled)));
}

int32_t wm_ss_set(sio_handle_t* port, double value) {
    // Locale-independent: the controller reads a point as the decimal mark.
    char text[64] = "SS=";
    // One byte is held back for the terminating zero, and a value too long for the buffer gives
    // ERR_INVALID_PARAM. Example: 2.5 becomes "SS=2.500000".
    const auto r = std::to_chars(text + 3, text + sizeof text - 1, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc{}) return ERR_INVALID_PARAM;
    *r.ptr = '\0';
    return order(port, text);
}

int32_t wm_rr_set(sio_handle_t* port, int32_t a, int32_t b, int32_t result[2]) {
    if (result == nullptr) return ERR_INVALID_PARAM;
    const std::string command = "RR=" + std::to_string(a) + "," + std::to_string(b);
    return query_values(port, command.c_str(), {result, 2});
}

int32_t wm_set_laser_with_wait(sio_handle_t* port, int32_t on) {
    if (const int32_t err = wm_laser_set(port, on); err != NO_ERROR) return err;
    const bool wanted = on != 0;
    // Each check sleeps first and then reads "LO?"; the abort query is consulted only after a
    // status that does not match yet.
    for (int32_t check = 0; check < k_laser_checks; ++check) {
        plat::clock().sleep_ms(k_laser_pause_ms);
        uint32_t status = 0;
        if (const int32_t err = wm_laser_status(port, &status); err != NO_ERROR) return err;
        // Example: on = 1 with status 0x8000 has bit 15 set, so the switch is confirmed; status 0
        // would go on waiting.
        if (((status & k_laser_bit) != 0) == wanted) return NO_ERROR;
        if (u_app_abort_requested()) return ERR_PELLAGOR_ABORTED;
    }
    gl_msg_print("%s: timeout waiting for laser to switch %s\n", "wm_set_laser_with_wait", wanted ? "ON" : "OFF");
    return ERR_WM_LASER_CONTROL_TIMEOUT;
}
