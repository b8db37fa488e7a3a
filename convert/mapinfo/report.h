// The text mapinfo prints about a data set: the kind and format of the
// file, the block dimensions, every named header field with its value, and
// the statistics of the phase values.
#pragma once

#include <cstdio>

#include "convert/mapinfo/data_set.h"

namespace mapinfo {

void print_report(FILE* out, const char* path, const DataSet& set);

}  // namespace mapinfo
