// Reading the values of one configuration line: white-space separated
// tokens, integers of a stated width and range, single-precision reals.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelm::mcfg {

// Integer widths as the file states them.
enum class Width { U16, U32, S16, S32 };

class Values {
public:
    explicit Values(std::string_view text) : rest_(text) {}
    // The next token; false at the end.
    bool next(std::string_view* token);

private:
    std::string_view rest_;
};

// The next token as an integer of `width` within [min, max] (also within
// the width): ERR_CORRUPT_DATA_FILE when missing or not a number,
// ERR_PARAM_OUT_OF_RANGE outside the range.
int32_t read_int(Values& values, Width width, int64_t min, int64_t max, int64_t* out);
int32_t read_int(Values& values, Width width, int64_t* out);
// The next token as a finite single-precision real within [min, max].
int32_t read_real(Values& values, double min, double max, float* out);
int32_t read_real(Values& values, float* out);
// The next token as a word.
int32_t read_word(Values& values, std::string_view* out);

// Parses a whole token as a decimal integer (optional sign); false when it
// is not one or does not fit 64 bits.
bool parse_decimal(std::string_view token, int64_t* out, bool* overflow);
// Parses a whole token with C base prefixes: 0x hexadecimal, a leading 0
// octal, else decimal; optional sign.
bool parse_prefixed(std::string_view token, int64_t* out);

// Case-insensitive equality.
bool same_word(std::string_view a, std::string_view b);
// The upper-cased copy of a word, cut to fit `size` with its NUL.
void upper_copy(std::string_view word, char* out, size_t size);

}  // namespace kelm::mcfg
