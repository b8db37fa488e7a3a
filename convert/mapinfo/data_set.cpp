/*
 * Identifies the file's kind and format, then reads it into the set's fields; the destructor frees
 * both matrices.
 */
#include "convert/mapinfo/data_set.h"

#include "datafile/read_any.h"
#include "errors/err_codes.h"

namespace mapinfo {

DataSet::~DataSet() {
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);
}

int32_t read_data_set(const char* path, DataSet& set) {
    datafile_kind kind = DATAFILE_KIND_NONE;
    int32_t format = 0;
    if (const int32_t err = datafile_identify(path, &kind, &format); err != NO_ERROR) return err;
    // Any kind other than binary is recorded as Ascii; a failed identification returns early and
    // leaves the Binary default.
    set.kind = kind == DATAFILE_KIND_BINARY ? FileKind::Binary : FileKind::Ascii;
    set.format = format;
    return datafile_read(path, &set.ident, &set.record, &set.intens, &set.phase);
}

}  // namespace mapinfo
