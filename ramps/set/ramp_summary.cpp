// The summary printed after a ramp set is built.
#include "errors/msg.h"
#include "ramps/set/ramp_loader.h"

void rr_print_ramp_summary(int32_t total, const RampCounts& counts) {
    gl_msg_print("Ramp data sets:\n");
    gl_msg_print("  %3d Total\n", total);
    gl_msg_print("  %3d Loaded\n", counts.loaded);
    gl_msg_print("  %3d Derived\n", counts.derived);
    gl_msg_print("  %3d SWLI\n", counts.swli);
    gl_msg_print("  %3d BTW\n", counts.btw);
    gl_msg_print("  %3d PMI\n", counts.pmi);
}
