// Serial devices (termios). The device keeps its whole port configuration,
// including the parts termios cannot express (1.5 stop bits, flow-control
// thresholds, DTR mode), so that reading the configuration back gives what
// was set. The descriptor is non-blocking: callers wait with wait_readable
// and wait_writable and keep their own time-outs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelm/platform/sync.h"

namespace plat {

// The parity bit of each character.
enum class Parity : uint8_t { none = 0, odd = 1, even = 2 };
// The stop bits of each character (termios has no 1.5: it sets two).
enum class StopBits : uint8_t { one, one_and_half, two };
// How the DTR line is driven: low, high, or by the flow control (left as it is).
enum class DtrControl : uint8_t { disable, enable, handshake };

// A port's whole configuration; the parts termios cannot express are kept
// and read back as set.
struct SerialConfig {
    uint32_t baud = 9600;                 // bits per second
    uint8_t data_bits = 8;                // bits per character
    Parity parity = Parity::none;         // parity bit sent
    bool parity_check = false;            // received parity checked
    StopBits stop_bits = StopBits::one;   // stop bits per character
    bool binary = true;                   // raw bytes (kept only: the line is always raw)
    bool xon_xoff_out = false;            // output paused by XOFF, resumed by XON
    bool xon_xoff_in = false;             // XOFF and XON sent as the input queue fills and empties
    uint8_t xon_char = 17;                // the XON character
    uint8_t xoff_char = 19;               // the XOFF character
    uint16_t xon_limit = 100;             // input bytes below which XON is sent (kept only)
    uint16_t xoff_limit = 3996;           // free input bytes below which XOFF is sent (kept only)
    bool cts_out_flow = false;            // output waits for CTS (RTS/CTS flow control)
    bool rts_handshake = false;           // RTS driven by the input flow control (kept only)
    DtrControl dtr = DtrControl::enable;  // how DTR is driven
    bool abort_on_error = false;          // reads and writes end at a line error (kept only)
};

// An open serial device, exclusively held, non-blocking.
class SerialDevice {
public:
    // Opens an existing device for reading and writing, exclusively: a lock
    // on the open device that every other opener, root included, is refused.
    // Null on failure, with the system error number in `error`.
    static std::unique_ptr<SerialDevice> open(const std::string& path, int* error);
    // Closes the device if close() was not called.
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Whether the device is a terminal line that can be configured.
    bool is_line() const;

    // The operations below return 0 or the system error number; a device
    // that is closed gives EBADF, one that is not a line ENOTTY.

    // Records the wanted queue sizes; the driver's own buffers are fixed, so
    // this only checks that the device is a line (EINVAL for a size of 0).
    int set_queue_sizes(uint32_t in_bytes, uint32_t out_bytes);
    // Watches for received characters (or stops); a line only.
    int watch_received(bool on);

    // The configuration last set (the defaults before any).
    int get_config(SerialConfig& config) const;
    // EINVAL for a word size or rate the line cannot take.
    int set_config(const SerialConfig& config);
    // Raises or lowers the DTR line.
    int set_dtr(bool raised);

    // Reads what is there, at most `max` bytes: the count read, 0 when
    // nothing waits, -1 on failure.
    long read_some(void* buffer, std::size_t max);
    // Writes what the driver accepts now: the count written, -1 on failure.
    long write_some(const void* bytes, std::size_t count);
    // Waits up to `timeout_ms` of serial time (see serial_time_ms).
    WaitResult wait_readable(uint32_t timeout_ms);
    // Waits up to `timeout_ms` of serial time until the driver takes output.
    WaitResult wait_writable(uint32_t timeout_ms);

    // Bytes in the input and output queues.
    int queue_counts(uint32_t& in_bytes, uint32_t& out_bytes);
    // Line errors (overrun, parity, framing, break) since the last call.
    // The termios line discipline reports none of these separately, so the
    // answer is always "none" on a working device.
    int take_line_errors(uint32_t& errors);
    // Waits until the output queue is empty, at most `timeout_ms` of serial
    // time (WAIT_FOREVER: no limit).
    WaitResult wait_output_drained(uint32_t timeout_ms);
    // Discards the input and output queues.
    int discard(bool input, bool output);

    // Closes the device. EBADF (and still open, if it was) when the system
    // refuses; any other error of close() still releases the descriptor.
    int close();
    // True until the device is closed.
    bool is_open() const { return fd_ >= 0; }

private:
    explicit SerialDevice(int fd) : fd_(fd) {}
    // 0 for an open line, else EBADF or ENOTTY.
    int line_error() const;
    long read_fd(void* buffer, std::size_t max);
    // Reads what the line holds into ahead_ (up to its bound); 0 or the
    // system error number.
    int take_in();
    static constexpr std::size_t k_read_ahead_bytes = 4096;
    int fd_;
    SerialConfig config_;
    std::vector<uint8_t> ahead_;  // read from the line by queue_counts, not yet by the caller
};

// Serial time: every serial time-out of every protocol, and every pause of
// a serial simulator, is measured in it. It is real time, except while a
// test has a line clock installed (line_clock.h): it then reads the line
// clock, on which the port's waits and the simulator's pauses take exactly
// their length whatever the machine's load.
//
// Milliseconds of serial time since an arbitrary origin.
uint64_t serial_time_ms();

// The baud rates a line can be set to, with the system's code for each (a
// terminal's speed code as the system reports it): for simulators that read
// back the rate a library set.
struct BaudCode {
    uint32_t baud;  // bits per second
    uint32_t code;  // the system's speed code
};
// Every rate a line can be set to, with its code.
std::span<const BaudCode> baud_table();

// The device path of a serial port name. A name starting with "/" is a
// path. "COMn" (any case, also as "\\.\COMn") is looked up in the alias
// table, then in the environment variable KELM_SERIAL_COMn, and is
// "/dev/ttyS<n-1>" otherwise. Any other name is looked up in the alias
// table and is "/dev/<name>" otherwise.
std::string serial_device_path(std::string_view port_name);

// Maps a port name to a device path for this process (simulators and tests
// point "COM1" at a pseudo-terminal); an empty path removes the alias.
void set_serial_port_alias(std::string_view port_name, std::string_view device_path);

}  // namespace plat
