/*
 * Locates files by name for the library. u_find_file and u_find_narrow_file first drop the
 * thread's previous result and normalise separators. They then hand the name to find_file, which
 * builds up to two candidates and checks each with u_file_exists. The first hit is kept in a
 * per-thread slot whose memory comes from the allocator hooks, so the returned pointer lasts only
 * until the same thread searches again or ends.
 */
#include "util/files.h"

#include <cctype>
#include <cstring>
#include <string>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/file.h"
#include "platform/path.h"
#include "util/dirs.h"
#include "util/memhooks.h"

namespace {

// The path u_find_file found last, one per thread; freed by the thread's
// next search or when the thread ends.
struct FoundPath {
    char* text = nullptr;
    ~FoundPath() { release(); }
    void release() {
        if (text != nullptr) gl_mem_free(text);
        text = nullptr;
    }
};
// thread_local keeps each thread's result apart; the destructor frees the last one when the thread
// ends.
thread_local FoundPath g_found;

void release_found() { g_found.release(); }

// Copies a candidate path into memory from the allocator hooks.
char* hook_copy(const std::string& text) {
    auto* copy = static_cast<char*>(gl_mem_alloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

bool is_anchored(const std::string& name) {
    if (name.starts_with('/') || name.starts_with("./")) return true;
    // A drive letter and colon, as in "C:x", counts as anchored even without a separator after it.
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

}  // namespace

bool u_file_exists(const char* path) { return plat::is_regular_file(path); }

int32_t u_copy_file(const char* source, const char* destination) {
    if (const int err = plat::copy_file(source, destination); err != 0) {
        gl_msg_print("u_copy_file failed: win_err = %d\n", err);
        return ERR_CANT_WRITE_FILE;
    }
    return NO_ERROR;
}

namespace {

// The search of u_find_file for a name already in narrow (UTF-8) form.
int32_t find_file(const std::string& wanted, const char** result) {
    std::string candidates[2];
    int count = 0;
    if (is_anchored(wanted)) {
        candidates[count++] = wanted;
    } else {
        candidates[count++] = "./" + wanted;
        // The second candidate is built only when the first misses, so a name found in the current
        // directory never computes u_config_dir.
        candidates[count++] = "";  // the configuration directory, when needed
    }
    for (int i = 0; i < count; ++i) {
        if (i == 1) {
            const char* config = u_config_dir();
            if (config == nullptr) return ERR_CANT_OPEN_FILE;
            candidates[1] = std::string(config) + "/" + wanted;
        }
        char* path = hook_copy(candidates[i]);
        if (path == nullptr) return ERR_NO_MEM;
        if (u_file_exists(path)) {
            // Ownership passes to g_found, and release_found frees it at the thread's next search.
            g_found.text = path;
            if (result != nullptr) *result = g_found.text;
            return NO_ERROR;
        }
        // A candidate that misses is freed at once, so at most one copy is held at a time.
        gl_mem_free(path);
    }
    return ERR_CANT_READ_FILE;
}

}  // namespace

int32_t u_find_file(const char* name, const char** result) {
    release_found();
    if (result != nullptr) *result = nullptr;
    // An absent or empty name is not an error: it returns NO_ERROR with a null result.
    if (name == nullptr || name[0] == '\0') return NO_ERROR;
    return find_file(plat::to_posix_separators(plat::native_path(name)), result);
}

int32_t u_find_narrow_file(std::string_view name, const char** result) {
    release_found();
    if (result != nullptr) *result = nullptr;
    if (name.empty()) return NO_ERROR;
    return find_file(plat::to_posix_separators(name), result);
}
