// The text mapinfo prints about a data set: the kind and format of the
// file, the block dimensions, every named header field with its value, and
// the statistics of the phase values.
#pragma once

#include <cstdio>

#include "convert/mapinfo/data_set.h"

namespace mapinfo {

// For people: the header fields in the ASCII file's line order, each with
// its meaning. Raw: the ident and the record in binary header order, one
// name and value a line (for scripts).
enum class ReportForm { People, Raw };

void print_report(FILE* out, const char* path, const DataSet& set, ReportForm form = ReportForm::People);

}  // namespace mapinfo
