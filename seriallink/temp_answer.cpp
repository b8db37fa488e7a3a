/*
 * Byte-level pieces of the temperature controller's answers: the exclusive-or block check, the
 * verdict on a write's one-byte answer, a byte-at-a-time reader for a read's framed value, and the
 * extraction of the parameter value from that text.
 */
#include "seriallink/temp_answer.h"

#include <cstring>

#include "errors/err_codes.h"
#include "seriallink/temp_comm.h"

// The check starts from ETX, so it covers the text and its ETX: text "A" gives 0x41 ^ 0x03 = 0x42.
uint8_t temp_bcc(std::string_view text) {
    auto check = static_cast<uint8_t>(TEMP_ETX);
    for (const char c : text) check ^= static_cast<uint8_t>(c);
    return check;
}

int32_t temp_write_result(char byte) { return byte == TEMP_NAK ? ERR_TEMP_SENSOR_COMM : NO_ERROR; }

int32_t TempValueReader::take(char byte) {
    if (ended) {
        sent = static_cast<uint8_t>(byte);
        calc = temp_bcc(text);
        return sent == calc ? NO_ERROR : ERR_TEMP_SENSOR_CHECKSUM;
    }
    if (byte == TEMP_ETX) {
        ended = true;
        return TEMP_VALUE_MORE;
    }
    if (text.size() == TEMP_STR_MAX_LEN) return ERR_TEMP_SENSOR_READ;
    text.push_back(byte);
    return TEMP_VALUE_MORE;
}

int32_t temp_param_value(std::string_view answer, std::string_view asked, std::span<char> out) {
    if (asked.size() < 2 || answer.size() < 2 || answer.substr(0, 2) != asked.substr(0, 2)) return ERR_TEMP_SENSOR_READ;
    const std::string_view value = answer.substr(2);
    // The value needs room for its terminator: a 16-byte `out` takes at most 15 characters.
    if (value.size() >= out.size()) return ERR_TEMP_SENSOR_READ;
    std::memcpy(out.data(), value.data(), value.size());
    out[value.size()] = '\0';
    return NO_ERROR;
}
