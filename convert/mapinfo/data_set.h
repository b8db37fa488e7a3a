// One data set read from a binary or an ASCII data file, told apart by the
// file's first bytes.
#pragma once

#include <cstdint>

#include "datafile/matrix.h"
#include "datafile/record.h"

namespace mapinfo {

enum class FileKind { Binary, Ascii };

// Owns the arrays of its matrices.
struct DataSet {
    FileKind kind = FileKind::Binary;
    int format = 0;  // binary header format 1-3, or ASCII format 1-2
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};

    DataSet() = default;
    ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;
};

// Reads the file at `path` with the reader of its kind. ERR_CANT_OPEN_FILE,
// ERR_NOT_A_DATA_FILE (neither kind), or the reader's error.
int32_t read_data_set(const char* path, DataSet& set);

}  // namespace mapinfo
