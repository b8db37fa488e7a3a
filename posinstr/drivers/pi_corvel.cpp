/*
 * Adapts the instrument board's CORVEL commands (uz_corvel_init, uz_corvel_pos) to the
 * position-instrument driver calls, and exposes them as a table row with no open or close step.
 */
#include "posinstr/drivers/pi_corvel.h"

#include "errors/err_codes.h"
#include "posinstr/pi_counter.h"
#include "seriallink/uz_ops.h"

int32_t pi_corvel_init(SystemInfo* si, int32_t* status) {
    uint8_t board_status = 0;
    const int32_t err = uz_corvel_init(si, &board_status);
    // `*status` is written only on success; on failure it keeps the caller's value.
    if (err == NO_ERROR) *status = 0;
    return err;
}

int32_t pi_corvel_pos(SystemInfo* si, int32_t* status, int32_t* count) {
    uint32_t position = 0;
    uint8_t bytes[2] = {};
    const int32_t err = uz_corvel_pos(si, &position, bytes);
    // On failure `*status` and `*count` are left untouched.
    if (err != NO_ERROR) return err;
    *status = pi_corvel_status(bytes[0], bytes[1]);
    *count = static_cast<int32_t>(position);
    return NO_ERROR;
}

namespace {

// The null open and close slots mean this kind needs no open or close of its own.
const PiDriverOps kCorvelOps = {
    nullptr,
    [](SystemInfo* si, uint8_t, int32_t* status) { return pi_corvel_init(si, status); },
    [](SystemInfo* si, double, PiReading* out) { return pi_corvel_pos(si, &out->status, &out->count); },
    nullptr,
};

}  // namespace

const PiDriverOps& pi_corvel_ops() { return kCorvelOps; }
