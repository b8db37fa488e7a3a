// The mapinfo program: prints what a binary or ASCII data file holds, and
// on request writes it as an ASCII data file or as a PNG picture. The report
// goes to `out`; messages go through the message printer (standard error by
// default).
#pragma once

#include <cstdio>

enum mapinfo_exit_code {
    MAPINFO_OK = 0,
    MAPINFO_BAD_COMMAND_LINE = 1,
    MAPINFO_NO_INPUT = 2,
    MAPINFO_OUTPUT_EXISTS = 3,
    MAPINFO_READ_FAILED = 4,
    MAPINFO_WRITE_FAILED = 5,
    MAPINFO_NOTHING_TO_DRAW = 6,
};

// Runs `mapinfo [options] file` (argv[0] is the program name) and returns
// the exit code. Outputs are written under a temporary name beside them and
// renamed into place only when complete.
int mapinfo_run(int argc, const char* const* argv, FILE* out);
