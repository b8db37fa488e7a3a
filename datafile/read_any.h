// Reading a data file of either kind: the file's first bytes tell an ASCII
// data file from a binary one, and the reader of that kind fills the record.
#pragma once

#include <cstdint>

#include "kelm/datafile/matrix.h"
#include "kelm/datafile/record.h"

// The kinds of data file.
enum datafile_kind : int32_t {
    DATAFILE_KIND_NONE = 0,    // neither: not a data file
    DATAFILE_KIND_ASCII = 1,   // starts with "Kelm ASCII Data File - Format "
    DATAFILE_KIND_BINARY = 2,  // starts with one of the three magic numbers
};

// Tells the kind of the file at `path` (library path convention) and its
// format (binary header format 1-3, ASCII format 1-2; 0 when the format
// line names another) from its first bytes, reading nothing more. `format`
// may be absent. Results: NO_ERROR (a data file of either kind),
// ERR_NOT_A_DATA_FILE (readable, but neither kind: `*kind` is
// DATAFILE_KIND_NONE), ERR_CANT_OPEN_FILE (missing, unreadable, or not a
// regular file), ERR_INVALID_PARAM (`kind` absent).
int32_t datafile_identify(const char* path, datafile_kind* kind, int32_t* format);

// Reads the data file at `path`, ASCII or binary, into the four parts of a
// data set with datafile_read_ascii or datafile_read_binary, chosen by
// datafile_identify. Same rules and results as those readers: `ident` and
// `record` are required (ERR_INVALID_PARAM), are cleared first, an absent
// matrix is not filled, and on failure both given matrices are freed. A file
// of neither kind gives ERR_NOT_A_DATA_FILE after the message
// "datafile_read: <path>: neither an ASCII nor a binary data file\n"; a file
// that cannot be opened gives ERR_CANT_OPEN_FILE.
int32_t datafile_read(const char* path, datafile_ident* ident, datafile_record* record, intens_matrix* intens,
                      phase_matrix* phase);
