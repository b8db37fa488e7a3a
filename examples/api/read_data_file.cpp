// read_data_file: the smallest application of the library. Reads a data
// file of either kind and prints its identification text and phase size.
//
//   read_data_file file
#include <cstdio>

#include "kelm/datafile/read_any.h"
#include "kelm/errors/err_name.h"

int main(int argc, char** argv) {
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    const int32_t err = datafile_read(argc > 1 ? argv[1] : "", &ident, &record, &intens, &phase);
    if (err != NO_ERROR) {
        std::fprintf(stderr, "cannot read the file: %s\n", err_name(err));
        return 1;
    }
    std::printf("%s: phase %d x %d\n", ident.l2_5, phase.width, phase.height);
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);
}
