// motion_wrapper_open: binds the motion wrapper library, here its simulator,
// and opens and closes a controller through it.
//
//   KELM_LIB_PATH=<folder of libMotionWrapperInterface.so> motion_wrapper_open [config.xml]
//
// Shows the order of the calls of the wrapper backend: mc_bind_pxx loads
// "MotionWrapperInterface.dll" and looks up its exports (ERR_PXX_NO_DLL,
// ERR_PXX_FUNCTION_MAP); a motion record from mc_alloc_info, of kind
// MC_KIND_PXX, is opened with mc_open_comm_pxx and closed with
// mc_close_comm_pxx; mc_free_info gives it back. An instrument application
// normally reaches the same calls through mc_init with its calibration
// slot.
#include <cstdio>
#include <memory>

#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"
#include "kelm/motion/mc_info.h"
#include "kelm/motion/mc_pxx.h"

int main(int argc, char** argv) {
    const char* config = argc > 1 ? argv[1] : "stage.xml";
    if (const int32_t err = mc_bind_pxx(); err != 0) {
        std::fprintf(stderr, "motion_wrapper_open: cannot bind the library: %s\n", err_name(err));
        return 2;
    }
    std::printf("motion wrapper library bound\n");
    auto sys = std::make_unique<SystemInfo>();
    McInfo* info = mc_alloc_info();
    info->kind = MC_KIND_PXX;
    int status = 0;
    if (const int32_t err = mc_open_comm_pxx(sys.get(), info, config, 1); err != 0) {
        std::fprintf(stderr, "motion_wrapper_open: cannot open %s: %s\n", config, err_name(err));
        status = 3;
    } else {
        std::printf("controller open with %s\n", config);
        if (const int32_t err = mc_close_comm_pxx(sys.get(), info); err != 0) {
            std::fprintf(stderr, "motion_wrapper_open: close: %s\n", err_name(err));
            status = 4;
        } else {
            std::printf("controller closed\n");
        }
    }
    mc_free_info(info);
    return status;
}
