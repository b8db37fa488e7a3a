#include "util/write_replacing.h"

#include "errors/err_codes.h"
#include "platform/c_numbers.h"

namespace kelm {

int32_t write_replacing(const char* path, plat::FileReplacement::Mode mode, int32_t create_error,
                        const std::function<int32_t(FILE*)>& write) {
    const plat::ScopedCNumbers c_numbers;  // a host's locale never reaches the file
    plat::FileReplacement out;
    if (path == nullptr || out.open(path, mode) != 0) return create_error;
    if (const int32_t err = write(out.stream()); err != NO_ERROR) return err;  // discarded with `out`
    // The commit reports a write that failed earlier and a failed flush.
    return out.commit() == 0 ? NO_ERROR : ERR_CANT_WRITE_FILE;
}

}  // namespace kelm
