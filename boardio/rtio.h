// Register access to boards on the computer's bus through their kernel
// driver: open a board by number, read or write one register of 8, 16 or
// 32 bits at a byte offset, close it. A board handle of -1 is closed.
// Every call builds its own request block, so threads using different
// boards do not disturb each other.
#pragma once

#include <cstdint>

#include "kelm/boardio/rtio_request.h"

// Opens board `number` ("wrtdev<number>") for exclusive use into `handle`
// (-1 unless it succeeds). A failure prints "rtio_open failed: win_err = N"
// with the system error number and gives ERR_CANT_OPEN_FILE.
int32_t rtio_open(int32_t number, int32_t* handle);
// Closes the board and sets `handle` to -1. A handle of -1 gives
// ERR_INVALID_PARAM without a message; a failed close prints the system
// error number, keeps the handle and gives ERR_CANT_CLOSE_DEVICE.
int32_t rtio_close(int32_t* handle);
// Reads (RTIO_READ, into *value) or writes (RTIO_WRITE, *value) the
// register of `width` bytes (1, 2 or 4) at `offset`. A closed handle, another
// width or direction, or no value give ERR_INVALID_PARAM; a failed request
// prints the system error number and gives ERR_RTIO.
int32_t rtio_in_out(int32_t direction, int32_t handle, uint32_t offset, uint32_t* value, int32_t width);

// Writes the low 8 bits of `value` to the 8-bit register at `offset`
// (rtio_in_out's errors).
int32_t rtio_write8(int32_t handle, uint32_t offset, uint32_t value);
// Writes the low 16 bits of `value` to the 16-bit register at `offset`.
int32_t rtio_write16(int32_t handle, uint32_t offset, uint32_t value);
// Writes `value` to the 32-bit register at `offset`.
int32_t rtio_write32(int32_t handle, uint32_t offset, uint32_t value);
// Reads a register; only its own width of the driver's answer is kept.
// This one reads 8 bits (rtio_in_out's errors).
int32_t rtio_read8(int32_t handle, uint32_t offset, uint8_t* value);
// Reads the 16-bit register at `offset` into `*value`.
int32_t rtio_read16(int32_t handle, uint32_t offset, uint16_t* value);
// Reads the 32-bit register at `offset` into `*value`.
int32_t rtio_read32(int32_t handle, uint32_t offset, uint32_t* value);
