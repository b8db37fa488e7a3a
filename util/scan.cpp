/*
 * Scans configuration lines field by field. Each scanner takes the next token from a per-thread
 * tokenizer, then converts and range-checks it. On failure it writes a reason and the expected
 * form into the caller's message buffer. The integer and real scanners share scan_number, which
 * sorts each token into a ScanOutcome: missing, keyword mismatch, not a number, trailing
 * characters or out of range. A call given a line restarts the tokenizer on a copy of that line,
 * and a call given null continues where that thread's last call stopped. strxcmp compares keywords
 * on blank-stripped, uppercased heap copies.
 */
#include "util/scan.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "errors/msg.h"
#include "util/decimal.h"
#include "util/memhooks.h"

namespace {

// The tokenizer, one per thread: a private copy of the line being scanned,
// so the caller's buffer is never modified or kept, and a scan on one thread
// never moves another thread's position.
struct Tokenizer {
    std::string line;
    // Index just past the delimiter that ended the previous token, or line.size() once the line is
    // used up.
    size_t pos = 0;
    // False until the first call that passes a line; until then every call returns null.
    bool active = false;

    const char* next(const char* start_line, const char* delimiters, std::string& token) {
        if (start_line != nullptr) {
            line = start_line;
            pos = 0;
            active = true;
        }
        if (!active) return nullptr;
        // Null delimiters default to blank and tab.
        const char* delims = delimiters != nullptr ? delimiters : " \t";
        // Leading delimiters are skipped, so a run of delimiters counts as one separator: "  12
        // 7" yields "12", then "7".
        const size_t begin = line.find_first_not_of(delims, pos);
        if (begin == std::string::npos) {
            // Parked at the end, so further calls keep returning null until a new line is given.
            pos = line.size();
            return nullptr;
        }
        size_t end = line.find_first_of(delims, begin);
        if (end == std::string::npos) end = line.size();
        token.assign(line, begin, end - begin);
        // Steps past only the one delimiter that ended the token; the next call skips any others.
        pos = end < line.size() ? end + 1 : end;
        return token.c_str();
    }
};

// thread_local gives each thread its own line and position.
thread_local Tokenizer g_tokens;

// Appends formatted text to a message buffer of at least
// U_SCAN_MESSAGE_SIZE (number scanners) characters.
struct MessageBuilder {
    char* out;
    size_t cap;
    // Characters written so far, kept below cap so the terminator always fits.
    size_t len = 0;
    void add(const char* format, ...) KELM_PRINTF(2, 3) {
        // Text is dropped once the buffer is absent or full.
        if (out == nullptr || len + 1 >= cap) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(out + len, cap - len, format, args);
        va_end(args);
        // vsnprintf returns the length it wanted, not what fit. Clamping keeps len on the
        // terminator when text was cut: with cap 148, len 140 and n 20, len becomes 147.
        if (n > 0) len = std::min(cap - 1, len + static_cast<size_t>(n));
    }
};

void add_label(MessageBuilder& msg, const char* label) {
    msg.add("Expected");
    // Prints at most 40 characters of the label, in single quotes.
    if (label != nullptr && label[0] != '\0') msg.add(" '%.40s'", label);
}

// How a number scan ended; the failures name their reason.
enum class ScanOutcome { Ok, KeywordMismatch, Missing, NotANumber, ExtraCharacters, OutOfRange };

// Ok and KeywordMismatch fall to the default, but neither reaches here: callers return before
// building a message for them.
const char* reason_of(ScanOutcome outcome) {
    switch (outcome) {
    case ScanOutcome::Missing: return "Missing number.\n";
    case ScanOutcome::NotANumber: return "Not a number.\n";
    case ScanOutcome::ExtraCharacters: return "Extra characters after number.\n";
    default: return "Number out of range.\n";
    }
}

// Takes the next token and converts it: `convert(text, end)` returns the
// value and where the conversion stopped; `acceptable(value)` checks it.
template <typename T, typename Convert, typename Acceptable>
ScanOutcome scan_number(const char* line, const char* delimiters, const char* keyword, T& value, Convert convert,
                        Acceptable acceptable) {
    std::string token;
    // A null line continues with the thread's current line; when no token is left, the outcome is
    // Missing.
    if (g_tokens.next(line, delimiters, token) == nullptr) return ScanOutcome::Missing;
    // With a keyword, the token must first match it loosely (strxcmp) before conversion is tried.
    if (keyword != nullptr && strxcmp(token.c_str(), keyword) != 0) return ScanOutcome::KeywordMismatch;
    char* end = nullptr;
    const T parsed = convert(token.c_str(), &end);
    // The end pointer left at the start means nothing was consumed, e.g. "abc".
    if (end == token.c_str()) return ScanOutcome::NotANumber;
    // Conversion stopped before the end of the token, e.g. "12x" stops at 'x'.
    if (*end != '\0') return ScanOutcome::ExtraCharacters;
    if (!acceptable(parsed)) return ScanOutcome::OutOfRange;
    // The value is written only on success, so the caller's preset failure value otherwise stays.
    value = parsed;
    return ScanOutcome::Ok;
}

}  // namespace

