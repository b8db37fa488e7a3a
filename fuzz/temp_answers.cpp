// The temperature controller's answer decoders over bytes as a device could
// send them. The input: the caller's buffer size (byte 0), the mnemonic
// asked (bytes 1-2), then the answer: its first byte and, after an STX,
// the value and its block check.
#include <cstring>
#include <string_view>
#include <vector>

#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "seriallink/temp_answer.h"
#include "seriallink/temp_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    // Four bytes are the capacity, the two mnemonic bytes and at least one answer byte, so
    // answer[0] exists below.
    if (size < 4) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Going through uint8_t keeps bytes above 0x7F from sign-extending into a huge size; the
    // capacity is 0 to 255.
    const size_t capacity = static_cast<uint8_t>(input[0]);
    const std::string_view asked = input.substr(1, 2);
    const std::string_view answer = input.substr(3);

    const int32_t written = temp_write_result(answer[0]);
    expect(result_in(written, {ERR_TEMP_SENSOR_COMM}), "write answer result", written);
    expect((written == NO_ERROR) == (answer[0] != TEMP_NAK), "only a NAK fails a write", written);
    // Only an answer starting with STX carries a value; every other answer ends after the write
    // check.
    if (answer[0] != TEMP_STX) return 0;

    TempValueReader value;
    int32_t result = TEMP_VALUE_MORE;
    // used counts the answer's bytes consumed, STX included; the loop feeds one byte at a time
    // until the reader stops asking for more or the bytes run out.
    size_t used = 1;
    while (used < answer.size() && result == TEMP_VALUE_MORE) result = value.take(answer[used++]);
    expect(result == TEMP_VALUE_MORE || result_in(result, {ERR_TEMP_SENSOR_READ, ERR_TEMP_SENSOR_CHECKSUM}),
           "value reader result", result);
    expect(value.text.size() <= TEMP_STR_MAX_LEN, "no value beyond the limit", result);
    // TEMP_VALUE_MORE here means the answer ended before the value was complete.
    if (result != NO_ERROR) return 0;
    expect(value.ended && value.sent == value.calc && value.calc == temp_bcc(value.text), "block check", result);
    // For example, STX, "AB12", ETX and one check byte give used 7 and a text of 4.
    expect(value.text.size() + 3 == used, "STX, the value, ETX and the check", result);

    std::vector<char> out(capacity);
    const int32_t found = temp_param_value(value.text, asked, out);
    expect(result_in(found, {ERR_TEMP_SENSOR_READ}), "parameter value result", found);
    if (found == NO_ERROR) {
        // The value text starts with the two mnemonic characters, so "AB12" leaves length 2.
        const size_t length = value.text.size() - 2;
        // The terminator needs one more byte: "AB12" passes only with a capacity of at least 3.
        expect(length < capacity && out[length] == '\0', "the value and its terminator fit", found);
        expect(std::memcmp(out.data(), value.text.data() + 2, length) == 0, "the value after the mnemonic", found);
    }
    return 0;
}
