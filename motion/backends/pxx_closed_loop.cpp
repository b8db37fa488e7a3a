// Axes closed through an external loop, and the pendant's align/view
// indicator: optional exports of the wrapper library, refused with a notice
// by a library too old to have them.
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/pxx_backend.h"
#include "motion/backends/pxx_common.h"

namespace {

using kelm::pxx_status;

// Printed just before a slot returns ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION.
void closed_loop_notice() {
    gl_msg_print("Support for motion axes with external closed loop requires v1.5.1.17780 or later of the motion "
                 "DLL\n");
}

// The checks every closed-loop slot makes: readiness, an axis 0..5, active.
int32_t begin_axis(McInfo* info, int32_t axis, const MwiFunctions** lib) {
    const int32_t err = kelm::pxx_begin(info, lib);
    if (err != NO_ERROR) return err;
    // Axes 6 and 7 exist in the table but are rejected as invalid here, before the active test.
    if (axis < 0 || axis >= kelm::kPxxAxes) return ERR_MC_INVALID_AXIS;
    return info->axes[axis].active != 0 ? NO_ERROR : ERR_MC_AXIS_INACTIVE;
}

using FlagQuery = int32_t (*)(const MwiFunctions& lib, MWI_Handle h, int32_t axis, uint8_t* out);

// A query: 0 without the export group or without a node.
int32_t query(const char* name, McInfo* info, int32_t axis, uint8_t* flag, bool refuse_without_group,
              FlagQuery ask) {
    const MwiFunctions* lib = nullptr;
    uint8_t value = 0;
    int32_t err = begin_axis(info, axis, &lib);
    // Whether the export group exists is judged from GetSupportsExternalClosedLoop_MWI alone.
    // Without it, a query that does not refuse succeeds with flag 0.
    if (err == NO_ERROR && lib->GetSupportsExternalClosedLoop_MWI == nullptr) {
        if (refuse_without_group) {
            closed_loop_notice();
            err = ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
        }
    } else if (err == NO_ERROR && kelm::pxx_served(info, axis)) {
        err = pxx_status(ask(*lib, info->handle, axis, &value));
    }
    // Any failure writes 0, so the caller never keeps an earlier value.
    if (flag != nullptr) *flag = err == NO_ERROR ? value : 0;
    return kelm::pxx_end(name, info, lib, err);
}

}  // namespace

int32_t mc_get_supports_external_closed_loop_pxx(McInfo* info, int32_t axis, uint8_t* flag) {
    return query("mc_get_supports_external_closed_loop_pxx", info, axis, flag, false,
                 [](const MwiFunctions& lib, MWI_Handle h, int32_t a, uint8_t* out) {
                     return lib.GetSupportsExternalClosedLoop_MWI(h, a, out);
                 });
}

int32_t mc_get_external_closed_loop_enabled_pxx(McInfo* info, int32_t axis, uint8_t* flag) {
    return query("mc_get_external_closed_loop_enabled_pxx", info, axis, flag, false,
                 [](const MwiFunctions& lib, MWI_Handle h, int32_t a, uint8_t* out) {
                     return lib.GetExternalClosedLoopEnabled_MWI(h, a, out);
                 });
}

int32_t mc_get_external_closed_loop_amp_fault_pxx(McInfo* info, int32_t axis, uint8_t* flag) {
    // This is the only query that refuses, with the notice, when the export group is absent.
    return query("mc_get_external_closed_loop_amp_fault_pxx", info, axis, flag, true,
                 [](const MwiFunctions& lib, MWI_Handle h, int32_t a, uint8_t* out) {
                     return lib.GetExternalClosedLoopAmplifierFault_MWI(h, a, out);
                 });
}

int32_t mc_set_external_closed_loop_enabled_pxx(McInfo* info, int32_t axis, uint8_t on) {
    const MwiFunctions* lib = nullptr;
    int32_t err = begin_axis(info, axis, &lib);
    // This slot tests its own export rather than the group's probe.
    if (err == NO_ERROR && lib->SetExternalClosedLoopEnabled_MWI == nullptr) {
        closed_loop_notice();
        err = ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
    } else if (err == NO_ERROR && kelm::pxx_served(info, axis)) {
        // Any nonzero request is sent as 1.
        err = pxx_status(lib->SetExternalClosedLoopEnabled_MWI(info->handle, axis, on != 0 ? 1 : 0));
    }
    return kelm::pxx_end("mc_set_external_closed_loop_enabled_pxx", info, lib, err);
}

int32_t mc_set_align_view_indicator_pxx(McInfo* info, uint8_t value) {
    // No readiness check: the pendant's indicator may be set in any state.
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    // Only a null info or an unbound library stops the call before the loop.
    const MwiFunctions* lib = mwi();
    if (lib == nullptr) return kelm::pxx_end("mc_set_align_view_indicator_pxx", info, lib, ERR_PXX_NO_DLL);
    int32_t err = NO_ERROR;
    // The indicator call takes no axis, so it is sent once per served axis 0..5, stopping at the
    // first failure.
    for (int32_t i = 0; i < kelm::kPxxAxes && err == NO_ERROR; ++i) {
        if (!kelm::pxx_served(info, i)) continue;
        // A missing export is only detected once a served axis is reached. With no served axis,
        // the slot returns NO_ERROR without printing anything.
        if (lib->SetAlignViewIndicator_MWI == nullptr) {
            gl_msg_print("Support for setting the align/view indicator requires v1.5.1.17787 or later of the motion "
                         "DLL\n");
            // The slot returns directly here, so no failure line is logged for this case.
            return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
        }
        err = pxx_status(lib->SetAlignViewIndicator_MWI(info->handle, value));
    }
    return kelm::pxx_end("mc_set_align_view_indicator_pxx", info, lib, err);
}