bool u_scan_int(const char* line, const char* delimiters, const char* label, int32_t min, int32_t max,
                const char* keyword, char* message, int32_t* value) {
    // Cleared first, so a success or a silent keyword mismatch leaves an empty message.
    if (message != nullptr) message[0] = '\0';
    // Without a value pointer nothing is scanned and the tokenizer does not move.
    if (value == nullptr) return false;
    *value = std::numeric_limits<int32_t>::max();
    // The extreme int32 values act as no-limit sentinels; those bounds are implied by the 32-bit
    // range anyway.
    const bool min_set = min != std::numeric_limits<int32_t>::min();
    const bool max_set = max != std::numeric_limits<int32_t>::max();
    bool overflow = false;
    // Parsed as long long, so values just beyond 32 bits are reported as out of range instead of
    // wrapping.
    long long parsed = 0;
    const ScanOutcome outcome = scan_number(
        line, delimiters, keyword, parsed,
        [&](const char* text, char** end) {
            // Reset so that a stale ERANGE from earlier code is not taken for overflow; strtoll
            // sets ERANGE only beyond the long long range.
            errno = 0;
            const long long v = std::strtoll(text, end, 10);
            overflow = errno == ERANGE;
            return v;
        },
        [&](long long v) {
            // Beyond 32 bits is out of range whatever the limits say.
            return !overflow && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max() &&
                   !(min_set && v < min) && !(max_set && v > max);
        });
    if (outcome == ScanOutcome::Ok) {
        *value = static_cast<int32_t>(parsed);
        return true;
    }
    // A keyword mismatch is silent: the token was not this field.
    if (outcome == ScanOutcome::KeywordMismatch || message == nullptr) return false;
    MessageBuilder msg{message, U_SCAN_MESSAGE_SIZE};
    msg.add("%s", reason_of(outcome));
    add_label(msg, label);
    msg.add(" an integer value");
    // The wording follows which limits are set: min 1 and max 10 give " in the range [1,10]". With
    // no limits at all, the middle branch prints "less than or equal to 2147483647".
    if (min_set && max_set)
        msg.add(" in the range [%d,%d]", min, max);
    else if (!min_set)
        msg.add(" less than or equal to %d", max);
    else
        msg.add(" greater than or equal to %d", min);
    msg.add("\n");
    return false;
}

bool u_scan_real(const char* line, const char* delimiters, const char* label, double min, double max,
                 const char* keyword, char* message, double* value) {
    if (message != nullptr) message[0] = '\0';
    if (value == nullptr) return false;
    *value = std::numeric_limits<double>::infinity();
    double parsed = 0;
    const ScanOutcome outcome = scan_number(
        line, delimiters, keyword, parsed,
        [](const char* text, char** end) {
            // Decimal numbers only: no hexadecimal, no inf or nan words.
            double v = 0;
            *end = const_cast<char*>(text) + kelm::scan_decimal(text, v);
            // The end pointer sits after the characters scan_decimal consumed, so zero consumed
            // reads as NotANumber and a partial read as ExtraCharacters.
            return v;
        },
        // A magnitude beyond a double is never a value, limits or not.
        [&](double v) { return std::isfinite(v) && !(v < min) && !(v > max); });
    if (outcome == ScanOutcome::Ok) {
        *value = parsed;
        return true;
    }
    if (outcome == ScanOutcome::KeywordMismatch || message == nullptr) return false;
    MessageBuilder msg{message, U_SCAN_MESSAGE_SIZE};
    msg.add("%s", reason_of(outcome));
    add_label(msg, label);
    msg.add(" a floating point value");
    // With limits 0 and 1.5, %g gives " in the range [0,1.5]". With neither limit finite, the last
    // branch prints "less than or equal to inf".
    if (std::isfinite(min) && std::isfinite(max))
        msg.add(" in the range [%g,%g]", min, max);
    else if (std::isfinite(min))
        msg.add(" greater than or equal to %g", min);
    else
        msg.add(" less than or equal to %g", max);
    msg.add("\n");
    return false;
}

