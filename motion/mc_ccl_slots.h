// The external-closed-loop slots (47 to 50) of the serial and PMAC
// backends, which those backends install in their operations tables.
//
// Serial: readiness check, axis below 6 (ERR_MC_INVALID_AXIS) and active
// (ERR_MC_AXIS_INACTIVE); a closed-loop axis answers through mc_ccl_*,
// another reports 0 and is left alone. PMAC: no closed-loop axes; axes
// below 8 report 0. A failure prints "<function>() failed - <error>".
#pragma once

#include <cstdint>

struct McInfo;

int32_t mc_get_supports_external_closed_loop_nova(McInfo* info, int32_t axis, uint8_t* flag);
int32_t mc_get_external_closed_loop_enabled_nova(McInfo* info, int32_t axis, uint8_t* flag);
int32_t mc_set_external_closed_loop_enabled_nova(McInfo* info, int32_t axis, uint8_t on);
int32_t mc_get_external_closed_loop_amp_fault_nova(McInfo* info, int32_t axis, uint8_t* flag);

int32_t mc_get_supports_external_closed_loop_pmac(McInfo* info, int32_t axis, uint8_t* flag);
int32_t mc_get_external_closed_loop_enabled_pmac(McInfo* info, int32_t axis, uint8_t* flag);
int32_t mc_set_external_closed_loop_enabled_pmac(McInfo* info, int32_t axis, uint8_t on);
int32_t mc_get_external_closed_loop_amp_fault_pmac(McInfo* info, int32_t axis, uint8_t* flag);
