// Looks up an error name and prints it through the library's printer. The
// data-file header pulls in C++20 concepts: it builds only because the
// package asks for C++20 itself.
#include <cstring>

#include "datafile/phase_stats.h"
#include "errors/err_name.h"
#include "errors/msg.h"

int main() {
    gl_msg_print = msg_to_stdout;
    gl_msg_print("error name lookup (expected ERR_CANT_OPEN_FILE): %s\n", err_name(ERR_CANT_OPEN_FILE));
    return std::strcmp(err_name(ERR_CANT_OPEN_FILE), "ERR_CANT_OPEN_FILE") == 0 ? 0 : 1;
}
