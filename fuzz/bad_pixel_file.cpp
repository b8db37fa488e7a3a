// The camera bad-pixel file reader.
#include "calibration/bad_pixel_file.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"

// Only the bad-pixel reader's two failure codes may come back, together with NO_ERROR, which
// result_in always accepts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    // Static storage keeps this array out of the stack frame; each section's list is freed before
    // the run ends.
    static BadPixelSection sections[kBadPixelMaxSections];
    // This starts at -1 so that a loader which never sets the count fails the range check below.
    int32_t count = -1;
    char message[256];
    const int32_t result = bad_pixel_file_load(input_file(data, size), sections, kBadPixelMaxSections, &count,
                                               message, sizeof message);
    expect(result_in(result, {ERR_CB_FILE_INVALID, ERR_NO_MEM}), "bad-pixel reader result", result);
    expect(count >= 0 && count <= kBadPixelMaxSections, "section count within capacity", count);
    if (result != NO_ERROR) expect(count == 0, "nothing kept on failure", count);
    size_t pixels = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The pixels are summed before each section's list is released, so the total covers every
        // section the loader kept.
        pixels += sections[i].pixels.count;
        BadPixelList_free(&sections[i].pixels);
    }
    // Every pixel takes at least a line ("0 0").
    expect(pixels <= size, "pixel count within the file", result);
    return 0;
}
