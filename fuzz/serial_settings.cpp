// The serial settings string "baud,bits,parity,stop".
#include <string_view>

#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "seriallink/sio_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    // The view keeps the exact size, so embedded zero bytes stay part of the text.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Called only to exercise it on any text; its result is not checked.
    sio_is_open_mode(text);
    // Every field except the boolean starts at -1 so the failure branch can tell whether the
    // parser wrote into them.
    sio_settings_t settings{-1, -1, -1, false, -1.0f};
    const int32_t result = sio_parse_settings(text, &settings);
    expect(result_in(result, {ERR_INVALID_PARAM, ERR_PARAM_OUT_OF_RANGE}), "settings parser result", result);
    if (result == NO_ERROR) {
        expect(settings.baud > 0 && settings.bits > 0, "baud rate and data bits accepted", settings.baud);
        expect(settings.parity >= 0 && settings.parity <= 2, "parity 0 to 2", settings.parity);
        // The exact float comparisons hold because 1, 1.5 and 2 are exactly representable.
        expect(settings.stop_bits == 1.0f || settings.stop_bits == 1.5f || settings.stop_bits == 2.0f,
               "stop bits 1, 1.5 or 2");
    } else {
        expect(settings.baud == -1 && settings.bits == -1 && settings.parity == -1 && settings.stop_bits == -1.0f,
               "settings untouched on failure", result);
    }
    return 0;
}
