// Serial ports: open a port by name, configure line settings, flow control
// and time-outs, send and receive exact byte counts, drain the input, close.
// Every call blocks until its bytes are transferred or a time-out expires.
//
// Threads: every call holds the port while it works with the device, and
// sio_close waits for the calls in progress, so a port may be shared by
// threads; a protocol that needs several calls in a row holds the port for
// the whole exchange with kelm::SioExchange (seriallink/sio_exchange.h).
//
// Results: configuration calls return error codes; sio_send_data,
// sio_read_data, sio_inq_count and sio_clear_buffer return 0 for success
// and 1 for failure (except sio_clear_buffer's ERR_SERIAL_NOT_OPEN).
#pragma once

#include <cstdint>

// A port handle; SIO_INVALID_HANDLE means not open.
using sio_handle_t = intptr_t;
// The handle of no open port.
inline constexpr sio_handle_t SIO_INVALID_HANDLE = -1;

// The port's time-outs, in milliseconds. A read ends when `count` bytes are
// in, when the gap after a received byte exceeds `read_interval`, or when
// the read total (multiplier × count + constant) has passed; a write ends
// when its total has passed. A total of 0 means no limit; an interval of 0
// means no interval limit. An interval of SIO_READ_NO_WAIT with both read
// totals 0 makes a read return at once with whatever is waiting.
struct sio_timeouts_t {
    uint32_t read_interval;           // longest gap after a received byte
    uint32_t read_total_multiplier;   // read total: per byte asked for
    uint32_t read_total_constant;     // read total: added once
    uint32_t write_total_multiplier;  // write total: per byte written
    uint32_t write_total_constant;    // write total: added once
};
// The read interval that, with both read totals 0, returns what is waiting.
inline constexpr uint32_t SIO_READ_NO_WAIT = 0xFFFFFFFFu;
// Set by sio_init (and by sio_open, so a port never blocks without limit).
inline constexpr sio_timeouts_t SIO_DEFAULT_TIMEOUTS{100, 0, 2000, 0, 1000};

// Opens the port `port` (a device path, or a name such as "COM1": see
// docs/seriallink.md) exclusively. ERR_CANT_OPEN_SERIAL when it cannot be
// opened (the handle is then invalid); ERR_CANT_SET_SERIAL when it is no
// configurable line (the handle stays open).
int32_t sio_open(const char* port, sio_handle_t* handle);

// Applies the default configuration, with the line settings of `settings`
// ("baud,bits,parity,stop"; null or a file-open mode: 9600,8,0,1), XON/XOFF
// flow control when `flow_control` is 1 and CTS flow control when it is 0.
int32_t sio_init(sio_handle_t handle, const char* settings, int32_t flow_control);
// sio_init with flow control 1.
int32_t sio_init(sio_handle_t handle, const char* settings);

// Changes the baud rate. ERR_SERIAL_NOT_OPEN for a port that is not open,
// ERR_CANT_GET_SERIAL or ERR_CANT_SET_SERIAL when the device refuses (a rate
// the line cannot take); the other setters answer the same way.
int32_t sio_set_baud(sio_handle_t handle, int32_t baud);
// Sets the parity, 0 none, 1 odd, 2 even (checked when not none); another
// value gives ERR_CANT_SET_SERIAL.
int32_t sio_set_parity(sio_handle_t handle, int32_t parity);
// Sets the data bits per character (the device takes 5 to 8).
int32_t sio_set_bytesize(sio_handle_t handle, int32_t bits);
// Switches XON/XOFF flow control on.
int32_t sio_xonxoff_on(sio_handle_t handle);
// Switches XON/XOFF flow control off.
int32_t sio_xonxoff_off(sio_handle_t handle);

// Whole seconds of the read total constant (0 on error).
int32_t sio_get_read_timeout(sio_handle_t handle, int32_t* seconds);
// Sets the read total constant to `seconds` × 1000 ms, keeping the others.
int32_t sio_set_read_timeout(sio_handle_t handle, int32_t seconds);
// The port's time-outs. ERR_SERIAL_NOT_OPEN, or ERR_INVALID_PARAM for a
// null `timeouts`.
int32_t sio_get_timeouts(sio_handle_t handle, sio_timeouts_t* timeouts);
// Replaces the port's time-outs; the same errors.
int32_t sio_set_timeouts(sio_handle_t handle, const sio_timeouts_t* timeouts);

// Writes `count` bytes and waits until the output has drained; 1 unless
// every byte went out. `sent` (may be null) gets the count written.
int32_t sio_send_data(sio_handle_t handle, const void* bytes, int32_t count, int32_t* sent);
// Reads up to `count` bytes within the time-outs; 1 unless exactly `count`
// bytes came. `got` (may be null) gets the count read.
int32_t sio_read_data(sio_handle_t handle, void* buffer, int32_t count, int32_t* got);
// sio_read_data with the time-outs `timeouts` for this one read; the
// port's own time-outs are not changed (another thread may use them).
int32_t sio_read_data_within(sio_handle_t handle, void* buffer, int32_t count, int32_t* got,
                             const sio_timeouts_t* timeouts);
// Bytes waiting in the input queue; 1 on failure (count 0).
int32_t sio_inq_count(sio_handle_t handle, int32_t* count);
// Drains the input: discards both queues and reads one byte with a read
// total of 100 ms, until a read yields nothing, so it returns once the line
// has been quiet for 100 ms; restores the time-outs.
int32_t sio_clear_buffer(sio_handle_t handle);
// Drops DTR, discards both queues, closes the port and sets `*handle` to
// SIO_INVALID_HANDLE.
int32_t sio_close(sio_handle_t* handle);

// Whether the port's status can be read, shows no line error and at least
// one byte waits: the device table's test for serial devices. A port that
// another thread is using right now answers false at once.
bool sio_has_input(sio_handle_t handle);
