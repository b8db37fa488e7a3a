/*
 * Holds the steps the backend's slots share: a readiness check that also fetches the library
 * table, the failure log line, status mapping, and the test for axes the library drives.
 */
#include "motion/backends/pxx_common.h"

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/pxx_axis_table.h"
#include "motion/mc_model.h"
#include "motion/mc_pxx.h"

namespace kelm {

// The table is fetched before the readiness check, so even when readiness fails the caller holds
// it for pxx_end's error text.
int32_t pxx_begin(McInfo* info, const MwiFunctions** lib) {
    *lib = mwi();
    const int32_t err = mc_check_ready(info);
    if (err != NO_ERROR) return err;
    return *lib != nullptr ? NO_ERROR : ERR_PXX_NO_DLL;
}

const char* pxx_error_text(const MwiFunctions* lib, const McInfo* info) {
    if (lib == nullptr || info == nullptr) return "";
    const char* text = lib->GetErrorString_MWI(info->handle);
    return text != nullptr ? text : "";
}

int32_t pxx_end(const char* name, const McInfo* info, const MwiFunctions* lib, int32_t err) {
    if (err != NO_ERROR) msg_stamped("%s failed: %s; %s\n", name, err_name(err), pxx_error_text(lib, info));
    return err;
}

int32_t pxx_status(int32_t status) { return mc_pxx_map_status(status); }

bool pxx_served(const McInfo* info, int32_t axis) {
    if (axis < 0 || axis >= MC_MAX_AXES) return false;
    const McAxis& a = info->axes[axis];
    // Node -1 counts as not served, even on an active axis.
    return a.active != 0 && a.motorNum != kPxxNoNode;
}

}  // namespace kelm
