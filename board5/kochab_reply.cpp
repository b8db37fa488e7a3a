/*
 * Turns commands into the bytes to send and parses the light instrument's replies byte by byte,
 * without touching the port. LlcLine assembles one line in a fixed buffer and answers more, done
 * or bad. LlcReply runs a stage machine over those lines: echo first, then the data line, then,
 * for variant 1, a tail read up to the next LF, recording a result and an optional value. Each
 * finished line is replaced by a fresh LlcLine. Once the reply is complete, further bytes change
 * nothing.
 */
#include "board5/kochab_reply.h"

#include <algorithm>
#include <limits>

#include "errors/err_codes.h"

std::string llc_command_bytes(int32_t variant, std::string_view command) {
    std::string bytes(command);
    // Only S commands get a line end: in variant 2, "S40" goes out as "S40\r", while "F" goes out
    // as its single byte.
    if (command.starts_with('S')) bytes.push_back(variant == kLlcVariant1 ? '\n' : '\r');
    return bytes;
}

int32_t llc_atoi(std::string_view text) {
    size_t i = 0;
    // The C locale's white space, as atoi skips it.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t magnitude = 0;
    // The magnitude is capped at 2^31 so the negative limit stays reachable and int64 never
    // overflows: "-2147483648" gives INT32_MIN, and "99999999999" gives INT32_MAX.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(limit, magnitude * 10 + (text[i] - '0'));
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

LlcLine::LlcLine(int32_t variant)
    : variant_(variant), room_(variant == kLlcVariant1 ? kLlcLineRoom1 : kLlcLineRoom2) {}

LlcLine::Step LlcLine::feed(uint8_t byte) {
    const char c = static_cast<char>(byte);
    if (after_end_) {
        after_end_ = false;
        if (c == '\n') return Step::done;
        // Variant 1 drops the character and goes on; variant 2 needs the LF.
        return variant_ == kLlcVariant1 ? Step::more : Step::bad;
    }
    // In variant 1, "ab\r\n" keeps "ab", marks the CR, and the LF completes the line. In variant
    // 2, "ab\n" stores the LF as text.
    if (c == '\r' || (c == '\n' && variant_ == kLlcVariant1)) {
        after_end_ = true;
        return Step::more;
    }
    if (c == '\n' && length_ == 0 && !overlong_) return Step::done;  // variant 2: a lone LF
    // One slot is kept back, so a variant 1 line holds at most 15 characters; past that, the text
    // stays as it is and the line is only marked overlong.
    if (length_ + 1 < room_) {
        text_[length_++] = c;
    } else {
        overlong_ = true;
    }
    return Step::more;
}

LlcReply::LlcReply(int32_t variant, std::string_view command)
    : variant_(variant), command_(command), line_(variant) {}

void LlcReply::finish(int32_t result) {
    result_ = result;
    stage_ = Stage::complete;
}

bool LlcReply::feed(uint8_t byte) {
    switch (stage_) {
    case Stage::complete:
        return true;
    case Stage::tail:
        // The tail keeps the result already chosen and completes at the first LF.
        if (byte == '\n') finish(result_);
        return complete();
    case Stage::after_echo:
        // One empty line after the echo is skipped: CR LF or a lone LF.
        if (byte == '\n') {
            stage_ = Stage::data;
            return false;
        }
        if (byte == '\r') {
            stage_ = Stage::after_echo_cr;
            return false;
        }
        // Any other byte is the data line's first character and falls through to the line feed
        // below.
        stage_ = Stage::data;
        break;  // the byte starts the data line
    case Stage::after_echo_cr:
        if (byte == '\n') {
            stage_ = Stage::data;
        } else {
            // A CR followed by anything but LF ends the reply as a failure.
            finish(ERR_LLC_INSTR_COMM);
        }
        return complete();
    case Stage::echo:
    case Stage::data:
        break;
    }
    switch (line_.feed(byte)) {
    case LlcLine::Step::more:
        break;
    case LlcLine::Step::bad:
        finish(ERR_LLC_INSTR_COMM);
        break;
    case LlcLine::Step::done:
        line_done();
        break;
    }
    return complete();
}

void LlcReply::line_done() {
    if (stage_ == Stage::echo) {
        take_echo();
    } else {
        take_data();
    }
    // The new line clears the text, length and overflow left by the previous one.
    line_ = LlcLine(variant_);
}

void LlcReply::take_echo() {
    const std::string_view echo = line_.text();
    if (variant_ == kLlcVariant1) {
        // A failure here is only recorded; the tail stage then reads on to the next LF before the
        // reply completes.
        if (line_.overlong() || echo != command_) {
            result_ = ERR_LLC_INSTR_COMM;
            stage_ = Stage::tail;
        } else {
            // "D" has no data line, so its echo leads straight to the tail.
            stage_ = command_ == "D" ? Stage::tail : Stage::data;
        }
        return;
    }
    if (line_.overlong()) return finish(ERR_LLC_INSTR_COMM);
    const bool same_first = !echo.empty() && !command_.empty() && echo.front() == command_.front();
    // For command "S40", an echo "X" ends the reply with NO_ERROR and no value, while an echo "S4"
    // passes because only the first character is compared.
    if (!same_first) return finish(NO_ERROR);
    stage_ = Stage::after_echo;
}

void LlcReply::take_data() {
    const std::string_view data = line_.text();
    const size_t colon = data.find(':');
    // Variant 1 expects a value from every data line; variant 2 only from F and S commands.
    const bool wants_value = variant_ == kLlcVariant1 || command_ == "F" || command_.starts_with('S');
    if (line_.overlong()) return finish(ERR_LLC_INSTR_COMM);
    // In variant 2, "H" never yields a value, even when it answers "Pos:".
    if (variant_ == kLlcVariant2 && command_ == "H") {
        return finish(data == "Done" || data.starts_with("Pos:") ? NO_ERROR : ERR_LLC_INSTR_COMM);
    }
    if (!wants_value || colon == std::string_view::npos) return finish(ERR_LLC_INSTR_COMM);
    // The value is read after the first colon. "Level: 42" gives 42, because llc_atoi skips the
    // leading blank.
    value_ = llc_atoi(data.substr(colon + 1));
    has_value_ = true;
    // Variant 1 still reads on to the next LF before completing.
    if (variant_ == kLlcVariant1) {
        stage_ = Stage::tail;
    } else {
        finish(NO_ERROR);
    }
}
