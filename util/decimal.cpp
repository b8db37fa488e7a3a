/*
 * Scans decimal numbers without the locale. scan_decimal_as checks the syntax itself to learn
 * where the number ends, then hands exactly that span to std::from_chars. When from_chars reports
 * a result out of range, magnitude picks infinity or zero instead. The sign is stepped over first
 * and applied at the end.
 */
#include "util/decimal.h"

#include <charconv>
#include <limits>

namespace kelm {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t skip_digits(std::string_view text, size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

// Decimal order of magnitude of the number whose mantissa is
// [begin, mantissa_end) and whose exponent runs to `end`: positive for
// numbers of at least 1. It only tells overflow from underflow, so a
// saturated exponent is good enough.
long magnitude(std::string_view text, size_t begin, size_t mantissa_end, size_t end) {
    // Counts the digits before the point and the leading zeros after it, then adds the exponent.
    // For example, "123" gives 3, and "0.05e3" gives -1 + 3 = 2.
    long order = 0;
    bool seen_point = false;
    bool leading = true;
    for (size_t i = begin; i < mantissa_end; ++i) {
        if (text[i] == '.') {
            seen_point = true;
        } else if (leading && text[i] == '0') {
            if (seen_point) --order;
        } else {
            leading = false;
            if (!seen_point) ++order;
        }
    }
    if (leading) return std::numeric_limits<long>::min();  // all zeros
    if (mantissa_end < end) {
        size_t i = mantissa_end + 1;
        const bool negative = text[i] == '-';
        if (text[i] == '-' || text[i] == '+') ++i;
        long exponent = 0;
        // Once the exponent reaches 100000 it stays there, so a very long exponent cannot overflow
        // long.
        for (; i < end; ++i) exponent = exponent < 100000 ? exponent * 10 + (text[i] - '0') : exponent;
        order += negative ? -exponent : exponent;
    }
    return order;
}

}  // namespace

template <typename T>
size_t scan_decimal_as(std::string_view text, T& value, bool* out_of_range) {
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    // Both signs are skipped here because from_chars takes no leading '+', and the sign is applied
    // at the end instead.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t begin = i;
    i = skip_digits(text, i);
    size_t digits = i - begin;
    if (i < text.size() && text[i] == '.') {
        const size_t fraction = i + 1;
        i = skip_digits(text, fraction);
        digits += i - fraction;
    }
    if (digits == 0) return 0;
    const size_t mantissa_end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
        const size_t exponent_end = skip_digits(text, e);
        // In "1e+" no digits follow the sign, so i stays at mantissa_end and only the "1" is
        // taken.
        if (exponent_end > e) i = exponent_end;
    }
    T parsed = 0;
    const std::from_chars_result r = std::from_chars(text.data() + begin, text.data() + i, parsed,
                                                     std::chars_format::general);
    const bool beyond = r.ec == std::errc::result_out_of_range;
    if (beyond) {
        // For a double, "1e400" gives order 1 + 400 > 0, which is infinity, and "1e-400" gives 1 -
        // 400 < 0, which is 0.
        parsed = magnitude(text, begin, mantissa_end, i) > 0 ? std::numeric_limits<T>::infinity() : T(0);
    } else if (r.ec != std::errc{} || r.ptr != text.data() + i) {
        return 0;
    }
    // The sign is applied after the range handling, so "-1e400" gives negative infinity and
    // "-1e-400" gives negative zero.
    value = negative ? -parsed : parsed;
    if (out_of_range != nullptr) *out_of_range = beyond;
    return i;
}

template size_t scan_decimal_as<float>(std::string_view, float&, bool*);
template size_t scan_decimal_as<double>(std::string_view, double&, bool*);

}  // namespace kelm