bool u_scan_text(const char* line, const char* delimiters, const char* label, int max_chars, char* message,
                 char* text) {
    if (message != nullptr) message[0] = '\0';
    // Refused before the tokenizer moves, and no explanation is written.
    if (text == nullptr || max_chars < 2) return false;
    // Emptied first, so a failure leaves an empty string.
    text[0] = '\0';
    std::string token;
    bool missing = false;
    if (g_tokens.next(line, delimiters, token) == nullptr) {
        missing = true;
    } else if (token.size() <= static_cast<size_t>(max_chars)) {
        std::memcpy(text, token.c_str(), token.size() + 1);
        return true;
    }
    if (message != nullptr) {
        const bool has_label = label != nullptr && label[0] != '\0';
        // Capacity grows with the label because it is printed here in full, unlike the
        // 40-character cut in the number scanners.
        MessageBuilder msg{message, U_SCAN_TEXT_MESSAGE_BASE + (has_label ? std::strlen(label) : 0)};
        if (missing)
            msg.add("Missing string.\n");
        else
            msg.add("String longer than maximum of %d characters.\n", max_chars);
        if (has_label)
            msg.add("Expected %s,", label);
        else
            msg.add("Expected");
        msg.add(" a string of up to %d characters\n", max_chars);
    }
    return false;
}

int u_remove_blanks(char* text) {
    if (text == nullptr) return 0;
    bool quoted = false;
    char* out = text;
    int removed = 0;
    // out never runs ahead of in, so each character is read before it can be overwritten.
    for (const char* in = text; *in != '\0'; ++in) {
        // Quotes toggle the state and are kept, as is white space between them: `a "b c" d`
        // becomes `a"b c"d`, with 2 removed.
        if (*in == '"') quoted = !quoted;
        if (!quoted && std::isspace(static_cast<unsigned char>(*in))) {
            ++removed;
            continue;
        }
        *out++ = *in;
    }
    *out = '\0';
    return removed;
}

namespace {

// A working copy of a text, from the allocator hooks.
struct TextCopy {
    char* text = nullptr;
    explicit TextCopy(const char* source) {
        // A null source is copied as an empty string.
        const char* from = source != nullptr ? source : "";
        const size_t n = std::strlen(from);
        // On allocation failure text stays null, and users must check it before touching the copy.
        text = static_cast<char*>(gl_mem_alloc(n + 1));
        if (text != nullptr) std::memcpy(text, from, n + 1);
    }
    ~TextCopy() {
        if (text != nullptr) gl_mem_free(text);
    }
    // Copying is deleted so each buffer is freed exactly once.
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;
    void normalise() {
        u_remove_blanks(text);
        // Runs after blank removal; quote characters stay in the text and take part in the
        // comparison.
        for (char* c = text; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
};

}  // namespace

int strxcmp(const char* a, const char* b) {
    TextCopy left(a);
    TextCopy right(b);
    if (left.text == nullptr || right.text == nullptr) {
        // Without copies nothing can be compared: never report a match.
        gl_msg_print("strxcmp: out of memory\n");
        return 1;
    }
    // Only colons in a become blanks, and this happens before normalising, so they are then
    // removed: "Gain:" and "gain" both become "GAIN".
    for (char* c = left.text; *c != '\0'; ++c)
        if (*c == ':') *c = ' ';
    left.normalise();
    right.normalise();
    const int cmp = std::strcmp(left.text, right.text);
    // strcmp's sign is reduced to -1, 0 or 1; both copies are freed by their destructors on
    // return.
    return cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
}
