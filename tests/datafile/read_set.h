// A data set read back by one of the data file readers, releasing its arrays.
#pragma once

#include <cstdint>
#include <string>

#include "datafile/matrix.h"
#include "datafile/record.h"

template <int32_t (*Reader)(const char*, datafile_ident*, datafile_record*, intens_matrix*, phase_matrix*)>
struct ReadSetWith {
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    ReadSetWith() = default;
    ~ReadSetWith() {
        intens_matrix_free(&intens);
        phase_matrix_free(&phase);
    }
    ReadSetWith(const ReadSetWith&) = delete;
    ReadSetWith& operator=(const ReadSetWith&) = delete;
    int32_t read(const std::string& path) { return Reader(path.c_str(), &ident, &record, &intens, &phase); }
};
