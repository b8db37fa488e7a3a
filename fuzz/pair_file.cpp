// The coordinate-pair file reader.
#include "datafile/pair_file.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    // Zero-initialised so the holder starts with no data and no count, which is the state a failed
    // read must return it to.
    vec_pair_f pairs{};
    const int32_t result = u_read_pair_file(input_file(data, size), &pairs);
    // Besides success, only a failed read or a failed allocation may be reported.
    expect(result_in(result, {ERR_CANT_READ_FILE, ERR_NO_MEM}), "pair reader result", result);
    if (result != NO_ERROR) expect(pairs.data == nullptr && pairs.count == 0, "holder freed on failure", result);
    // Every pair takes at least three characters ("0 0").
    expect(size_t{pairs.count} * 3 <= size + 1, "pair count within the file", result);
    // Freed on every path, after success or failure alike.
    vec_pair_f_free(&pairs);
    return 0;
}
