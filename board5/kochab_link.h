// The light instrument's serial link: opening, closing, sending a command
// and reading its reply, for variant 1 (llcInstr 1) and variant 2
// (llcInstr 2). The port handle lives in the record's llcInstrPort.
#pragma once

#include <cstdint>
#include <string_view>

struct SystemInfo;

// Opens llcInstrComm into llcInstrPort: the serial defaults with XON/XOFF
// flow control, then 9600 baud and XON/XOFF off; variant 2 then a 40-s
// read time-out. Any failure closes the port: ERR_LLC_INSTR_COMM (a wrong
// variant: ERR_INVALID_PARAM).
int32_t llc_link_open(SystemInfo& info, int32_t variant);
// Closes llcInstrPort if open; ERR_INVALID_PARAM for a wrong variant.
int32_t llc_link_close(SystemInfo& info, int32_t variant);
// Sends `command` with its line end; variant 2 pauses 100 ms after every
// send. ERR_LLC_INSTR_COMM when the bytes do not go out, ERR_INVALID_PARAM
// for a wrong variant or a closed port.
int32_t llc_link_send(SystemInfo& info, int32_t variant, std::string_view command);
// Reads the reply to `command` (kochab_reply.h); `value` (may be null)
// gets its value when it has one. Variant 2 ends every reply with 100 ms
// and a drain of the input, whose failure replaces the result.
int32_t llc_link_reply(SystemInfo& info, int32_t variant, std::string_view command, int32_t* value);
// Drains the port's input: NO_ERROR, ERR_SERIAL_NOT_OPEN for a closed
// port, ERR_LLC_INSTR_COMM when the drain fails.
int32_t llc_link_drain(const SystemInfo& info);
