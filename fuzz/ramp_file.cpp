// The ramp data file reader.
#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "ramps/ramp_header.h"
#include "util/memhooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    rr_ramp_hdr_t header{};
    uint16_t* points = nullptr;
    const int32_t result = rr_read_ramp_file(input_file(data, size), &header, &points);
    expect(known_result(result), "ramp reader result is a library code", result);
    if (result != NO_ERROR) expect(points == nullptr, "no points on failure", result);
    if (points != nullptr) gl_mem_free(points);
    return 0;
}
