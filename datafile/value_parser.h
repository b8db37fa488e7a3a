// The value blocks of the ASCII data file: many whitespace-separated
// decimals read as fast as the machine allows.
//
// Each value is an optional sign and at least one digit, then any run of
// whitespace (blank, tab, LF, VT, FF, CR); no whitespace is needed between a
// value and a following sign. A value out of its type's range fails rather
// than wrapping ("-0" is zero). The parser classifies the text 64 bytes at
// a time with vector instructions, block after block at fixed steps, and
// converts the numbers that end in a block eight per step (AVX-512), four
// per step (AVX2) or one per step (portable), up to sixteen digits each;
// anything unusual (a '+', a sign inside a number, longer digit runs, other
// characters, the end of the text) goes through the one-value-at-a-time
// path, which gives the same results.
//
// The text must be followed by at least 64 readable bytes that are zero
// (plat::MappedFile gives 128): the parser reads whole blocks and stops at
// the first NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelm::datafile {

// The instruction sets the parser can use; chosen at run time.
enum class ValueParser { Portable, Avx2, Avx512 };

// The parsers this processor can run, the portable one first.
std::vector<ValueParser> available_value_parsers();
// The parser in use: the best available unless one was chosen, or named by
// the environment variable KELM_VALUE_PARSER ("portable", "avx2", "avx512")
// before the first parse.
ValueParser active_value_parser();
// Chooses the parser for the process (tests and benchmarks); false when the
// processor cannot run it.
bool use_value_parser(ValueParser parser);
const char* value_parser_name(ValueParser parser);

// Byte order of the values stored.
enum class ValueOrder { Native, BigEndian };

// Reads `count` values starting at `text` (whitespace before the first is
// skipped) into `out` and returns the position after the whitespace that
// follows the last; null when a value is missing, not a number or out of
// range (the values before it are stored).
const char* parse_values(const char* text, size_t count, uint16_t* out, ValueOrder order);
const char* parse_values(const char* text, size_t count, int32_t* out, ValueOrder order);

// Whitespace between values: blank, tab, LF, VT, FF, CR.
inline bool is_value_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Skips the whitespace at `text`.
const char* skip_value_space(const char* text);

// Counts the numbers in [text, limit) when that text is plain: digits,
// whitespace, and minus signs only at the start of a number; false for
// anything else (then the count is left to the parse). `text` starts a
// number or whitespace; `limit` does not cut a number. For plain text the
// count is the number of values the parser reads there, which lets a second
// thread start in the middle of a block at a known value.
bool count_plain_values(const char* text, const char* limit, uint64_t& count);

}  // namespace kelm::datafile
