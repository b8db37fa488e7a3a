// datafile_summary: reads a data file, ASCII or binary, and prints its
// header and the statistics of its phase values.
//
//   datafile_summary file
//
// Shows the data-file calls an application makes: datafile_read (which
// tells the two kinds apart by the first bytes) fills the four parts of a
// data set (the two matrices' arrays come from the
// allocator hooks), matrix_stats summarises the valid phase points, and the
// matrix free functions give the arrays back.
#include <cstdio>

#include "kelm/datafile/read_any.h"
#include "kelm/datafile/phase_stats.h"
#include "kelm/errors/err_name.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: datafile_summary file\n");
        return 1;
    }
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    // The reader prints what is wrong itself and frees both matrices.
    if (const int32_t err = datafile_read(argv[1], &ident, &record, &intens, &phase); err != 0) {
        std::fprintf(stderr, "datafile_summary: cannot read %s: %s\n", argv[1], err_name(err));
        return 2;
    }

    // Header fields are named after their place in the ASCII file (lN_M:
    // line N, value M; docs/datafile.md lists them). Texts are NUL-terminated
    // within their fields, trimmed by the reader.
    std::printf("file:        %s\n", argv[1]);
    std::printf("l2_5:        \"%s\" (l2_1..l2_4: %d %d %d %d)\n", ident.l2_5, ident.l2_1, ident.l2_2, ident.l2_3,
                ident.l2_4);
    std::printf("l5_1:        \"%s\"\n", record.l5_1);
    std::printf("l6_1:        \"%s\"\n", record.l6_1);
    std::printf("l7_1:        \"%s\"\n", record.l7_1);
    std::printf("l14_1:       \"%s\" (empty in format 1)\n", record.l14_1);
    std::printf("intensity:   %d frames of %d x %d\n", intens.n_buckets, intens.width, intens.height);
    std::printf("phase:       %d x %d at (%d, %d)\n", phase.width, phase.height, phase.x, phase.y);

    int status = 0;
    if (phase.matrix == nullptr) {
        std::printf("statistics:  no phase values\n");
    } else {
        matrix_stats_t stats{};
        if (const int32_t err = matrix_stats(&phase, nullptr, &stats); err != 0) {
            std::fprintf(stderr, "datafile_summary: no statistics: %s\n", err_name(err));
            status = 3;
        } else {
            std::printf("valid points: %d of %d\n", stats.npoints, phase.width * phase.height);
            std::printf("peak:        %d at (%d, %d)\n", stats.peak, stats.peak_x, stats.peak_y);
            std::printf("valley:      %d at (%d, %d)\n", stats.valley, stats.valley_x, stats.valley_y);
            std::printf("PV:          %d\n", stats.pv);
            std::printf("mean:        %.2f\n", stats.mean);
        }
    }
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);
    return status;
}
