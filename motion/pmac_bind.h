// The binding of the PMAC communication library ("PComm32.dll"): one
// process-wide table of its seventeen exports, and the process-wide table
// of open devices (three at most) with each board's version.
#pragma once

#include <cstdint>

#include "motion/pmac_api.h"
#include "motion/pmac_vars.h"

// The library's file name: the one name on this platform (another Windows
// version used "PMAC.DLL").
inline constexpr const char* PMAC_LIBRARY_NAME = "PComm32.dll";

// One member per export, named as the export.
struct PmacFunctions {
    KELM_PMAC_EXPORTS(KELM_VENDOR_MEMBER)
};

namespace kelm {

// The bound functions, or null while unbound. Once bound the library stays
// loaded (its thread signals the board's interrupts) and a table handed out
// stays valid: read the pointer once per use.
const PmacFunctions* pmac();

// Binds the library unless bound: ERR_PMAC_NO_DLL ("Error: %d in loading
// PMAC library %s."), ERR_PMAC_FUNCTION_MAP ("Error: %d in loading PMAC
// library functions from %s.") or 0.
int32_t pmac_bind();

// The devices the device table holds at most.
inline constexpr int32_t kPmacMaxDevices = 3;

// The version read at the device's first open; false when the device is
// not in the device table.
bool pmac_device_version(int32_t device, PmacVersion* version);

}  // namespace kelm
