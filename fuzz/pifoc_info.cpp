// The PIFOC information file reader.
#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "ramps/set/pifoc_info_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    // A fixed current time keeps the results independent of the clock; an accepted update time may
    // not lie after it.
    constexpr int64_t kNow = 1'300'000'000;
    // All three fields start at -5, so a failed read that stored anything would show a changed
    // value.
    kelm::PifocFileValues values{-5, -5, -5};
    const int32_t result = kelm::pifoc_read_info_file(input_file(data, size), kNow, &values);
    expect(known_result(result), "information file reader result is a library code", result);
    if (result == NO_ERROR) {
        // On success the times must be ordered as 1 <= effTime <= updateTime <= kNow.
        expect(values.effTime >= 1 && values.updateTime >= values.effTime && values.updateTime <= kNow,
               "accepted times are reasonable");
        expect(values.leakage <= 0, "accepted leakage is not positive", values.leakage);
    } else {
        expect(values.effTime == -5 && values.leakage == -5, "nothing stored on failure", result);
    }
    return 0;
}
