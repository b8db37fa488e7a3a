// Reading the axis table from the wrapper library, in place of the
// configuration file of the other controllers.
#include "errors/err_codes.h"
#include "motion/backends/pxx_axis_table.h"
#include "motion/backends/pxx_backend.h"
#include "motion/backends/pxx_common.h"

namespace {

// What the library reports for one axis. Each value starts as the table
// holds it and keeps that when its call fails: the results are not examined.
kelm::PxxAxisReport ask_axis(const MwiFunctions& lib, MWI_Handle h, const McAxis& axis, int32_t i) {
    kelm::PxxAxisReport r;
    r.labelRead = lib.GetLabel_MWI(h, i, &r.label) == 0;
    if (!r.labelRead) return r;
    r.nodeId = axis.motorNum;
    r.pitch = axis.pitch;
    r.homeType = axis.homeType;
    r.travelZero = axis.zero;
    r.travelMin = axis.min;
    r.travelMax = axis.max;
    lib.GetNodeId_MWI(h, i, &r.nodeId);
    lib.GetPitch_MWI(h, i, &r.pitch);
    lib.GetHomeType_MWI(h, i, &r.homeType);
    lib.GetTravelZero_MWI(h, i, &r.travelZero);
    lib.GetTravelMin_MWI(h, i, &r.travelMin);
    lib.GetTravelMax_MWI(h, i, &r.travelMax);
    lib.GetAcceleration_MWI(h, i, &r.acceleration);
    lib.GetVelocity_MWI(h, i, &r.velocity);
    return r;
}

}  // namespace

int32_t mc_get_axis_config_pxx(McInfo* info) {
    const MwiFunctions* lib = nullptr;
    const int32_t err = kelm::pxx_begin(info, &lib);
    if (err != NO_ERROR) return kelm::pxx_end("mc_get_axis_config_pxx", info, lib, err);
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        McAxis& axis = info->axes[i];
        kelm::pxx_fill_axis(axis, i, ask_axis(*lib, info->handle, axis, i));
        int32_t controller_error = 0;
        lib->GetError_MWI(info->handle, &controller_error);
    }
    return NO_ERROR;
}
