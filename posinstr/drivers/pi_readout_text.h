// The texts the serial, library and CAN readouts read: the replies of the
// serial readouts and the device words of the CAN drive. Pure functions over
// text; numbers go through the one decimal converter (util/decimal.h).
#pragma once

#include <cstdint>
#include <string_view>

// The longest reply line of the serial readouts: 80 characters without a
// line end fail (PI_LINE_MAX - 1 is the most a reply line holds).
inline constexpr int32_t PI_LINE_MAX = 80;

// A Heidenhain reply: when the text begins with "-" or "+", the blanks after
// the sign count as "0" characters ("+  12.345" is 12.345); the value is the
// decimal number at the start of the text (blanks before it skipped). False,
// `*value` unchanged, when no number starts the text.
bool heid_parse_reply(std::string_view text, double* value);

// What a Metronics reply scan found.
enum class MetronicsScan {
    ok,             // value set
    empty,          // nothing received
    nonAscii,       // a character outside 7-bit ASCII before the number (badChar)
    unexpected,     // the text ended before a number
    invalidNumber,  // a digit or "." that starts no number
};

struct MetronicsReply {
    MetronicsScan scan = MetronicsScan::empty;
    double value = 0.0;   // millimetres
    uint8_t badChar = 0;  // the non-ASCII character, unsigned
};

// A Metronics reply: inches when the text contains "in" (× 25.4), else
// millimetres; scanned from the start, "-" makes the sign negative, the first
// digit or "." starts the number.
MetronicsReply metronics_parse_reply(std::string_view text);

// What a device word of the CAN drive gave.
enum class StepnetWord { ok, missing, invalid };

// The CAN node ID: the whole text (blanks around it allowed) a decimal
// number from 1 to 127. A larger one would be cut to another node's 8-bit
// number, so it is invalid like "0", "abc" or "12abc".
StepnetWord stepnet_parse_node_id(std::string_view text, uint8_t* node);

// The scale factor: the whole text (blanks around it allowed) a finite,
// non-zero decimal number.
StepnetWord stepnet_parse_scale(std::string_view text, double* scale);
