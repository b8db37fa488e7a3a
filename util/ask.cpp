/*
 * Console prompts built from two helpers and two converters. show_prompt prints the caller's
 * format with the current value, read_answer fetches one line into a 512-byte buffer, and ask_real
 * or ask_integer convert it. Each public function runs prompt, read, convert, store in that order,
 * and any failed step returns false before the caller's value is touched.
 */
#include "util/ask.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "errors/msg.h"
#include "util/real_text.h"

namespace {

// Prints the prompt with the current value (when a prompt is given).
template <typename T>
void show_prompt(const char* prompt, T current) {
    if (prompt == nullptr) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    msg_to_stdout(prompt, current);
#pragma GCC diagnostic pop
}

// Reads one answer line without its line end; false for an empty line or
// the end of input.
bool read_answer(char (&line)[512]) {
    if (std::fgets(line, sizeof line, stdin) == nullptr) return false;
    // strcspn stops at the first CR or LF, or at the terminator, so "12\r\n" becomes "12" and a
    // line without a line end stays whole. A line longer than 511 characters leaves its rest on
    // stdin for the next read.
    line[std::strcspn(line, "\r\n")] = '\0';
    return line[0] != '\0';
}

template <typename T>
bool ask_real(const char* prompt, T* value) {
    if (value == nullptr) return false;
    show_prompt(prompt, static_cast<double>(*value));
    char line[512];
    if (!read_answer(line)) return false;
    char* end = nullptr;
    const double parsed = kelm::text_to_double(line, &end);
    // end == line means nothing converted, as for "abc", so the value stays unchanged.
    if (end == line) return false;
    *value = static_cast<T>(parsed);
    return true;
}

template <typename T>
bool ask_integer(const char* prompt, T* value) {
    if (value == nullptr) return false;
    // A 16-bit value is widened to int so it matches the format's %d through printf's variable
    // arguments.
    show_prompt(prompt, static_cast<int>(*value));
    char line[512];
    if (!read_answer(line)) return false;
    char* end = nullptr;
    // strtoll sets errno only on overflow, so it is cleared first to tell a real ERANGE from a
    // leftover one.
    errno = 0;
    const long long parsed = std::strtoll(line, &end, 10);
    if (end == line) return false;
    // An answer beyond the value's type is refused, never narrowed.
    if (errno == ERANGE || parsed < std::numeric_limits<T>::min() || parsed > std::numeric_limits<T>::max())
        return false;
    *value = static_cast<T>(parsed);
    return true;
}

}  // namespace

bool u_ask_double(const char* prompt, double* value) { return ask_real(prompt, value); }
bool u_ask_float(const char* prompt, float* value) { return ask_real(prompt, value); }
bool u_ask_int(const char* prompt, int32_t* value) { return ask_integer(prompt, value); }
bool u_ask_short(const char* prompt, int16_t* value) { return ask_integer(prompt, value); }

bool u_ask_yes_no(const char* prompt, bool* value) {
    if (value == nullptr) return false;
    show_prompt(prompt, *value ? 'y' : 'n');
    char line[512];
    if (!read_answer(line)) return false;
    // The cast to unsigned char keeps tolower defined for negative chars. Only the first character
    // counts, so "Yes", "y" and "1x" all set the flag.
    const char answer = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    if (answer == 'y' || answer == '1') {
        *value = true;
        return true;
    }
    if (answer == 'n' || answer == '0') {
        *value = false;
        return true;
    }
    return false;
}

bool u_ask_text(const char* prompt, char* text, int size) {
    if (text == nullptr || size < 1) return false;
    show_prompt(prompt, static_cast<const char*>(text));
    char line[512];
    if (!read_answer(line)) return false;
    // snprintf stores at most size-1 characters and always terminates: with size 4, "hello"
    // becomes "hel".
    std::snprintf(text, static_cast<size_t>(size), "%s", line);
    return true;
}
