// The serial controller's line protocol as bytes: the checksum character,
// the frame of a command, the names of the two-letter commands, and the
// reply lines decoded as pure functions of their text (the checksum and
// terminator already taken off). nova_link.cpp reads and writes the port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelm {

// The single bytes that accept and reject a command.
inline constexpr char kNovaAck = 0x06;
inline constexpr char kNovaNak = 0x15;
// The terminator of a command frame.
inline constexpr char kNovaLineFeed = 0x0A;

// Six axes on the wire; wire axis 6 addresses every axis, 7 the controller.
inline constexpr int32_t kNovaAxes = 6;
inline constexpr int32_t kNovaWireAll = 6;
inline constexpr int32_t kNovaWireController = 7;

// The checksum character of `text`: the 8-bit sum of its bytes, masked with
// 0x3F and ORed with 0x40.
char nova_checksum(std::string_view text);

// `text`, its checksum character and a line feed.
std::string nova_frame(std::string_view text);

// The name of a two-letter command code ("AA" -> "MC_AXIS_ACCEL_CMD");
// "MC_INVALID_CMD" for any other code.
const char* nova_command_name(std::string_view code);
// How many command codes the controller knows.
size_t nova_command_count();

// Whether a received line (its checksum character last) carries the
// checksum of the bytes before it. An empty line never does.
bool nova_checksum_ok(std::string_view line);

// Whether `line` starts with the two-letter `code`.
bool nova_line_is(std::string_view line, std::string_view code);

// The values of a reply "<code> n n ...": exactly values.size() unsigned
// 16-bit decimal fields after the code, separated by blanks, trailing
// blanks allowed. False (values untouched) for another code, a field
// missing, one beyond 65535, or anything else on the line.
bool nova_decode_u16(std::string_view line, std::string_view code, std::span<uint16_t> values);

// The six raw positions of an "RP" line: signed 32-bit decimal fields.
// False (positions untouched) as for nova_decode_u16.
bool nova_decode_positions(std::string_view line, std::array<int32_t, kNovaAxes>& positions);

// An "RC" line "RC <name> <major> <minor> ": the name (at most
// `name.size()` - 1 characters, NUL-terminated), major and minor. False
// (nothing written) for a longer name or a bad field.
bool nova_decode_config(std::string_view line, std::span<char> name, uint16_t& major, uint16_t& minor);

}  // namespace kelm
