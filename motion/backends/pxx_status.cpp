// Axis and controller status, errors and positions through the wrapper
// library. Only MC_ALL_AXES fills eight values: axis 6, which other slots
// take for "all", is read here as the one axis it names, because the caller
// gave room for one value.
#include <optional>

#include "errors/err_codes.h"
#include "motion/backends/pxx_axis_table.h"
#include "motion/backends/pxx_backend.h"
#include "motion/backends/pxx_common.h"
#include "motion/backends/pxx_positions.h"

namespace {

using kelm::pxx_status;

// The values status and error report without asking the library.
struct Readout {
    const char* name;
    int32_t inactive;     // a single inactive axis
    int32_t no_node;      // an axis without a library node
    int32_t beyond;       // axes 6 and 7 of the all form
    // The per-axis and controller reads of the library; each writes one int32_t to out.
    int32_t (*axis)(const MwiFunctions& lib, MWI_Handle h, int32_t axis, int32_t* out);
    int32_t (*controller)(const MwiFunctions& lib, MWI_Handle h, int32_t* out);
};

// Status reports 254 for an inactive single axis, and 4 both for an axis without a node and for
// axes 6 and 7 of the all form.
const Readout kStatus{
    "mc_get_status_pxx", 254, 4, 4,
    [](const MwiFunctions& lib, MWI_Handle h, int32_t axis, int32_t* out) {
        return lib.GetAxisStatus_MWI(h, axis, out);
    },
    [](const MwiFunctions& lib, MWI_Handle h, int32_t* out) { return lib.GetStatus_MWI(h, out); },
};

// Error reports 254 for an inactive single axis, 267 for an axis without a node and 255 beyond
// kPxxAxes in the all form.
const Readout kError{
    "mc_get_error_pxx", 254, 267, 255,
    [](const MwiFunctions& lib, MWI_Handle h, int32_t axis, int32_t* out) {
        return lib.GetAxisError_MWI(h, axis, out);
    },
    [](const MwiFunctions& lib, MWI_Handle h, int32_t* out) { return lib.GetError_MWI(h, out); },
};

int32_t read_axis(const Readout& r, const MwiFunctions& lib, McInfo* info, int32_t axis, int32_t* out) {
    // An axis without a library node gets the readout's no_node value as a success, so the all
    // form goes on past it.
    if (!kelm::pxx_served(info, axis)) {
        *out = r.no_node;
        return NO_ERROR;
    }
    return pxx_status(r.axis(lib, info->handle, axis, out));
}

int32_t read(const Readout& r, McInfo* info, int32_t axis, int32_t* out) {
    const MwiFunctions* lib = nullptr;
    int32_t err = kelm::pxx_begin(info, &lib);
    if (err == NO_ERROR && out == nullptr) err = ERR_INVALID_PARAM;
    // MC_ALL_AXES needs out to hold MC_MAX_AXES values; every other accepted code writes one.
    if (err == NO_ERROR && (axis < 0 || axis > MC_CONTROLLER)) err = ERR_MC_INVALID_AXIS;
    if (err == NO_ERROR) {
        if (axis == MC_CONTROLLER) {
            err = pxx_status(r.controller(*lib, info->handle, out));
        } else if (axis == MC_ALL_AXES) {
            // The loop stops at the first failing read, and the entries after it keep what the
            // caller left there. Indices from kPxxAxes up get the beyond value without a call;
            // inactive axes are read like the rest, not given the inactive value.
            for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR; ++i) {
                if (i < kelm::kPxxAxes) err = read_axis(r, *lib, info, i, &out[i]);
                else out[i] = r.beyond;
            }
        } else if (info->axes[axis].active == 0) {
            *out = r.inactive;
        } else {
            err = read_axis(r, *lib, info, axis, out);
        }
    }
    return kelm::pxx_end(r.name, info, lib, err);
}

}  // namespace

namespace kelm {

// counts is set to MC_RAW_POS_NA first, so a failing read leaves NA rather than an old value.
int32_t pxx_read_counts(const MwiFunctions& lib, const McInfo* info, int32_t axis, int32_t* counts) {
    *counts = MC_RAW_POS_NA;
    double position = 0;
    // Both exports take the same arguments, so either is called through one pointer.
    const auto read = lib.GetCommandedPosition_MWI != nullptr ? lib.GetCommandedPosition_MWI : lib.GetPosition_MWI;
    const int32_t err = pxx_status(read(info->handle, axis, &position));
    if (err != NO_ERROR) return err;
    *counts = pxx_counts_of(position).value_or(MC_RAW_POS_NA);
    return NO_ERROR;
}

}  // namespace kelm

int32_t mc_get_status_pxx(McInfo* info, int32_t axis, int32_t* status) { return read(kStatus, info, axis, status); }
int32_t mc_get_error_pxx(McInfo* info, int32_t axis, int32_t* error) { return read(kError, info, axis, error); }

int32_t mc_get_ipos_pxx(McInfo* info, int32_t axis, int32_t* counts) {
    const MwiFunctions* lib = nullptr;
    int32_t err = kelm::pxx_begin(info, &lib);
    if (err == NO_ERROR && counts == nullptr) err = ERR_INVALID_PARAM;
    if (err == NO_ERROR && (axis < 0 || axis > MC_ALL_AXES)) err = ERR_MC_INVALID_AXIS;
    if (err == NO_ERROR) {
        const bool all = axis == MC_ALL_AXES;
        const int32_t n = all ? MC_MAX_AXES : 1;
        // Every slot the caller gave is prefilled with MC_RAW_POS_NA, so axes not read, whether
        // unserved or after a failure, report NA.
        for (int32_t i = 0; i < n; ++i) counts[i] = MC_RAW_POS_NA;
        if (all) {
            // The all form reads every served axis whatever its active or home state; the single
            // form refuses inactive and unhomed axes, and an active, homed but unserved axis
            // returns NO_ERROR with NA.
            for (int32_t i = 0; i < kelm::kPxxAxes && err == NO_ERROR; ++i) {
                if (kelm::pxx_served(info, i)) err = kelm::pxx_read_counts(*lib, info, i, &counts[i]);
            }
        } else if (info->axes[axis].active == 0) {
            err = ERR_MC_AXIS_INACTIVE;
        } else if (info->axes[axis].homeFound == 0) {
            err = ERR_MC_NO_HOME;
        } else if (kelm::pxx_served(info, axis)) {
            err = kelm::pxx_read_counts(*lib, info, axis, counts);
        }
    }
    return kelm::pxx_end("mc_get_ipos_pxx", info, lib, err);
}
