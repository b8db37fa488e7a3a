// The wave monitor link: a laser source with its own controller on a serial
// line. Commands are ASCII text ended by a carriage return; answers are
// binary, of four kinds (WM_RESP_*). Every operation takes the address of
// the port handle ("port record"); multi-byte values in answers are
// little-endian.
#pragma once

#include <cstdint>

#include "kelm/datafile/vector_holder.h"
#include "kelm/seriallink/sio.h"

inline constexpr uint8_t WM_ACK = 0x06;       // acknowledgement
inline constexpr uint8_t WM_NAK = 0x15;       // negative acknowledgement
inline constexpr uint8_t WM_TERMINATOR = 13;  // ends every command

// Answer kinds of wm_comm_read.
inline constexpr int32_t WM_RESP_ACK = 1;            // one byte, ACK or NAK
inline constexpr int32_t WM_RESP_READ = 2;           // respLen data bytes
inline constexpr int32_t WM_RESP_READ_ACK = 3;       // respLen data bytes, then ACK or NAK
inline constexpr int32_t WM_RESP_SIZE_READ_ACK = 4;  // count n (4 bytes), respLen + n × itemSize bytes, ACK or NAK

// The largest answer the link takes: a counted answer announcing more is
// refused before anything is allocated.
inline constexpr int64_t WM_MAX_ANSWER_BYTES = 16 * 1024 * 1024;

// The wait for an answer's first byte when the caller gives less than 1 s.
inline constexpr int32_t WM_DEFAULT_TIMEOUT_S = 10;

// Opens `device`, applies the defaults, 115200 baud, no parity, no XON/XOFF.
// Failure: "wm_comm_open_fd: error initializing device <device>: <error>",
// the port closed, ERR_WM_COMM.
int32_t wm_comm_open_fd(sio_handle_t* port, const char* device);
// Closes the port; 0 without a record or an open port.
int32_t wm_comm_close(sio_handle_t* port);
// Drains pending input; ERR_WM_COMM on failure.
int32_t wm_flush_inp(sio_handle_t* port);
// Sends `command` and the carriage return; 0 without a record.
int32_t wm_comm_write(sio_handle_t* port, const char* command);
// Reads one answer of `kind` into `answer` (sized for it; released when the
// read fails). The first byte may take `timeoutSeconds` (below 1: 10 s),
// the others the port's own time-outs. A counted answer (kind 4) keeps the
// count as a 32-bit integer in its first four bytes. Every failure is
// reported with a time stamp, "wm_comm_read" and the error's name.
int32_t wm_comm_read(sio_handle_t* port, vec_u8* answer, int32_t respLen, int32_t itemSize, int32_t kind,
                     int32_t timeoutSeconds);
// wm_comm_write, then wm_comm_read.
int32_t wm_comm_write_rd(sio_handle_t* port, const char* command, vec_u8* answer, int32_t respLen, int32_t itemSize,
                         int32_t kind, int32_t timeoutSeconds);

// Switches the laser (LO=1 or LO=0) and checks its state (LO?, bit 15) up
// to 10 times, 1 s apart; the application's abort query ends the wait with
// ERR_PELLAGOR_ABORTED, 10 checks without the state with
// ERR_WM_LASER_CONTROL_TIMEOUT.
int32_t wm_set_laser_with_wait(sio_handle_t* port, int32_t on);

// --- the commands ---
// "LO?": the 32-bit status word (bit 15: laser on).
int32_t wm_laser_status(sio_handle_t* port, uint32_t* status);
// "LO=1" / "LO=0".
int32_t wm_laser_set(sio_handle_t* port, int32_t on);
// "MS?": nine 32-bit values.
int32_t wm_ms_read(sio_handle_t* port, int32_t values[9]);
// "CC?": 40 bytes (`large`) or 4 bytes into `answer`.
int32_t wm_cc_read(sio_handle_t* port, vec_u8* answer, bool large);
// "CL=": `value` × 10 000 000, rounded to the nearest integer.
int32_t wm_cl_set(sio_handle_t* port, double value);
// "SS=": `value` with six decimals.
int32_t wm_ss_set(sio_handle_t* port, double value);
// "RR=a,b": the two 32-bit integers of the answer.
int32_t wm_rr_set(sio_handle_t* port, int32_t a, int32_t b, int32_t result[2]);
