/*
 * Implements the byte-level protocol declared in the header: checksum and framing of outgoing
 * text, lookup of command names, and decoding of reply lines. The name table is built at compile
 * time by expanding each NOVA_COMMAND entry of the included list. Every decoder goes through
 * for_each_field, which walks the blank-separated fields after the code and hands each one to a
 * callback that parses it into a scratch array. Only when every field parses and the count matches
 * is the scratch copied to the caller, so outputs are left untouched on any failure.
 */
#include "motion/backends/nova_protocol.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kelm {

namespace {

// One entry of the code-to-name table.
struct Command {
    std::string_view code;
    const char* name;
};

// Each NOVA_COMMAND line of the included list expands to one brace entry. Table order is search
// order, so a duplicated code resolves to its first name, and the table size is what
// nova_command_count reports.
constexpr Command kCommands[] = {
#define NOVA_COMMAND(code, name) {code, name},
#include "motion/backends/nova_commands.inc"
#undef NOVA_COMMAND
};

// Splits the fields after the two-letter code: each field follows at least
// one blank; blanks may trail. Calls `take` per field; false when the line
// is too short, a field is not preceded by a blank, or `take` refuses.
template <typename Take>
bool for_each_field(std::string_view line, std::string_view code, size_t count, Take take) {
    if (!nova_line_is(line, code)) return false;
    std::string_view rest = line.substr(code.size());
    size_t n = 0;
    while (!rest.empty()) {
        // A field must be preceded by a blank, so "RS 1 2" passes but "RS1 2" fails at the first
        // character after the code.
        if (rest.front() != ' ') return false;
        const size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;  // trailing blanks
        rest.remove_prefix(start);
        const size_t end = std::min(rest.find(' '), rest.size());
        // A field beyond count is refused before take runs, so take never sees an index past its
        // array. For example, count 2 and "GC 1 2 3" fails on the third field.
        if (n == count || !take(n, rest.substr(0, end))) return false;
        ++n;
        rest.remove_prefix(end);
    }
    // Too few fields fails as well.
    return n == count;
}

template <typename T>
bool whole_number(std::string_view field, T& value) {
    const char* end = field.data() + field.size();
    // from_chars takes no leading '+' or blanks, and reports out of range for a value that does
    // not fit T, such as 70000 for uint16_t.
    const auto [at, ec] = std::from_chars(field.data(), end, value);
    // Requiring the parse to reach the end rejects trailing characters such as "12a".
    return ec == std::errc() && at == end;
}

}  // namespace

char nova_checksum(std::string_view text) {
    // The uint8_t cast wraps the sum modulo 256. For example, "AB" sums to 0x83; masking gives
    // 0x03 and ORing gives 0x43, which is 'C'.
    uint8_t sum = 0;
    for (char c : text) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    // The result always lies in 0x40..0x7F.
    return static_cast<char>((sum & 0x3F) | 0x40);
}

std::string nova_frame(std::string_view text) {
    std::string frame(text);
    frame.push_back(nova_checksum(text));
    frame.push_back(kNovaLineFeed);
    return frame;
}

const char* nova_command_name(std::string_view code) {
    for (const Command& c : kCommands) {
        if (c.code == code) return c.name;
    }
    // Every code not in the table gets this name, including a one-letter or three-letter code.
    return "MC_INVALID_CMD";
}

size_t nova_command_count() { return std::size(kCommands); }

bool nova_checksum_ok(std::string_view line) {
    // The last byte is the received checksum, and the sum is taken over everything before it.
    return !line.empty() && nova_checksum(line.substr(0, line.size() - 1)) == line.back();
}

// substr clamps to the line's length, so a line shorter than code compares unequal instead of
// throwing.
bool nova_line_is(std::string_view line, std::string_view code) { return line.substr(0, code.size()) == code; }

bool nova_decode_u16(std::string_view line, std::string_view code, std::span<uint16_t> values) {
    // The scratch array caps a reply at eight fields; a larger span is refused before parsing.
    std::array<uint16_t, 8> got{};
    if (values.size() > got.size()) return false;
    if (!for_each_field(line, code, values.size(),
                        [&](size_t i, std::string_view f) { return whole_number(f, got[i]); })) {
        return false;
    }
    std::copy_n(got.begin(), values.size(), values.begin());
    return true;
}

bool nova_decode_positions(std::string_view line, std::array<int32_t, kNovaAxes>& positions) {
    std::array<int32_t, kNovaAxes> got{};
    // Exactly six fields are required. Parsing as int32_t accepts a leading minus.
    if (!for_each_field(line, "RP", got.size(), [&](size_t i, std::string_view f) { return whole_number(f, got[i]); })) {
        return false;
    }
    positions = got;
    return true;
}

bool nova_decode_config(std::string_view line, std::span<char> name, uint16_t& major, uint16_t& minor) {
    std::string_view got_name;
    std::array<uint16_t, 2> version{};
    // Field 0 is the name; fields 1 and 2 are the major and minor version.
    const bool ok = for_each_field(line, "RC", 3, [&](size_t i, std::string_view f) {
        if (i == 0) {
            got_name = f;
            // A name is refused if it leaves no room for the terminator. With an 8-byte span,
            // names up to 7 characters pass; an empty span refuses every name.
            return f.size() < name.size();
        }
        return whole_number(f, version[i - 1]);
    });
    if (!ok) return false;
    // got_name still points into line. The size check above guarantees that the terminator written
    // next fits.
    std::memcpy(name.data(), got_name.data(), got_name.size());
    name[got_name.size()] = '\0';
    major = version[0];
    minor = version[1];
    return true;
}

}  // namespace kelm
