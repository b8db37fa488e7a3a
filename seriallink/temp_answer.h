// The temperature controller's answers as bytes: the block check, what a
// write's answer says, the value framed in a read's answer and the
// parameter value in it. Pure functions beside temp_comm.cpp, which reads
// the bytes off the port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The block check character (BCC) of a value: the exclusive-or of its
// characters and ETX.
uint8_t temp_bcc(std::string_view text);

// What the one-byte answer to a write says: NO_ERROR unless it is NAK
// (ERR_TEMP_SENSOR_COMM).
int32_t temp_write_result(char byte);

// TempValueReader::take's result while the answer goes on.
inline constexpr int32_t TEMP_VALUE_MORE = -1;

// The value of a read's answer, taken one byte at a time as it arrives
// after the STX: the text up to ETX, then its block check.
struct TempValueReader {
    // TEMP_VALUE_MORE while the answer goes on; then NO_ERROR,
    // ERR_TEMP_SENSOR_READ (more than TEMP_STR_MAX_LEN characters before
    // ETX) or ERR_TEMP_SENSOR_CHECKSUM (`sent` differs from `calc`).
    int32_t take(char byte);

    std::string text;    // the characters before ETX
    bool ended = false;  // ETX was taken: the block check comes next
    uint8_t sent = 0;    // the block check that came
    uint8_t calc = 0;    // the block check of `text`
};

// The parameter's value in the text of a read's answer: what follows the
// two letters of the mnemonic `asked`, which the answer must repeat. Copies
// it with its terminator into `out`. ERR_TEMP_SENSOR_READ when either is
// shorter than two letters, the answer names another parameter or the
// value does not fit.
int32_t temp_param_value(std::string_view answer, std::string_view asked, std::span<char> out);
