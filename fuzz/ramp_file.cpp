// The ramp data file reader, with the points and for the header alone.
#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "ramps/ramp_header.h"
#include "util/memhooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const char* path = input_file(data, size);
    rr_ramp_hdr_t header{};
    uint16_t* points = nullptr;
    const int32_t result = rr_read_ramp_file(path, &header, &points);
    expect(known_result(result), "ramp reader result is a library code", result);
    if (result != NO_ERROR) expect(points == nullptr, "no points on failure", result);
    if (points != nullptr) {
        expect(size_t(header.nPoints) * sizeof *points <= size, "no more points than the file holds", result);
        gl_mem_free(points);
    }
    // Without the points only the header is read: a file whose points read
    // has a header that reads too.
    rr_ramp_hdr_t alone{};
    const int32_t header_result = rr_read_ramp_file(path, &alone, nullptr);
    expect(known_result(header_result), "ramp reader result is a library code", header_result);
    if (result == NO_ERROR) expect(header_result == NO_ERROR, "the header of a readable file reads", header_result);
    return 0;
}
