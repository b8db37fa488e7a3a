// Shared by the data file targets: reads the input as a whole data set
// (both matrices asked for) and checks the data file readers' promises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "datafile/matrix.h"
#include "datafile/record.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"

namespace kelm::fuzz {

using DataSetReader = int32_t (*)(const char*, datafile_ident*, datafile_record*, intens_matrix*, phase_matrix*);

// `min_intens_bytes` and `min_phase_bytes`: the fewest input bytes a value
// of each matrix can take, so that no more is allocated than the input holds.
// Returns the reader's result.
inline int32_t read_data_set(DataSetReader reader, const uint8_t* data, size_t size,
                             std::initializer_list<int32_t> allowed, size_t min_intens_bytes, size_t min_phase_bytes) {
    quiet();
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    const int32_t result = reader(input_file(data, size), &ident, &record, &intens, &phase);
    expect(result_in(result, allowed), "data file reader result", result);
    if (result != NO_ERROR) {
        expect(intens.matrix == nullptr && phase.matrix == nullptr, "matrices freed on failure", result);
    }
    expect(size_t{intens.size} * min_intens_bytes + size_t{phase.size} * min_phase_bytes <= size,
           "no more values allocated than the file holds", result);
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);
    return result;
}

}  // namespace kelm::fuzz
