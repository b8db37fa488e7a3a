// The encoded-zoom calibration file reader.
#include <string>
#include <vector>

#include "can/enc_zoom_cal.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    std::vector<ZoomCalPoint> table;
    std::string report;
    // The report is passed by address so the reader can explain itself; the check below requires
    // it to be non-empty whenever the result is not NO_ERROR.
    const int32_t result = vega_enc_zoom_read_cal_file(input_file(data, size), table, &report);
    // Unlike most targets, any library code is accepted here rather than a fixed list of failures.
    expect(known_result(result), "encoded-zoom reader result is a library code", result);
    if (result == NO_ERROR) {
        expect(table.size() >= kEncZoomMinPairs && table.size() <= kEncZoomMaxPairs, "pair count within limits",
               static_cast<int32_t>(table.size()));
    } else {
        expect(!report.empty(), "a failure is explained", result);
    }
    return 0;
}
