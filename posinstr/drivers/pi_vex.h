// Kind 2: the VEX serial interferometer, answering text commands on a
// serial port named by the first PosInstr word. It reports raw 32-bit
// counts and a status code (the VEX_STAT_ codes); the control accumulates
// the counts. The open port's handle is posInstr.piHandle.
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// The kind-2 status codes.
inline constexpr int32_t VEX_STAT_OK = 0;
inline constexpr int32_t VEX_STAT_NOT_STABLE = 1;
inline constexpr int32_t VEX_STAT_NO_REF_SIG = 2;
inline constexpr int32_t VEX_STAT_REF_SIG_ERR = 3;
inline constexpr int32_t VEX_STAT_NO_MEAS_SIG = 4;
inline constexpr int32_t VEX_STAT_MEAS_SIG_ERR = 5;
inline constexpr int32_t VEX_STAT_OVERFLOW = 6;
inline constexpr int32_t VEX_STAT_VELOCITY = 7;
inline constexpr int32_t VEX_STAT_LOW_PWR = 8;
inline constexpr int32_t VEX_STAT_UNKNOWN = 9;

// Opens the port at 19200 baud, 8 data bits, no parity, 1 stop bit without
// XON/XOFF. ERR_POS_INSTR_COMM when the port does not open or take its
// settings ("serial setup failed" and the system's text on standard error
// for the rate and flow control); the port is closed again on failure.
int32_t pi_vex_open(SystemInfo* info);
// Clears and resets the device ("*CLS", "*RST": the count starts at 0),
// then queries its status.
int32_t pi_vex_init(SystemInfo* info, int32_t* status);
// Reads the count ("R? 1,M"), then the status ("R? 1,G"); an overflow is
// cleared on the device ("WR 1,A,#H8") and reported as VEX_STAT_OVERFLOW.
// Every communication failure, a reply of more than 95 characters and a
// reply that holds no 32-bit number are ERR_POS_INSTR_COMM.
int32_t pi_vex_pos(SystemInfo* info, int32_t* count, int32_t* status);
// Closes the port when open; always 0 for the driver's own kind.
int32_t pi_vex_close(SystemInfo* info);
// The name of a status code; "VEX_STAT_UNKNOWN" outside 0 to 9.
const char* pi_vex_status_name(int32_t status);

// The row of kind 2.
const PiDriverOps& pi_vex_ops();
