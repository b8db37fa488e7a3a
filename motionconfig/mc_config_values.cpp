/*
 * Splits one line of configuration text into white-space separated tokens through Values, and
 * turns tokens into checked integers, single-precision reals or words. A missing or malformed
 * token gives ERR_CORRUPT_DATA_FILE, and a number that parses but does not fit gives
 * ERR_PARAM_OUT_OF_RANGE. Values holds only a view of the unread rest of the line, so each read_
 * call consumes one token and the text must outlive the Values object. read_int takes decimal
 * only; parse_prefixed adds C base prefixes.
 */
#include "motionconfig/mc_config_values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "errors/err_codes.h"

namespace kelm::mcfg {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

void width_range(Width width, int64_t* min, int64_t* max) {
    switch (width) {
        case Width::U16: *min = 0; *max = 65535; break;
        case Width::U32: *min = 0; *max = 4294967295LL; break;
        case Width::S16: *min = -32768; *max = 32767; break;
        case Width::S32: *min = INT32_MIN; *max = INT32_MAX; break;
    }
}

// The caller strips the sign, so digits are read as unsigned. from_chars must consume the whole
// view, and any magnitude above INT64_MAX fails, so -9223372036854775808 is rejected as well.
bool parse_in_base(std::string_view digits, int base, bool negative, int64_t* out) {
    if (digits.empty()) return false;
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return false;
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    *out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

std::string_view strip_sign(std::string_view token, bool* negative) {
    *negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        *negative = token[0] == '-';
        token.remove_prefix(1);
    }
    return token;
}

}  // namespace

// Skips leading white space, returns the following run of non-space characters, and drops
// everything up to its end from rest_. Once only white space is left, the token is empty and the
// result is false.
bool Values::next(std::string_view* token) {
    size_t i = 0;
    while (i < rest_.size() && is_space(rest_[i])) ++i;
    size_t j = i;
    while (j < rest_.size() && !is_space(rest_[j])) ++j;
    *token = rest_.substr(i, j - i);
    rest_.remove_prefix(j);
    return !token->empty();
}

// Every character is checked to be a digit first, so a later failure in parse_in_base can only
// mean the number exceeds 64 bits, which is reported through overflow. A lone sign or "12a"
// returns false with overflow false.
bool parse_decimal(std::string_view token, int64_t* out, bool* overflow) {
    bool negative = false;
    const std::string_view digits = strip_sign(token, &negative);
    *overflow = false;
    if (digits.empty()) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    if (!parse_in_base(digits, 10, negative, out)) {
        *overflow = true;
        return false;
    }
    return true;
}

bool parse_prefixed(std::string_view token, int64_t* out) {
    bool negative = false;
    std::string_view digits = strip_sign(token, &negative);
    int base = 10;
    // A digit must follow 0x: "0x1F" gives 31, while "0x" alone takes the octal branch and fails
    // on the x. With a leading 0, "010" reads as 8 and "09" fails.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        digits.remove_prefix(1);
    }
    return parse_in_base(digits, base, negative, out);
}

int32_t read_int(Values& values, Width width, int64_t min, int64_t max, int64_t* out) {
    std::string_view token;
    if (!values.next(&token)) return ERR_CORRUPT_DATA_FILE;
    int64_t value = 0;
    bool overflow = false;
    if (!parse_decimal(token, &value, &overflow)) return overflow ? ERR_PARAM_OUT_OF_RANGE : ERR_CORRUPT_DATA_FILE;
    int64_t low = 0;
    int64_t high = 0;
    width_range(width, &low, &high);
    // The value must pass both the width's range and the caller's range; U16 with min 1 and max
    // 1000 rejects both 0 and 70000.
    if (value < low || value > high || value < min || value > max) return ERR_PARAM_OUT_OF_RANGE;
    *out = value;
    return NO_ERROR;
}

int32_t read_int(Values& values, Width width, int64_t* out) {
    return read_int(values, width, INT64_MIN, INT64_MAX, out);
}

int32_t read_real(Values& values, double min, double max, float* out) {
    std::string_view token;
    if (!values.next(&token)) return ERR_CORRUPT_DATA_FILE;
    // from_chars accepts a leading minus but not a plus, so the plus is dropped here. The token is
    // non-empty, because next returned true.
    if (token[0] == '+') token.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec == std::errc::result_out_of_range) return ERR_PARAM_OUT_OF_RANGE;
    // Trailing characters, and the inf and nan spellings that from_chars accepts, count as corrupt
    // data.
    if (ec != std::errc{} || end != token.data() + token.size() || !std::isfinite(value)) return ERR_CORRUPT_DATA_FILE;
    // A finite value beyond float's range, such as 1e39, is out of range rather than corrupt, so
    // the cast below cannot overflow.
    if (std::fabs(value) > std::numeric_limits<float>::max()) return ERR_PARAM_OUT_OF_RANGE;
    if (value < min || value > max) return ERR_PARAM_OUT_OF_RANGE;
    *out = static_cast<float>(value);
    return NO_ERROR;
}

int32_t read_real(Values& values, float* out) {
    return read_real(values, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), out);
}

int32_t read_word(Values& values, std::string_view* out) {
    return values.next(out) ? NO_ERROR : ERR_CORRUPT_DATA_FILE;
}

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

void upper_copy(std::string_view word, char* out, size_t size) {
    if (size == 0) return;
    // Room is kept for the NUL: with size 4, "abcdef" becomes "ABC". With size 0 nothing is
    // written.
    const size_t n = word.size() < size - 1 ? word.size() : size - 1;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
    out[n] = '\0';
}

}  // namespace kelm::mcfg
