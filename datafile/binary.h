// The binary data file: a big-endian header of 834 or 4096 bytes, then the
// intensity and phase values as big-endian numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kelm/datafile/matrix.h"
#include "kelm/datafile/record.h"

// Magic number of header format 1 (the three formats have one each).
inline constexpr uint32_t DATAFILE_MAGIC_FORMAT1 = 0x881B036F;
// Magic number of header format 2.
inline constexpr uint32_t DATAFILE_MAGIC_FORMAT2 = 0x881B0370;
// Magic number of header format 3.
inline constexpr uint32_t DATAFILE_MAGIC_FORMAT3 = 0x881B0371;

// Creates (or truncates) the binary file at `path` (library path
// convention) and writes the data set into it. ERR_CANT_CREATE_FILE when it
// cannot be created; otherwise the result of datafile_write_binary_stream
// (the file stays whatever the result).
int32_t datafile_write_binary(const char* path, const datafile_ident* ident, const datafile_record* record,
                              const intens_matrix* intens, const phase_matrix* phase);

// Writes one data set at the end of an open binary stream. `ident` and
// `record` may be absent (zeros; header format 1). A matrix takes part only
// when it is given and holds its array. The caller's arrays are never
// modified. Errors: ERR_INVALID_PARAM (no block takes part, or a block's
// dimensions exceed its stated size; nothing written), ERR_CANT_WRITE_FILE,
// ERR_NO_MEM.
int32_t datafile_write_binary_stream(FILE* stream, const datafile_ident* ident, const datafile_record* record,
                                     const intens_matrix* intens, const phase_matrix* phase);

// Reads the binary data file at `path` (library path convention, header
// format 1, 2 or 3) into the four parts of a data set: the set
// datafile_write_binary wrote. `ident` and `record` are required and are
// cleared first; an absent matrix is not filled and its block is skipped. A
// block with no elements leaves its matrix with the header's dimensions and
// no array. The file is checked before anything is allocated: magic number,
// header format and header size against each other, dimensions against the
// byte counts, and the byte counts against the file's length. On failure a
// message naming the offset or field is printed, both given matrices are
// freed, and the result is ERR_CANT_OPEN_FILE, ERR_NOT_A_DATA_FILE (unknown
// magic number), ERR_PREMATURE_EOF (the file ends within the header or a
// block), ERR_CORRUPT_DATA_FILE (inconsistent header, a text without its
// NUL, bytes after the blocks), ERR_NO_MEM or ERR_CANT_READ_FILE.
int32_t datafile_read_binary(const char* path, datafile_ident* ident, datafile_record* record, intens_matrix* intens,
                             phase_matrix* phase);

namespace kelm::datafile {

// The header format (1, 2 or 3) the writer chooses for a record.
int binary_header_format(const datafile_record* record);

// Assembles the big-endian header of a data set in `header` and returns its
// size (834 or 4096). A block takes part when its matrix is given (its
// descriptor and byte count); `ident` and `record` may be absent.
size_t build_binary_header(std::array<uint8_t, DATAFILE_LONG_HEADER_SIZE>& header, const datafile_ident* ident,
                           const datafile_record* record, const intens_matrix* intens, const phase_matrix* phase);

}  // namespace kelm::datafile
