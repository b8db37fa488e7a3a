// The light instrument is not built yet: both operations say so and fail,
// never reporting a light they did not set.
#include "board5/kochab_llc.h"

#include "errors/err_codes.h"
#include "errors/msg.h"

int32_t kochabInitLLC(SystemInfo* /*info*/) {
    gl_msg_print("kochabInitLLC: light instrument not available\n");
    return ERR_LLC_INSTR_COMM;
}

int32_t kochabSetLLC(SystemInfo* /*info*/, int32_t /*level*/) {
    gl_msg_print("kochabSetLLC: light instrument not available\n");
    return ERR_LLC_INSTR_COMM;
}
