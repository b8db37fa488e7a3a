// The ramp configuration file reader.
#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "ramps/ramp_cfg.h"
#include "util/memhooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    rr_ramp_cfg_t* entries = nullptr;
    int32_t count = -1;
    const int32_t result = rr_read_ramp_cfg_file(input_file(data, size), &entries, &count);
    expect(known_result(result), "ramp configuration reader result is a library code", result);
    if (result == NO_ERROR) {
        // Each entry takes at least a line of the file.
        expect(count >= 0 && static_cast<size_t>(count) <= size, "entry count within the file", count);
    }
    if (entries != nullptr) gl_mem_free(entries);
    return 0;
}
