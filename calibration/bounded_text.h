// Fixed-size text fields of the calibration records. A field holds at most
// N characters and a terminating NUL; longer input is cut, never overrun.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Text of at most N characters, NUL-terminated.
template <size_t N>
struct BoundedText {
    char text[N + 1];  // the characters and their NUL

    // The most characters the field holds.
    static constexpr size_t capacity() { return N; }

    // Stores at most N characters of `value` (up to its first NUL).
    void set(std::string_view value) {
        const size_t nul = value.find('\0');
        if (nul != std::string_view::npos) value = value.substr(0, nul);
        const size_t n = value.size() < N ? value.size() : N;
        std::memcpy(text, value.data(), n);
        text[n] = '\0';
    }
    // Empties the text.
    void clear() { text[0] = '\0'; }
    // True for an empty text.
    bool empty() const { return text[0] == '\0'; }
    // The text without its NUL.
    std::string_view view() const { return std::string_view(text, ::strnlen(text, N)); }
    // The NUL-terminated text.
    const char* c_str() const { return text; }
};

// The longest word of a calibration file: 81 characters (a quoted word 80).
inline constexpr size_t kCalWordMax = 81;
inline constexpr size_t kCalQuotedWordMax = 80;  // the longest quoted word

// Text fields set from one word of the calibration file.
using CalText = BoundedText<kCalWordMax>;

// Paths are recorded whole: a cut path would name another file.
inline constexpr size_t kCalPathMax = 4095;
// A path of at most kCalPathMax characters.
using CalPath = BoundedText<kCalPathMax>;
