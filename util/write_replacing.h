// Writing a whole file so that a failure never leaves a part of it in place
// of the old one: the contents go to a temporary file beside the target
// (plat::FileReplacement), which replaces it only once written, flushed and
// synced. Numbers are formatted in the "C" locale while `write` runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "platform/replace_file.h"

namespace kelm {

// Writes the file at `path` through `write(stream)`. Returns
// `create_error` when the temporary file cannot be made, the writer's own
// error (the temporary file is then removed), ERR_CANT_WRITE_FILE when a
// write failed or the file could not be put in place, else NO_ERROR. A file
// that cannot be created or written is reported with the system's reason:
// "Cannot create \"<path>\": <text>" or "Cannot write \"<path>\": <text>".
int32_t write_replacing(const char* path, plat::FileReplacement::Mode mode, int32_t create_error,
                        const std::function<int32_t(FILE*)>& write);

}  // namespace kelm
