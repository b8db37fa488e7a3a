#include "errors/err_name.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "errors/msg.h"

namespace {

struct ErrEntry {
    int32_t code;
    const char* name;
};

// Each code with its name; a code looked up by position must sit there.
constexpr ErrEntry kNames[] = {
    {NO_ERROR, "NO_ERROR"},
#define KELM_ERROR(name, code) {code, #name},
#include "errors/err_list.inc"
#undef KELM_ERROR
};

constexpr bool every_code_at_its_position() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
        if (kNames[i].code != static_cast<int32_t>(i)) return false;
    }
    return true;
}
static_assert(std::size(kNames) == ERR_LAST_CODE + 1);
static_assert(every_code_at_its_position(), "err_list.inc skips or repeats a code, or lists one out of order");

// Long enough for the longest name and for "invalid error number " with any
// 32-bit value. One per thread: the next call on the same thread overwrites it.
thread_local char g_result[64];

}  // namespace

const char* err_name(int32_t code) {
    if (code >= 0 && code <= ERR_LAST_CODE)
        std::snprintf(g_result, sizeof g_result, "%s", kNames[code].name);
    else
        std::snprintf(g_result, sizeof g_result, "invalid error number %d", code);
    return g_result;
}

const char* err_name_can(int32_t code) { return err_name(code); }

void err_print(int32_t code) {
    if (code != NO_ERROR) gl_msg_print("%s\n", err_name(code));
}

void err_print_exit(int32_t code) {
    if (code == NO_ERROR) return;
    err_print(code);
    std::exit(1);
}
