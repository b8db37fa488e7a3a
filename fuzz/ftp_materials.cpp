// The FTP materials file reader.
#include "calibration/cal_subrecords.h"
#include "calibration/ftp_materials.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "util/memhooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    // Zero-initialised, so the list starts null with count and capacity 0; a failed read must
    // leave that list in place.
    FtpMaterials materials{};
    const int32_t result = ftp_read_materials_file(input_file(data, size), &materials);
    expect(result_in(result, {ERR_FTP_CORRUPT_MATLS_FILE, ERR_NO_MEM}), "materials reader result", result);
    expect(materials.listCount >= 0 && materials.listCount <= materials.listCapacity, "list count within capacity",
           materials.listCount);
    if (result != NO_ERROR) expect(materials.list == nullptr, "old (empty) list kept on failure", result);
    // This bounds the count by the input size: no more materials may be kept than the file has
    // bytes.
    expect(static_cast<size_t>(materials.listCount) <= size, "material count within the file", result);
    // Only a list the reader actually allocated is released, through the library's gl_mem_free.
    if (materials.list != nullptr) gl_mem_free(materials.list);
    return 0;
}
