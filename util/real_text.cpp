#include "util/real_text.h"

#include <cerrno>
#include <charconv>
#include <limits>
#include <system_error>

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

// A value too large or too small for T: the exponent's sign tells which
// (without an exponent only a very long run of digits can be out of range).
template <typename T>
T out_of_range(const char* first, const char* last, bool negative) {
    errno = ERANGE;
    bool tiny = false;
    for (const char* p = first; p < last; ++p) {
        if (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P') tiny = p + 1 < last && p[1] == '-';
    }
    const T magnitude = tiny ? T(0) : std::numeric_limits<T>::infinity();
    return negative ? -magnitude : magnitude;
}

template <typename T>
T parse(const char* text, char** end) {
    if (end != nullptr) *end = const_cast<char*>(text);
    if (text == nullptr) return T(0);
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* last = number_span_end(p);

    T value{};
    std::from_chars_result r{};
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        r = std::from_chars(p + 2, last, value, std::chars_format::hex);
        // "0x" without hexadecimal digits is the number 0 followed by "x".
        if (r.ec == std::errc::invalid_argument || (p[2] == '+' || p[2] == '-')) r = {p + 1, std::errc{}}, value = 0;
    } else {
        if (*p == '+' || *p == '-') return T(0);  // one sign only
        r = std::from_chars(p, last, value, std::chars_format::general);
    }
    if (r.ec == std::errc::invalid_argument) return T(0);
    if (end != nullptr) *end = const_cast<char*>(r.ptr);
    if (r.ec == std::errc::result_out_of_range) return out_of_range<T>(p, r.ptr, negative);
    return negative ? -value : value;
}

}  // namespace

double text_to_double(const char* text, char** end) { return parse<double>(text, end); }
float text_to_float(const char* text, char** end) { return parse<float>(text, end); }

}  // namespace kelm
