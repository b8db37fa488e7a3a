// What every slot of the wrapper-library backend shares: the readiness
// check with the bound library, the failure line, and which axes the
// library serves.
#pragma once

#include <cstdint>

#include "motion/mc_info.h"
#include "motion/mwi_bind.h"

namespace kelm {

// The readiness check of the controller (mc_check_ready) and the bound
// library: on success `*lib` is the library's table, read once for the
// whole operation. ERR_PXX_NO_DLL while the library is not bound.
int32_t pxx_begin(McInfo* info, const MwiFunctions** lib);

// Ends an operation: a failure is logged, time-stamped, as "<name> failed:
// <error name>; <library's error text>". Returns `err`.
int32_t pxx_end(const char* name, const McInfo* info, const MwiFunctions* lib, int32_t err);

// The library's error text for the connection, never null.
const char* pxx_error_text(const MwiFunctions* lib, const McInfo* info);

// A library status as an error code.
int32_t pxx_status(int32_t status);

// Whether `axis` (0..7) is active with a node of the library.
bool pxx_served(const McInfo* info, int32_t axis);

// The axis addressing of the library: 6 and 8 both mean every axis.
inline bool pxx_all_axes(int32_t axis) { return axis == 6 || axis == MC_ALL_AXES; }

// Axes 0..5, the ones the library drives.
inline constexpr int32_t kPxxAxes = 6;

}  // namespace kelm
