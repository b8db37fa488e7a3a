#include "util/write_replacing.h"

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/c_numbers.h"
#include "platform/syserr.h"

namespace kelm {

namespace {

// The error code alone does not say why: a missing folder, a full disk and
// a read-only file all give the same one.
void report(const char* what, const char* path, int number) {
    char text[MSG_SYSTEM_ERROR_TEXT_SIZE];
    gl_msg_print("%s \"%s\": %s\n", what, path, msg_system_error_text(number, text));
}

}  // namespace

int32_t write_replacing(const char* path, plat::FileReplacement::Mode mode, int32_t create_error,
                        const std::function<int32_t(FILE*)>& write) {
    const plat::ScopedCNumbers c_numbers;  // a host's locale never reaches the file
    plat::FileReplacement out;
    if (path == nullptr) return create_error;
    if (const int opened = out.open(path, mode); opened != 0) {
        report("Cannot create", path, opened);
        return create_error;
    }
    if (const int32_t err = write(out.stream()); err != NO_ERROR) {  // discarded with `out`
        if (const int number = plat::last_error(); err == ERR_CANT_WRITE_FILE && number != 0)
            report("Cannot write", path, number);
        return err;
    }
    // The commit reports a write that failed earlier and a failed flush.
    if (const int committed = out.commit(); committed != 0) {
        report("Cannot write", path, committed);
        return ERR_CANT_WRITE_FILE;
    }
    return NO_ERROR;
}

}  // namespace kelm
