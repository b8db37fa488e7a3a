#include "posinstr/drivers/vex_reply.h"

#include <limits>

namespace {

// atoi skips what isspace accepts in the C locale.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool vex_parse_reply(std::string_view line, int32_t* value) {
    std::size_t at = 0;
    while (at < line.size() && is_blank(line[at])) ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) negative = line[at++] == '-';
    std::size_t end = at;
    while (end < line.size() && is_digit(line[end])) ++end;
    if (end == at) return false;
    // The magnitude in 64 bits: the digits of a 32-bit number and their
    // leading zeros fit; anything beyond 32 bits is refused below.
    uint64_t magnitude = 0;
    for (std::size_t i = at; i < end; ++i) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(line[i] - '0');
        if (magnitude > uint64_t{1} << 31) return false;
    }
    const int64_t signed_value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (signed_value > std::numeric_limits<int32_t>::max()) return false;
    *value = static_cast<int32_t>(signed_value);
    return true;
}

int32_t vex_status_of(int32_t v) {
    const auto has = [v](int32_t bits) { return (v & bits) == bits; };
    if (has(0x100 | 0x200)) return 0;
    if (has(0x100 | 0x10)) return 2;
    if (has(0x100)) return 1;
    if (has(0x10)) return 3;
    if (has(0x20 | 0x200)) return 5;
    if (has(0x20)) return 4;
    if (has(0x40)) return 6;
    if (has(0x80)) return 7;
    return 0;
}
