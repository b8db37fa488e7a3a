// Kind 1: the interferometer board read through the instrument board's
// CORVEL commands on the board link (which the instrument's switch-on opened:
// the kind opens and closes nothing of its own).
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// Status 0 once the board's CORVEL_INIT succeeds; a board that answers a
// non-zero byte fails the command itself (ERR_CORVEL_INIT).
int32_t pi_corvel_init(SystemInfo* si, int32_t* status);

// The board's 32-bit position as `count` and the status of its two status
// bytes (pi_corvel_status).
int32_t pi_corvel_pos(SystemInfo* si, int32_t* status, int32_t* count);

// The row of kind 1.
const PiDriverOps& pi_corvel_ops();
