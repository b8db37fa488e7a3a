// The header lines of the ASCII data file (lines 1 to 13, and 14 in
// format 2), shared by the reader and the streaming converter.
#pragma once

#include <cstdint>

#include "datafile/matrix.h"
#include "datafile/record.h"
#include "datafile/text_source.h"

namespace kelm::datafile {

// Where the header's values go; an absent matrix's line is read but not
// parsed.
struct AsciiTarget {
    datafile_ident& ident;
    datafile_record& record;
    intens_matrix* intens;
    phase_matrix* phase;
};

// Reads the header from the start of `source`. Returns an error code;
// `line_number` is the line that failed, or the last header line (13 or 14)
// on success.
int32_t read_ascii_header(TextSource& source, AsciiTarget target, int& line_number);

// The number of values a block carries: its element count when that is
// positive, else none. Counts beyond 32 bits cannot be held
// (ERR_NO_MEM when `count` is set to such a value).
int32_t block_value_count(int64_t element_count, uint64_t& count);

}  // namespace kelm::datafile
