// How the writing of a conversion went: the first failure's error code and
// the system's error number behind it, so that a program can give the
// system's reason ("No space left on device") beside the code.
#pragma once

#include <cstdint>

#include "errors/err_codes.h"

namespace kelm::datafile {

struct WriteStatus {
    int32_t error = NO_ERROR;  // the first failure's error code
    int reason = 0;            // the system's error number behind it; 0: none given

    bool failed() const { return error != NO_ERROR; }
    // Records a failure unless one is recorded already: the first one is
    // the reason, later ones follow from it.
    void fail(int32_t code, int system_reason) {
        if (failed()) return;
        error = code;
        reason = system_reason;
    }
};

}  // namespace kelm::datafile
