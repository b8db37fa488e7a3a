// The LCDMI configuration file reader, with its report cut at a capacity
// taken from the input, and the configuration rendered from what it read.
#include <cstring>
#include <vector>

#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "posinstr/drivers/lcdmi_config.h"
#include "posinstr/drivers/lcdmi_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    // The capacity is four times the first byte, from 0 to 1020, and an empty input gets 512. With
    // a first byte of 0 the capacity is 0, and only the guard check applies.
    const size_t capacity = size > 0 ? data[0] * 4u : 512u;
    // The one extra byte, filled with 0x5A, is a guard: the reader may write only message[0]
    // through message[capacity - 1].
    std::vector<char> message(capacity + 1, '\x5A');
    LcdmiConfig config;
    std::memset(&config, 0xA5, sizeof config);  // the reader clears it
    const int32_t result = lcdmi_read_config(input_file(data, size), &config, message.data(), capacity);
    expect(result_in(result, {ERR_LCDMI_CONFIG, ERR_NO_MEM}), "LCDMI reader result is success or a file fault",
           result);
    expect(message[capacity] == '\x5A', "LCDMI report stays within its capacity", result);
    if (capacity > 0) expect(std::memchr(message.data(), '\0', capacity) != nullptr, "LCDMI report ends", result);
    expect(config.primChanId >= 0 && config.primChanId <= LCDMI_CHANNELS, "primary channel in 0 to 3", result);
    for (const LcdmiChannel& c : config.channel) {
        expect(c.filterCutoff >= 0 && c.filterCutoff <= 7 && c.resolution >= 0 && c.resolution <= 3,
               "channel settings in range", result);
        // Each label must hold a NUL within its array, so that rendering can treat it as a C
        // string.
        expect(std::memchr(c.label, '\0', sizeof c.label) != nullptr, "label ends", result);
    }
    char text[1024];
    // Rendering runs on whatever was read, even after a failed read, and its output is not
    // checked.
    lcdmi_format_config(&config, text, sizeof text);
    return 0;
}
