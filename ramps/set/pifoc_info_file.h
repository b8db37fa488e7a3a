// The PIFOC information file's reader and writer, by path: the fuzz
// target reads through the same reader as qv_load_pifoc_info.
#pragma once

#include <cstdint>

namespace kelm {

// The three values of the data line.
struct PifocFileValues {
    int64_t effTime = 0;
    int64_t updateTime = 0;
    int32_t leakage = 0;
};

// Reads the data line of the file at `path` and checks it against `now`,
// reporting as qv_load_pifoc_info does. `out` is set only on success.
int32_t pifoc_read_info_file(const char* path, int64_t now, PifocFileValues* out);

// Replaces the file at `path` with the data line of `values`.
int32_t pifoc_write_info_file(const char* path, const PifocFileValues& values);

}  // namespace kelm
