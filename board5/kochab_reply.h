// The light instrument's replies as bytes: the two reply grammars (variant
// 1, llcInstr 1; variant 2, llcInstr 2) fed one byte at a time, and the
// bytes of a command. Pure functions beside kochab_link.cpp, which reads
// the bytes off the port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kLlcVariant1 = 1;
inline constexpr int32_t kLlcVariant2 = 2;

// A reply line's room, terminator included: a longer line is read to its
// end and refused, never copied past the room.
inline constexpr size_t kLlcLineRoom1 = 16;
inline constexpr size_t kLlcLineRoom2 = 100;

// The bytes sent for `command`: a command beginning with "S" gets its line
// end (LF in variant 1, CR in variant 2); others go out as they are.
std::string llc_command_bytes(int32_t variant, std::string_view command);

// The decimal integer at the start of `text` as atoi reads it (leading
// blanks, an optional sign, digits; no digits give 0), in every locale;
// a value beyond 32 bits is held at the nearest limit.
int32_t llc_atoi(std::string_view text);

// One reply line, assembled byte by byte.
//   Variant 1: the line ends at a LF directly after a CR or a LF; CR and LF
//   are not text, and a character after them that is not LF is dropped.
//   Variant 2: the line ends at a CR that must be followed by a LF; a lone
//   LF at the start is an empty line.
class LlcLine {
public:
    enum class Step { more, done, bad };
    explicit LlcLine(int32_t variant);
    Step feed(uint8_t byte);
    std::string_view text() const { return {text_, length_}; }
    // More text came than the room holds (the rest was read and dropped).
    bool overlong() const { return overlong_; }

private:
    int32_t variant_;
    size_t room_;
    char text_[kLlcLineRoom2] = {};
    size_t length_ = 0;
    bool overlong_ = false;
    bool after_end_ = false;  // a CR (variant 2), or a CR or LF (variant 1), came last
};

// One reply to `command` (its text without the line end), fed byte by
// byte until complete().
//   Variant 1: the echo must equal the command (else the rest up to the
//   next LF is read and the result is ERR_LLC_INSTR_COMM); every command
//   but "D" then has a data line with ':' whose value follows it (without
//   ':' ERR_LLC_INSTR_COMM at once); last, everything up to the next LF.
//   Variant 2: the echo, one empty line skipped after it; an echo whose
//   first character differs from the command's ends the reply with
//   success and no value; then the data line: for "H" "Done" or "Pos:...",
//   for "F" and "S..." a value after ':'; anything else, a CR without LF
//   or an over-long line, ERR_LLC_INSTR_COMM.
class LlcReply {
public:
    LlcReply(int32_t variant, std::string_view command);
    // Takes the next byte of the reply; true once the reply is complete.
    bool feed(uint8_t byte);
    bool complete() const { return stage_ == Stage::complete; }
    // NO_ERROR or ERR_LLC_INSTR_COMM, once complete.
    int32_t result() const { return result_; }
    bool has_value() const { return has_value_; }
    int32_t value() const { return value_; }

private:
    enum class Stage { echo, after_echo, after_echo_cr, data, tail, complete };
    void finish(int32_t result);
    void line_done();
    void take_echo();
    void take_data();

    int32_t variant_;
    std::string command_;
    Stage stage_ = Stage::echo;
    LlcLine line_;
    int32_t result_ = 0;
    bool has_value_ = false;
    int32_t value_ = 0;
};
