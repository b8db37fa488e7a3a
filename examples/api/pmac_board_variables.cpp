// pmac_board_variables: opens a PMAC board through its communication
// library, here its simulator, reads and writes the board's variables and
// asks its control program to run an action.
//
//   KELM_LIB_PATH=<folder of libPComm32.so> pmac_board_variables [device word]
//
// A motion record from mc_alloc_info, of kind MC_KIND_PMAC, is opened with
// mc_open_comm_pmac ("PMAC" is device 0, "PMAC2" device 2); variables are
// named by map and identifier and gated by the board's version; an action
// is run through the toggle-flag handshake and waited for. An instrument
// application normally reaches the same calls through mc_init.
#include <cstdio>

#include "kelm/errors/err_name.h"
#include "kelm/motion/mc_info.h"
#include "kelm/motion/mc_pmac.h"

namespace {

// General variables 33 and 34: the board version; 26: the vector-motion flag.
constexpr int32_t kVersionMajor = 33;
constexpr int32_t kVersionMinor = 34;
constexpr int32_t kVectorMotion = 26;
// The control program's action that applies the vector-motion flag.
constexpr int32_t kActionVector = 4;

int32_t session(McInfo* info) {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t err = mc_pmac_get_general_var_long(info, kVersionMajor, &major);
    if (err == 0) err = mc_pmac_get_general_var_long(info, kVersionMinor, &minor);
    if (err != 0) return err;
    std::printf("board version %d.%d\n", major, minor);
    if ((err = mc_pmac_put_general_var_long(info, kVectorMotion, 1)) != 0) return err;
    if ((err = mc_pmac_run_action(info, kActionVector, 0, 1, 5000)) != 0) return err;
    std::printf("action %d taken and finished\n", kActionVector);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* word = argc > 1 ? argv[1] : "PMAC";
    McInfo* info = mc_alloc_info();
    info->kind = MC_KIND_PMAC;
    int status = 0;
    if (const int32_t err = mc_open_comm_pmac(nullptr, info, word, 0); err != 0) {
        std::fprintf(stderr, "pmac_board_variables: cannot open %s: %s\n", word, err_name(err));
        status = 3;
    } else {
        std::printf("board %s open\n", word);
        if (const int32_t err = session(info); err != 0) {
            std::fprintf(stderr, "pmac_board_variables: %s\n", err_name(err));
            status = 4;
        }
        if (const int32_t err = mc_close_comm_pmac(info); err != 0) {
            std::fprintf(stderr, "pmac_board_variables: close: %s\n", err_name(err));
            status = 5;
        } else {
            std::printf("board closed\n");
        }
    }
    mc_free_info(info);
    return status;
}
