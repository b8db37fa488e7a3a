// Looks up an error name and prints it through the library's printer. The
// data-file header pulls in C++20 concepts: it builds only because the
// package asks for C++20 itself.
#include <cstring>

#include "kelm/datafile/phase_stats.h"
#include "kelm/errors/err_name.h"
#include "kelm/errors/msg.h"

int main() {
    gl_msg_print = msg_to_stdout;
    // Labelled so that the error name in the CI log reads as the lookup it is.
    gl_msg_print("consumer: name lookup of error code %d gives %s, as expected (no failure)\n", ERR_CANT_OPEN_FILE,
                 err_name(ERR_CANT_OPEN_FILE));
    return std::strcmp(err_name(ERR_CANT_OPEN_FILE), "ERR_CANT_OPEN_FILE") == 0 ? 0 : 1;
}
