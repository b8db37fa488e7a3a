// The temperature controller link (board type 7 instruments): a character
// protocol with the address "0011", two-letter parameter mnemonics,
// STX/ETX framing of values and an exclusive-or block check (BCC).
#pragma once

#include <cstdint>

#include "kelm/seriallink/sio.h"

inline constexpr char TEMP_EOT = 4;   // end of transmission: starts a packet
inline constexpr char TEMP_STX = 2;   // start of text
inline constexpr char TEMP_ETX = 3;   // end of text
inline constexpr char TEMP_ENQ = 5;   // enquiry: ends a read request
inline constexpr char TEMP_ACK = 6;   // acknowledgement
inline constexpr char TEMP_NAK = 21;  // negative acknowledgement
// The most characters between STX and ETX.
inline constexpr int32_t TEMP_STR_MAX_LEN = 255;

// Packet kinds of temp_comm_write.
inline constexpr int32_t TEMP_WRITE_PARAM = 1;  // EOT "0011" STX text ETX BCC, answered by one byte
inline constexpr int32_t TEMP_READ_PARAM = 2;   // EOT "0011" mnemonic ENQ, answered by STX text ETX BCC or EOT

// Opens `device`: the defaults, 9600 baud, even parity, 7 data bits, no
// XON/XOFF. Failure: "temp_comm_open: error initializing device ...",
// the port closed, ERR_TEMP_SENSOR_COMM.
int32_t temp_comm_open(sio_handle_t* port, const char* device);
// Closes the port; 0 without a record or an open port.
int32_t temp_comm_close(sio_handle_t* port);

// Sends a packet of `kind` with the `length` characters of `text` (at most
// TEMP_STR_MAX_LEN, else ERR_TEMP_SENSOR_COMM before anything is built)
// and reads the answer. For a read (kind 2) the answer must name the
// mnemonic sent, and the value after it is copied back into `text` as a
// zero-terminated string within `capacity` bytes (ERR_TEMP_SENSOR_READ
// when it does not fit). Without a port nothing happens (0).
int32_t temp_comm_write(sio_handle_t port, char* text, int32_t length, int32_t kind, int32_t capacity);
// Reads one answer of `kind`: the first byte within 10 s, the rest within
// the port's time-outs. Kind 2 puts the text between STX and ETX into
// `text` (zero-terminated, within `capacity` bytes).
int32_t temp_comm_read(sio_handle_t port, char* text, int32_t capacity, int32_t kind);

// The switch-on sequence: writes IM0002., QD0002., Q10000. and IM0000.,
// stopping at the first failure, then waits 5 s.
int32_t temp_sensor_setup(sio_handle_t port);
