// The ramp set at switch-on, which every family builds the same way.
#include "instrument/inst_ramp_set.h"

#include "errors/err_codes.h"
#include "ramps/set/ramp_set_ops.h"

int32_t inst_load_ramp_set(SystemInfo* info) {
    const int32_t err = rr_get_ramp_info(info);
    return err == ERR_NO_RAMP_INFO ? NO_ERROR : err;
}
