#include "util/real_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

#include "util/decimal.h"

namespace kelm {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The end of the characters a number can span, so that a long line is not
// measured for every value read from it.
const char* number_span_end(const char* p) {
    const auto in_number = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
               c == '-' || c == '(' || c == ')' || c == '_';
    };
    while (in_number(*p)) ++p;
    return p;
}

template <typename T>
T parse(const char* text, char** end) {
    if (end != nullptr) *end = const_cast<char*>(text);
    if (text == nullptr) return T(0);
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p == '+' || *p == '-') return T(0);  // one sign only
    const char* last = number_span_end(p);

    T value{};
    const char* stop = p;
    bool out_of_range = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const std::from_chars_result r = std::from_chars(p + 2, last, value, std::chars_format::hex);
        // "0x" without hexadecimal digits is the number 0 followed by "x".
        if (r.ec == std::errc::invalid_argument || p[2] == '+' || p[2] == '-') {
            value = 0;
            stop = p + 1;
        } else {
            stop = r.ptr;
            if (r.ec == std::errc::result_out_of_range) {
                // Only the binary exponent's sign tells overflow from underflow.
                const char* exponent = std::find_if(p, r.ptr, [](char c) { return c == 'p' || c == 'P'; });
                const bool tiny = exponent + 1 < r.ptr && exponent[1] == '-';
                value = tiny ? T(0) : std::numeric_limits<T>::infinity();
                out_of_range = true;
            }
        }
    } else if (const size_t taken = scan_decimal_as(std::string_view(p, static_cast<size_t>(last - p)), value,
                                                    &out_of_range);
               taken != 0) {
        stop = p + taken;
    } else {
        // Not a decimal number: strtod's words inf, infinity and nan.
        const std::from_chars_result r = std::from_chars(p, last, value, std::chars_format::general);
        if (r.ec != std::errc{}) return T(0);
        stop = r.ptr;
    }
    if (end != nullptr) *end = const_cast<char*>(stop);
    if (out_of_range) errno = ERANGE;
    return negative ? -value : value;
}

}  // namespace

double text_to_double(const char* text, char** end) { return parse<double>(text, end); }
float text_to_float(const char* text, char** end) { return parse<float>(text, end); }

}  // namespace kelm
