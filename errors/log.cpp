#include "errors/log.h"

#include <cstdio>
#include <optional>
#include <string>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/file.h"
#include "platform/file_owner.h"

namespace {

int32_t access_error(const char* path) {
    gl_msg_print("u_log_to_file: error accessing file '%s'\n", path);
    return ERR_FILE_IO;
}

// Closes the temporary file after a failed write and removes it.
int32_t temp_write_error(plat::FileOwner& temp, const std::string& name) {
    gl_msg_print("u_log_to_file: error writing file '%s'\n", name.c_str());
    temp.reset();
    plat::remove_file(name.c_str());
    return ERR_FILE_IO;
}

// Skips lines of at most 511 bytes (a longer one counts as several) until
// `bytes` are behind; false when the file ends first.
bool skip_lines(FILE* stream, uint64_t bytes) {
    char line[512];
    for (;;) {
        const long at = std::ftell(stream);
        if (at < 0) return false;
        if (static_cast<uint64_t>(at) >= bytes) return true;
        if (std::fgets(line, sizeof line, stream) == nullptr) return false;
    }
}

enum class Copy { done, read_failed, write_failed };

// Copies the rest of `from` to `to` byte for byte.
Copy copy_rest(FILE* from, FILE* to) {
    char block[8192];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, from)) > 0) {
        if (std::fwrite(block, 1, n, to) != n) return Copy::write_failed;
    }
    return std::ferror(from) == 0 ? Copy::done : Copy::read_failed;
}

}  // namespace

int32_t u_log_to_file(const char* path, const char* text, int64_t max_size, int64_t keep_size) {
    plat::FileOwner log(plat::open_file(path, "a+"));
    if (!log) {
        // Only a missing log is created anew: one that exists but cannot be
        // opened is reported and left alone.
        if (plat::file_status(path)) return access_error(path);
        log.reset(plat::open_file(path, "w"));
        if (!log) return access_error(path);
    }

    plat::FileOwner temp;
    std::string temp_name;
    if (max_size > 0) {
        const std::optional<plat::FileStatus> status = plat::file_status(path);
        if (!status) return access_error(path);
        const uint64_t size = status->size;
        if (static_cast<int64_t>(size) >= max_size && keep_size > 0 && static_cast<int64_t>(size) > keep_size) {
            // The cut counts bytes as they are on disk, NUL bytes included
            // (a log cut short by a crash is often zero-filled), so the
            // lines are read untranslated and counted by the stream's
            // position: a line has a CR only when the file has one.
            log.reset();
            const plat::FileOwner raw(plat::open_file(path, "rb"));
            if (!raw) return access_error(path);
            if (!skip_lines(raw.get(), size - static_cast<uint64_t>(keep_size))) return access_error(path);
            const auto name = plat::temp_file_name("_log");
            if (!name) {
                gl_msg_print("u_log_to_file: cannot obtain temp file name\n");
                return ERR_CANT_CREATE_FILE;
            }
            temp_name = *name;
            temp.reset(plat::open_file(temp_name.c_str(), "wb"));
            if (!temp) {
                gl_msg_print("u_log_to_file: cannot create temp file '%s'\n", temp_name.c_str());
                plat::remove_file(temp_name.c_str());
                return ERR_CANT_CREATE_FILE;
            }
            const Copy copied = copy_rest(raw.get(), temp.get());
            if (copied == Copy::write_failed) return temp_write_error(temp, temp_name);
            if (copied == Copy::read_failed) {
                temp.reset();
                plat::remove_file(temp_name.c_str());
                return access_error(path);
            }
            // The kept lines are copied as they were; the new text is
            // written as text.
            if (temp.close() != 0) return temp_write_error(temp, temp_name);
            temp.reset(plat::open_file(temp_name.c_str(), "a"));
            if (!temp) return temp_write_error(temp, temp_name);
        }
    }

    FILE* out = temp ? temp.get() : log.get();
    const bool written = !(max_size >= 0 && text != nullptr) || std::fputs(text, out) != EOF;
    if (!temp) {
        // A text that did not reach the file is a failure, at the write or
        // when the close flushes it.
        const bool closed = log.close() == 0;
        return written && closed ? NO_ERROR : access_error(path);
    }

    if (temp.close() != 0 || !written) return temp_write_error(temp, temp_name);
    // The copy u_copy_file makes, done here on the platform layer because
    // errors/ sits beneath util/; its message is the same.
    if (const int err = plat::copy_file(temp_name.c_str(), path); err != 0) {
        gl_msg_print("u_copy_file failed: win_err = %d\n", err);
        gl_msg_print("u_log_to_file: cannot copy temp file '%s' to '%s'\n", temp_name.c_str(), path);
        return ERR_CANT_WRITE_FILE;
    }
    plat::remove_file(temp_name.c_str());
    return NO_ERROR;
}
