// The port of a serial readout (kinds 3 and 9): named by the first PosInstr
// word, its handle kept in posInstr.piHandle while open.
#pragma once

#include <cstdint>

#include "seriallink/sio.h"

struct SystemInfo;

// The line settings a readout sets after the defaults.
struct PiSerialSettings {
    int32_t baud;
    int32_t parity;
    int32_t bits;
};

// Opens the port (a port open already is closed first) and applies the
// defaults with sio_init(no settings, `flow_control`). On failure the port
// is closed, `*atInit` (when given) tells whether sio_init failed, and the
// sio_ error is returned.
int32_t pi_serial_port_open(SystemInfo& info, int32_t flow_control, bool* atInit = nullptr);
// Sets rate, parity and data bits; a failing setter closes the port and
// returns its error.
int32_t pi_serial_port_set(SystemInfo& info, const PiSerialSettings& settings);
// The open port, or SIO_INVALID_HANDLE.
sio_handle_t pi_serial_port_of(const SystemInfo& info);
// Closes the port (sio_close) and marks the slot closed; a closed port is
// success. ERR_SYS_INFO_NOT_AVAIL without a record.
int32_t pi_serial_port_close(SystemInfo* info);
