// ramp_set_files: reads a ramp configuration file and the ramp data file of
// each of its entries, and checks that they agree.
//
//   ramp_set_files folder        (a folder holding ramps.cfg and its ramps)
//
// Shows the file calls of the ramp subsystem: rr_read_ramp_cfg_file hands
// over an array of entries, rr_read_ramp_file a header and the drive
// values, rr_check_cfg_vs_ramp compares them; both arrays come from the
// allocator hooks and go back with gl_mem_free. An instrument's whole set
// is loaded with rr_get_ramp_info after its calibration file was read.
#include <cstdio>
#include <string>

#include "kelm/errors/err_name.h"
#include "kelm/ramps/ramp_cfg.h"
#include "kelm/ramps/ramp_header.h"
#include "kelm/util/memhooks.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ramp_set_files folder\n");
        return 1;
    }
    const std::string folder = argv[1];
    rr_ramp_cfg_t* entries = nullptr;
    int32_t count = 0;
    if (const int32_t err = rr_read_ramp_cfg_file((folder + "/ramps.cfg").c_str(), &entries, &count); err != 0) {
        std::fprintf(stderr, "ramp_set_files: cannot read ramps.cfg: %s\n", err_name(err));
        return 2;
    }
    int status = 0;
    for (int32_t i = 0; i < count && status == 0; ++i) {
        rr_ramp_t ramp{};
        const std::string path = folder + "/" + entries[i].fileName;
        if (const int32_t err = rr_read_ramp_file(path.c_str(), &ramp.hdr, &ramp.points); err != 0) {
            std::fprintf(stderr, "ramp_set_files: cannot read %s: %s\n", path.c_str(), err_name(err));
            status = 3;
        } else if (const int32_t bad = rr_check_cfg_vs_ramp(&entries[i], &ramp); bad != 0) {
            std::fprintf(stderr, "ramp_set_files: %s disagrees with its entry: %s\n", path.c_str(), err_name(bad));
            status = 4;
        } else {
            std::printf("%-20s type %2d, %5d points, camera rate %g\n", entries[i].fileName, ramp.hdr.rampType,
                        ramp.hdr.nPoints, static_cast<double>(ramp.hdr.cameraRate));
        }
        gl_mem_free(ramp.points);
    }
    if (status == 0) std::printf("%d ramps agree with their configuration\n", count);
    gl_mem_free(entries);
    return status;
}
