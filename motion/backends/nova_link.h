// The serial controller's exchanges on its port (McInfo::handle holds the
// serial port handle): a command sent until it is accepted, and the lines
// read back. Each exchange holds the port, so the device table's test of
// the port waits for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct McInfo;

// Read modes of mc_nova_read_line.
inline constexpr int32_t MC_NOVA_READ_ACK = 0;       // wait for ACK or NAK
inline constexpr int32_t MC_NOVA_READ_EXPECTED = 1;  // wait for the line of the expected code
inline constexpr int32_t MC_NOVA_READ_EVENT = 2;     // read one event line

// The longest reply line the reader keeps, checksum included.
inline constexpr size_t MC_NOVA_LINE_MAX = 128;

// Frames `text` and sends it until it is accepted: up to 5 tries, each
// written whole (ERR_MC_SEND_FAILED otherwise) and answered in mode 0. A NAK
// sends again; five NAKs give ERR_MC_RECV_FAILED; another error ends it.
int32_t mc_nova_send(McInfo* info, const char* text);

// Reads one line (its checksum taken off) into `buffer` (NUL-terminated,
// at least MC_NOVA_LINE_MAX bytes) by `mode`. "EP" and "EL" lines set
// `*state` to MC_STATE_ESTOP and MC_STATE_RESET. ERR_MC_RECV_TIMEOUT when a
// byte does not come, ERR_MC_RECV_FAILED for an empty line, a wrong
// checksum, a line too long or one the mode does not take (the input is
// then cleared, except after an empty line), ERR_MC_NAK for a NAK in mode 0.
int32_t mc_nova_read_line(McInfo* info, char* buffer, int32_t mode, const char* expected, int32_t* state);

namespace kelm {

// One whole exchange with the port held: mc_nova_send of `text`, then
// with `expected` the line of that code into `reply` (MC_NOVA_LINE_MAX
// bytes).
int32_t nova_exchange(McInfo* info, std::string_view text, const char* expected = nullptr, char* reply = nullptr);

}  // namespace kelm
