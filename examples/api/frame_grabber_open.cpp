// frame_grabber_open: opens and closes the frame-grabber library, here its
// simulator, as an application does before it grabs frames.
//
//   KELM_LIB_PATH=<folder of libPxAcq.so> frame_grabber_open [PxAcq.ini]
//
// Shows the order of the acquisition calls: acq_mgropen loads "PxAcq.dll"
// (libPxAcq.so, looked for in KELM_LIB_PATH, then on the loader's path),
// binds its exports and initialises the device manager with the set-up
// file; acq_error turns the library's last error into an error code;
// acq_mgrclose releases everything. Each message names what failed.
#include <cstdio>

#include "kelm/acquisition/acq_library.h"
#include "kelm/errors/err_name.h"

int main(int argc, char** argv) {
    const char* ini = argc > 1 ? argv[1] : nullptr;
    if (const int32_t err = acq_mgropen(ini); err != 0) {
        // ERR_ACQ_MISSING_DLL: the library is not found (see the message for
        // where it was looked for); ERR_ACQ_INVALID_DLL: an export is missing;
        // ERR_ACQ_INIT_DEV: the set-up file is wrong.
        std::fprintf(stderr, "frame_grabber_open: %s\n", err_name(err));
        return 2;
    }
    std::printf("frame grabber library open\n");
    if (const int32_t err = acq_error(); err != 0) std::printf("library reports %s\n", err_name(err));
    acq_mgrclose(nullptr);
    std::printf("frame grabber library closed\n");
    return 0;
}
